#ifndef GROUPFILEVIEW_H
#define GROUPFILEVIEW_H

#include "Data/cloudfileinfo.h"
#include "groupfileservices.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QWidget>

#include <functional>

class GroupFileBox;
class QLabel;
class QMovie;
class QProgressBar;
class QScrollArea;
class QTimer;
class QToolButton;

// A group's shared files in a window of its own, at most one per group: the
// files of the group's web storage, one row each, the used and total
// storage, and the Upload button.
class GroupFileView : public QWidget
{
    Q_OBJECT

public:
    // Rows are made only where the list is looked at, at most this many in
    // one turn of the event loop: a share of thousands of files costs the
    // rows on screen, and a tall screen fills in over a few turns.
    static constexpr int RowsPerTurn = 10;

    GroupFileView(const GroupFileServices &services, bool isAdmin, const QString &groupId, const QString &title,
                  QWidget *parent = nullptr);
    ~GroupFileView() override;

    // Opens the group's panel, or raises the open one.
    static GroupFileView *openGroupShare(const GroupFileServices &services, bool isAdmin, const QString &groupId,
                                         const QString &groupName);
    static void updateRole(const QString &groupId, bool isAdmin);
    static GroupFileView *panel(const QString &groupId) { return groupShareMap.value(groupId); }

    void updateRole(bool isAdmin);
    void getFileList();
    static void SortBox(QList<cloudFileInfo> &list);

    bool isAdmin() const { return m_isAdmin; }
    quint64 totalSize() const { return m_totalSize; }
    quint64 usedSize() const { return m_usedSize; }
    quint64 uploadCountLimit() const { return m_uploadCountLimit; }
    quint64 uploadSizeLimit() const { return m_uploadSizeLimit; }
    QString capacityText() const;
    bool isLoading() const { return m_loading; }
    // Files listed, with a row made or not, and uploads: the list's length.
    int rowCount() const { return m_rows.size(); }
    // Rows of the part of the list on screen that are still to be made.
    int pendingRows() const;
    // What the line under the list says when the listing was cut; empty otherwise.
    QString cutText() const;
    QString listError() const { return m_listError; }
    // The rows made so far, in display order (top first).
    const QList<GroupFileBox *> &boxes() const { return m_boxes; }
    QProgressBar *capacityBar() const { return m_capacityBar; }
    QToolButton *uploadButton() const { return m_uploadButton; }

    // The file dialog of Upload, or what a test puts in its place.
    using FileChooser = std::function<QString(QWidget *parent)>;
    static void setFileChooser(FileChooser chooser);

public slots:
    void onUploadFailed(QString text);
    void onBoxRemoved();
    void onUploadFinsih();
    void postFinished();
    void onUpload();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void tip(const QString &text, int icon);
    void takeBox(GroupFileBox *box);
    void updateCapacity();
    void buildRows();
    void placeRows();
    void insertRow(int index, const cloudFileInfo &info, GroupFileBox *box);
    // The rows that touch the visible part of the list, and a screen below.
    QPair<int, int> wantedRows() const;
    int rowPitch() const;
    int fileCount() const;

    static QMap<QString, GroupFileView *> groupShareMap;

    const GroupFileServices m_services;
    bool m_isAdmin;
    quint64 m_totalSize = 0;
    quint64 m_usedSize = 0;
    quint64 m_uploadCountLimit = 0;
    quint64 m_uploadSizeLimit = 0;
    QString m_groupId;
    QString m_totalText;
    QString m_usedText;
    QString m_listError; // why the list is missing, once its request failed
    bool m_loading = false;
    // Every row in display order: a file, and its row once made.
    struct Row
    {
        cloudFileInfo info;
        GroupFileBox *box = nullptr;
    };
    QList<Row> m_rows;
    QList<GroupFileBox *> m_boxes;
    QList<QByteArray> m_listPieces; // the list reply as it comes, joined on a worker
    int m_listed = 0; // files the listing named
    int m_cut = 0; // of those, left out
    QTimer *m_buildTimer = nullptr;
    QLabel *m_cutLabel = nullptr;
    QToolButton *m_uploadButton = nullptr;
    QProgressBar *m_capacityBar = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_listWidget = nullptr;
    QLabel *m_loadingLabel = nullptr;
    QMovie *m_loadingMovie = nullptr;
};

#endif // GROUPFILEVIEW_H
