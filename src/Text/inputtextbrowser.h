#ifndef INPUTTEXTBROWSER_H
#define INPUTTEXTBROWSER_H

#include "Network/imageinfo.h"
#include "Text/giftextbrowser.h"
#include "Text/outgoingmessage.h"

#include <QCompleter>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QTemporaryFile>
#include <QTextFormat>

#include <memory>

class AtTextObject;
class QModelIndex;

// The rich input box of the chat pages and the bulk composer: text in the
// chat font, emoticons, custom faces, pictures and, with a completer set,
// @-mentions. Return sends; files pasted or dropped are handed to the page.
// toVmfBody() writes what the box holds as a message body and subject.
class InPutTextBrowser : public GIFTextBrowser
{
    Q_OBJECT

public:
    enum ObjectType {
        PictureObject = QTextFormat::ImageObject,
        AnimationObject = QTextFormat::UserObject + 1,
        MentionObject = QTextFormat::UserObject + 2
    };
    // Item role of the member's user id in the mention model.
    static constexpr int UserIdRole = 258;

    explicit InPutTextBrowser(PictureDecodeService &pictures, QWidget *parent = nullptr,
                              const MessageViewContext &context = MessageViewContext());
    ~InPutTextBrowser() override;
    // What the page hands its input box, once it has it.
    void setContext(const MessageViewContext &context);

    void setCompleter(QCompleter *completer);
    QCompleter *completer() const { return m_completer; }
    // Inserts a mention at the cursor; only with a completer on this box.
    void insertAt(const QString &userId, const QString &name);

    // As the base, but the upload gets the picture as given, not the
    // display-size copy the document keeps.
    void insertScaledImage(QTextCursor &cursor, const QImage &image, int maxWidth, int maxHeight,
                           QString name);

    // Replaces body and subject; appends one record per picture to images.
    // The document is left as it is. A picture whose upload bytes are not
    // made yet is encoded on the calling thread: Send uses takeMessage().
    void toVmfBody(QString &vmfBody, QString &subject, QList<ImageInfo> &images);
    // What the box holds now, as toVmfBody writes it, once every picture's
    // upload bytes are made on the worker. The box owns it until the caller
    // deletes it; it goes with the box.
    OutgoingMessage *takeMessage();
    // Pictures of the box whose upload bytes are made or on their way.
    int pictureUploads() const { return m_uploads.size(); }
    // Whether every picture in the box has its upload bytes.
    bool uploadsReady() const;

    // Bytes of the files under a folder; links to folders are not followed.
    static qint64 dirFileSize(const QString &path);
    // The first encoded picture a clipboard or drop holds that a reader
    // takes; empty when none. And whether it offers any encoded one.
    static QByteArray encodedImage(const QMimeData *source);
    static bool hasEncodedImage(const QMimeData *source);

    QString fontFamily() const { return m_fontFamily; }
    int fontSize() const { return m_fontSize; }

public slots:
    void onFontSettingChange(const QString &family, int size);
    void insertCompletion(const QModelIndex &index);

signals:
    void onKeyEnterClicked();
    void onSendFile(QString path);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The user's font, from the settings when there are any.
    void applySettings();
    void applyStyle();
    QTextCharFormat mentionFormat(const QString &name, const QString &userId) const;
    void insertMention(QTextCursor &cursor, const QTextCharFormat &format);
    void scanMention();
    // False, after telling the user, when the rights refuse the file.
    bool mayUpload();
    bool withinLimit(const QString &path);
    void warn(const QString &text);
    struct Draft
    {
        QStringList pieces;
        QList<OutgoingMessage::Picture> pictures;
        QStringList names;
        QString subject;
    };
    // The body's pieces and pictures; startUploads starts what is missing.
    Draft draft(bool startUploads);
    OutgoingMessage::Picture outgoingPicture(const QString &name, bool startUploads);
    // Where a picture's whole original is read from: the image it was given
    // as, else a file (empty when none).
    QString pictureSource(const QString &name) const;
    std::shared_ptr<PictureUploadBytes> startUpload(const QString &name);
    void dropRemovedUploads();
    // A pasted picture's encoded bytes: a placeholder of its shown size now,
    // the display-size copy from a worker. False when its header refuses it.
    bool insertEncodedPicture(QTextCursor &cursor, const QByteArray &bytes, int maxWidth, int maxHeight);
    // A name no picture of the box has.
    QString freshPictureName() const;

    QString m_fontFamily;
    int m_fontSize = 0;
    QPointer<QCompleter> m_completer;
    // Pictures without a file of their own, by their name in the document.
    QHash<QString, QImage> m_originals;
    // Pasted encoded pictures, kept as files of their bytes for as long as
    // the box holds them: decoded whole only when sent or viewed.
    QHash<QString, std::shared_ptr<QTemporaryFile>> m_encodedOriginals;
    // Upload bytes of the pictures in the box, by name; one removed from
    // the box is let go.
    QHash<QString, std::shared_ptr<PictureUploadBytes>> m_uploads;
    bool m_uploadSweepQueued = false;
    AtTextObject *m_atObject = nullptr;
};

#endif // INPUTTEXTBROWSER_H
