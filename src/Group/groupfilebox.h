#ifndef GROUPFILEBOX_H
#define GROUPFILEBOX_H

#include "Data/cloudfileinfo.h"
#include "groupfiledownload.h"
#include "groupfileservices.h"

#include <QNetworkReply>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QProgressBar;
class QToolButton;

// One row of a group's shared-files panel: a file of the group's web
// storage with its download, open, save as, remove and cancel actions, or a
// file being uploaded until the server confirms it. Where the file was
// downloaded to is kept in vel_GroupShare, so the next listing offers "Open".
class GroupFileBox : public QWidget
{
    Q_OBJECT

public:
    // A listed file.
    GroupFileBox(const GroupFileServices &services, bool isAdmin, const cloudFileInfo &info, const QString &groupId,
                 QWidget *parent);
    // A file being uploaded from localPath through reply.
    GroupFileBox(const GroupFileServices &services, const cloudFileInfo &info, QNetworkReply *reply,
                 const QString &groupId, const QString &localPath, QWidget *parent);
    ~GroupFileBox() override;

    QSize sizeHint() const override;
    // The height of a row in that font.
    static int rowHeight(const QFont &font);

    // Where the row's texts go and what they read: the name (with its size
    // when idle) on the first line; the uploader and the time, or the size
    // during a transfer, on the second. Every text fits its box.
    struct TextLayout
    {
        QRect first;
        QString firstText;
        QRect second;
        QString secondText;
        QRect time; // empty during a transfer
    };
    TextLayout textLayout() const;
    // The narrowest row in that font where an upload time and an ordinary
    // name show whole.
    static int roomyWidth(const QFont &font);
    void updateRole(bool isAdmin);

    const cloudFileInfo &info() const { return m_info; }
    QString localPath() const { return m_localPath; }
    bool isRecorded() const { return m_recorded; }
    bool isTransferring() const { return bool(m_reply); }
    // Why the last transfer the user started failed, shown in the row until
    // the next one starts; empty when it did not fail.
    QString failureText() const { return m_failure; }
    // An upload that failed stays listed, saying why, until the user lets it go.
    bool hasFailedUpload() const { return m_uploadFailed; }
    QString timeText() const { return m_timeText; }
    QString sizeText() const { return m_sizeText; }
    QToolButton *actionButton() const { return m_actionButton; }
    QToolButton *cancelButton() const { return m_cancelButton; }
    QProgressBar *progressBar() const { return m_progressBar; }
    QAction *removeAction() const { return m_removeAction; }
    QAction *saveAsAction() const { return m_saveAsAction; }
    QAction *openFolderAction() const { return m_openFolderAction; }
    QAction *downloadAgainAction() const { return m_downloadAgainAction; }

    // The save dialog and the system's opener, or what a test puts in their place.
    using SaveChooser = std::function<QString(QWidget *parent, const QString &caption, const QString &proposed)>;
    static void setSaveChooser(SaveChooser chooser);
    using Opener = std::function<void(const QUrl &url)>;
    static void setOpener(Opener opener);

signals:
    void sgnRemoved();
    void sgnUploadFinsihed();
    void sgnUploadFailed(QString text);

public slots:
    void onReDown();
    void onDownload();
    void onRemove();
    void onUpdateFinished();
    void onOpenFolder();
    void onFileProgress(qlonglong done, qlonglong total);
    void onDownloadFinished();
    void onDeleteFinished();
    void onSaveAs();
    void onDownloadCancel();
    void onError(QNetworkReply::NetworkError code);
    void onDownloadFailed(GroupFileDownload::Failure failure, int networkError);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void setRemoveEnabled(bool isAdmin);
    void startDownload(const QString &target, bool warnOnFailure);
    void showIdle();
    void showTransfer();
    void recordLocalPath();
    // Lets the download go; the reply goes with it.
    void endDownload();
    void warn(const QString &text, const QString &title = QString());
    void setFailure(const QString &text);
    void failUpload(const QString &why);
    void open(const QString &path);

    bool m_recorded = false;
    bool m_hovered = false;
    const GroupFileServices m_services;
    const QString m_groupId;
    QString m_localPath;
    QString m_previousLocalPath; // the copy that stays if a new download fails
    QString m_failure;
    bool m_uploadFailed = false;
    // Of the upload's body, what the network layer has sent.
    qint64 m_uploadSent = 0;
    QString m_timeText;
    QString m_sizeText;
    QPixmap m_fileIcon;
    cloudFileInfo m_info;
    QToolButton *m_actionButton = nullptr;
    QToolButton *m_cancelButton = nullptr;
    std::unique_ptr<GroupFileDownload> m_download;
    QPointer<QNetworkReply> m_reply;
    QAction *m_removeAction = nullptr;
    QAction *m_saveAsAction = nullptr;
    QAction *m_openFolderAction = nullptr;
    QAction *m_downloadAgainAction = nullptr;
    QProgressBar *m_progressBar = nullptr;
};

#endif // GROUPFILEBOX_H
