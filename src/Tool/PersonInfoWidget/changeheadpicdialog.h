#ifndef CHANGEHEADPICDIALOG_H
#define CHANGEHEADPICDIALOG_H

#include "Tool/qbasedialog.h"
#include "pictureupload.h"
#include "profileservices.h"

#include <QImage>
#include <QPixmap>
#include <QString>

#include <functional>

class EditPixmapWidget;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QToolButton;

// Picks a new picture for the user's own avatar or for a group: one of the
// default pictures, or a square cut out of a picture file. OK uploads it to
// the web server; the dialog is accepted once the server answers with a
// picture reference, and the opener then reads headPath() (the reference)
// and headPixmap() (the square sent). It never talks to the messaging server.
class ChangeHeadPicDialog : public QBaseDialog
{
    Q_OBJECT

public:
    static const QString ManPicture;
    static const QString WomanPicture;
    // Pictures narrower or lower than this are refused.
    static constexpr int MinSide = 20;
    // Picture files are decoded within this many pixels a side.
    static constexpr int DecodeSide = 1024;

    enum Page { DefaultPage = 0, CustomPage = 1 };

    // isPerson: the own avatar (id unused); otherwise the picture of the group
    // id (empty for a group not created yet). okEnabled: whether OK may be used.
    ChangeHeadPicDialog(bool isPerson, const QString &id, QWidget *parent, bool okEnabled,
                        const ProfileServices &services);
    ~ChangeHeadPicDialog() override;

    // The picture reference once accepted; before that what was chosen.
    const QString &headPath() const { return m_headPath; }
    // The square uploaded once accepted.
    const QPixmap &headPixmap() const { return m_headPixmap; }

    // Picks the picture file instead of the file dialog (tests); an empty
    // chooser restores the dialog.
    using FileChooser = std::function<QString(QWidget *parent)>;
    static void setFileChooser(FileChooser chooser);

    PictureUpload *upload() const { return m_upload; }
    EditPixmapWidget *cropSelector() const { return m_editPixmap; }
    QPushButton *okButton() const { return m_okButton; }
    QPixmap preview() const;

    // The largest centred square of a picture.
    static QImage centreSquare(const QImage &picture);

    void on_btn_boyPic_clicked();
    void on_btn_girlPic_clicked();
    void on_btn_uploadPic_clicked();
    void on_btn_OK_clicked();

private:
    void buildForm();
    // The steps of the form: the default and custom pages, the preview.
    void buildPages(QWidget *frame);
    QFrame *buildPreview(QWidget *frame);
    void initialize(bool isPerson, const QString &id);
    void chooseDefault(const QString &path);
    void showPreview(const QImage &image);
    void onHeadChange();
    void onUploaded(const QString &reference);
    void onUploadFailed(PictureUpload::Failure failure);
    void warn(const QString &text);

    ProfileServices m_services;
    QString m_headPath;
    QPixmap m_headPixmap;
    // The picture file last loaded, as decoded.
    QImage m_custom;
    bool m_okEnabled = true;
    PictureUpload *m_upload = nullptr;

    QListWidget *m_listWidget = nullptr;
    QStackedWidget *m_stackedWidget = nullptr;
    QToolButton *m_boyButton = nullptr;
    QToolButton *m_girlButton = nullptr;
    QPushButton *m_uploadButton = nullptr;
    EditPixmapWidget *m_editPixmap = nullptr;
    QLabel *m_preview = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};

#endif // CHANGEHEADPICDIALOG_H
