#ifndef LOGTEXTBROWSER_H
#define LOGTEXTBROWSER_H

#include "Network/messagestate.h"
#include "Platform/mediaplayer.h"
#include "Network/chatfileinfo.h"
#include "Text/fileopening.h"
#include "Text/cutnotice.h"
#include "Text/messagebrowser.h"
#include "Text/linkcardicons.h"
#include "Text/logdocumentlayout.h"
#include "Text/messageframeproperty.h"
#include "Network/fieldbounds.h"

#include <QDateTime>
#include <QMap>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextFrame>

#include <memory>

class QDomElement;
class QMenu;
class QRegularExpression;
class QFileIconProvider;
class QTextDocument;
class FileSocketForChat;
class FileSocketThreadForDownload;
class DurationProbeQueue;
class VideoCardPictures;

// The read-only viewer of the favourites window: one favourite at a time as
// nested boxes, file and folder cards with their downloads, voice clips, and
// the chat-history operations the same class offers for whole messages.
class LogTextBrowser : public MessageBrowser
{
    Q_OBJECT

public:
    // Frame values whose meaning here differs from the chat view's.
    enum LogFrameProperty {
        LogSide = MsgLogSide,                        // 0 peer, 1 own, 2 tip, 4 tip with icon
        LogState = QTextFormat::UserProperty + 4,    // msg_state, or Tip_State on an icon tip
        LogFlags = QTextFormat::UserProperty + 5,    // message flag bits (MustSignFlag)
        LogSenderName = QTextFormat::UserProperty + 6
    };
    // Flag bit of a message that the login password opens.
    static constexpr int MustSignFlag = 0x20000;
    // The state of a signed message once opened.
    static constexpr int SignedState = MessageState::Signed;
    enum Tip_State { TipInfo = ::TipInfo, TipOk = ::TipOk, TipNo = ::TipNo };
    // Bounds of a favourite's pictures.
    static constexpr int PictureWidth = 200;
    static constexpr int PictureHeight = 160;
    // Largest body of a link-card icon.
    static constexpr qint64 MaxIconBytes = LinkCardIcons::MaxIconBytes;
    // A link card's icon as drawn, in logical pixels.
    static constexpr QSize LinkIconSize = QSize(40, 40);

    explicit LogTextBrowser(PictureDecodeService &pictures, QWidget *parent = nullptr,
                            const MessageViewContext &context = MessageViewContext());
    ~LogTextBrowser() override;

    // Each piece of a favourite nests in the box before it: past this many
    // the rest is not shown, so that no favourite nests its boxes deep
    // enough to exhaust the stack when they are laid out or painted.
    static constexpr int MaxCollectionPieces = 500;
    // Characters of text one favourite shows; the rest is left out, marked
    // by an ellipsis. A collected message (2,048 characters at most) fits
    // several times over; all of it is laid out in the click that opens the
    // favourite, which past this holds the window on a busy machine.
    static constexpr int MaxCollectionChars = 10000;
    // Emoticons one favourite shows, each a picture to place: past this the
    // text is cut before the next code, as it is past MaxCollectionChars.
    static constexpr int MaxCollectionEmoticons = 1000;
    // A body longer than this is cut to what can be shown before a tree is
    // built of it, reading no more than twice this: text written as
    // character references takes several characters for each one shown.
    static constexpr int CutAboveChars = 4 * MaxCollectionChars;

    // The favourites window's entry: clean() then appendCollectionMessage().
    void clean();
    void appendCollectionMessage(const QString &favouriteId, const QString &body);
    void beginInsertCollectionFrame(const QString &id);
    void setNameMap(QMap<QString, QString> *map);

    // File and folder cards.
    void addCancelDownload(const struct_DownInfo &info, const QString &localPath, bool done, bool);
    void beginDownload(const struct_DownInfo &info, const QString &savePath);
    static QPixmap getFilePixmap(const QString &fileName);
    static bool isCacheable(const QString &suffix);
    // Where "Download" saves: the base name in the folder, or its first
    // free "name(n).ext".
    static QString downloadTarget(const QString &folder, const QString &fileName);

    // Voice clips.
    void downloadVoice(const QString &host, quint16 port, const QString &fileId, const QString &msgId,
                       const QString &fileName, int type);
    void addCollectionVoice(const QString &msgId, const QString &path);

    // Renders the text and pictures of an opened signed message at cursor.
    void insertMessage(QTextCursor &cursor, const QString &msgId, const QString &senderId, const QString &body,
                       MessageState::State state);

    // Chat-history operations.
    void appendMessage(const QString &msgId, const QString &senderId, const QDateTime &time,
                       const QString &senderName, const QString &body, MessageState::State state, bool own,
                       int flags);
    void beginInsertFrame(const QString &msgId, const QString &senderName, const QDateTime &time,
                          const QString &senderId, bool received, MessageState::State state, int flags);
    void endInsertFrame();
    void checkTime(const QDateTime &time);
    void insertTip(const QString &text);
    void appendTipMessage(LogTextBrowser::Tip_State state, const QString &text);
    QTextFrame *addLinkMessage(const QImage &icon, const QString &title, const QString &description,
                               const QString &url, const QString &ext, const QString &msgId,
                               const QString &senderName, const QString &senderId, const QDateTime &time, bool own);
    void addFinishUpload(const QString &msgId, const QString &senderName, const QString &senderId,
                         const QString &fileName, const QString &localPath, quint64 size, const QDateTime &time,
                         MessageState::State state, bool folder);
    void addVoice(const QString &msgId, const QString &senderName, const QString &senderId, const QString &title,
                  const QString &localPath, const QDateTime &time, bool own, MessageState::State state);
    void addVideo(const QString &msgId, const QString &senderName, const QString &senderId, const QString &title,
                  const QString &localPath, const QDateTime &time, bool own, MessageState::State state);
    void ensurePosVisable(int position);
    // A link card's picture: icon, title and up to three lines of description.
    static QImage drawLinkCard(const QImage &icon, const QString &title, const QString &desc, bool antialias);
    // The menu a right click at a viewport position shows; the caller owns it.
    QMenu *createContextMenu(const QPoint &viewportPos);

    // Seams. The download folder (the login's unless set), where link-card
    // icons come from (the application's unless set), the question before a file that may
    // run something opens, and the "Download as" dialog.
    void setDownloadFolder(const QString &folder) { m_downloadFolder = folder; }
    QString downloadFolder() const;
    void setNetworkAccessManager(QNetworkAccessManager *manager);
    using OpenChoice = FileOpening::Choice;
    static constexpr OpenChoice OpenTheFile = FileOpening::OpenTheFile;
    static constexpr OpenChoice OpenItsFolder = FileOpening::OpenItsFolder;
    static constexpr OpenChoice OpenNothing = FileOpening::OpenNothing;
    static void setOpenConfirmation(OpenChoice (*confirm)(QWidget *parent, const QString &localPath));
    static void setSaveFileChooser(QString (*choose)(QWidget *parent, const QString &proposed, bool folder));

    // State for tests and the favourites window.
    LogDocumentLayout *documentLayout() const { return m_layout; }
    QTextFrame *frameOf(const QString &id) const { return m_frameById.value(id); }
    int runningTransfers() const { return m_transfers.size(); }
    int runningClipDownloads() const { return m_clipDownloads.size(); }
    int playingCount() const { return m_playingPlayers.size(); }
    DurationProbeQueue *durationProbes() const { return m_durationProbes; }

signals:
    void viewSignMessage(QTextFrame *frame);
    void sgnAtFlag(QString msgId, int position);
    void sgnResend(QString msgId);
    void headClick(QPoint globalPos, QString senderId);
    void headDoubleClick(QString senderId);
    void sgnDownloadFile(struct_DownInfo info, QString localPath);
    void sgnAddFaceFile(QString path);

public slots:
    void scrollToBottom();
    void setSendFiled(const QString &msgId);
    void setMsgReaded(const QString &msgId);
    void setMsgSended(const QString &msgId, QDateTime time, bool group);
    void onDownloadFinished(const struct_DownInfo &info, const QString &localPath, const QString &error);
    void insertImageError(const QString &savePath, const QString &errorText);
    void insertImage(const QString &localPath, const QString &);
    void onOpenLink(const QUrl &url);
    void onThreadFinished();
    void CollectionVoiceDownloadSuccess(const QString &savePath, const QString &fileId);
    void downloadVoiceThreadError(const QString &savePath, const QString &errorText);
    void onViewSignMessage(QTextFrame *frame);
    void onPlayerPositionChanged(qint64 position);
    void onAudioDurationChanged(QTextFrame *card, qint64 duration);
    void onPlayerStateChange(MediaPlayer::State state);
    void onFontSettingChange(const QString &family, int pointSize);

public:
    // Its own names of group members first.
    QString senderName(const QString &senderId) const override;

protected:
    void frameClicked(QTextFrame *frame, const QPoint &viewportPos) override;
    bool pictureDoubleClicked(const PictureHit &picture) override;
    QMenu *menuAt(const QPoint &viewportPos, const QPoint &globalPos) override;

private:
    // A video card's first picture, once loaded.
    void showVideoPicture(QTextFrame *card, qint64 msecs, const QImage &image);
    struct ClipDownload
    {
        QString msgId;
        int type = 0;
    };
    // One appendMessage call: the message and whether its frame is open.
    struct HistoryRender
    {
        QString msgId;
        QString senderId;
        QString senderName;
        QDateTime time;
        MessageState::State state;
        bool own = false;
        int flags = 0;
        bool frameOpen = false;
        QString host;
        quint16 port = 0;
        QString fileId;
        CutNotice cut; // what the body's marker and the view's bounds left out
    };

    static const QRegularExpression &webAddress();
    // Emoticons past the animated bound show still, as in the chat view;
    // past count->most their codes are text.
    void renderLinkedText(QTextCursor &cursor, const QString &text, EmoticonCount *count);
    // Emoticons past count->most show as their codes.
    void renderSignedText(QTextCursor &cursor, const QString &text, EmoticonCount *count);
    void insertLinks(QTextCursor &cursor, const QString &segment);
    void renderCollectionFile(const QString &favouriteId, const QDomElement &element, bool *stop);
    // The text up to the code past emoticonsLeft emoticons; false once cut there.
    bool cutToEmoticons(QString *text, int *emoticonsLeft) const;
    // The notice of a voice or video clip that cannot be had, at the cursor.
    void insertClipFailure(int type, const QString &path);
    void readFileElement(const QDomElement &element, QString *host, quint16 *port, QString *fileId);
    // Opens the message frame unless it is open; state below -1 and flags
    // below 0 take the message's own.
    void openHistoryFrame(HistoryRender &render, int state = -2, int flags = -1);
    void closeHistoryFrame(HistoryRender &render);
    // The lines of what the message left out, after its content.
    void insertCutLines(HistoryRender &render);
    // False when the walk over the body ends here.
    bool renderHistoryFile(const QDomElement &element, HistoryRender &render);
    void renderApp(const QDomElement &element, HistoryRender &render);
    static QTextFrameFormat historyCardFormat(int kind, qreal padding, bool variableWidth);
    QTextFrameFormat clipCardFormat(int kind, const QString &msgId, const QString &senderId, const QString &title,
                                    const QString &localPath, bool own, MessageState::State state) const;
    void insertPictureFile(QTextCursor &cursor, const QString &path, const QString &name, bool fallbackAtOwnSize);
    QTextCharFormat noticeFormat() const;
    QTextCharFormat linkFormat(bool wholeFont) const;
    void writeLink(QTextCursor &cursor, const QString &text, const QString &href, bool wholeFont);
    void writeSeparator(QTextCursor &cursor, const QString &blanks);
    void writeOpenLinks(QTextCursor &cursor, const QString &localPath, const QString &separator);
    void writeDownloadLinks(QTextCursor &cursor, const struct_DownInfo &info, const QString &separator);
    void clearFrameText(QTextFrame *frame);
    bool isLiveFrame(const QTextFrame *frame) const override;
    void toggleVoice(QTextFrame *card);
    bool openLocalFile(const QString &path) override;
    void recordFrame(const QString &id, QTextFrame *frame);

    QTextCursor m_cursor;
    QMap<QString, QString> *m_nameMap;
    QTextCharFormat m_defaultCharFormat;
    VideoCardPictures *m_videoPictures = nullptr;
    QMap<QString, QPointer<QTextFrame>> m_frameById;
    QMap<MediaPlayer *, QPointer<QTextFrame>> m_playingPlayers;
    std::unique_ptr<LinkCardIcons> m_linkIcons;
    QMap<FileSocketForChat *, QPointer<QTextFrame>> m_transfers;
    QMap<FileSocketThreadForDownload *, ClipDownload> m_clipDownloads;
    QList<FileSocketThreadForDownload *> m_pictureDownloads;
    QDateTime m_lastTime;
    LogDocumentLayout *m_layout;
    DurationProbeQueue *m_durationProbes;
    QString m_fileName;
    QString m_fileSize;
    QString m_voiceSeconds;
    int m_fileType = 0;
    QString m_downloadFolder;
    // The favourite on show; late clip downloads of others only store their path.
    QString m_shownFavourite;

    static QFileIconProvider *m_iconProvider;
};

#endif // LOGTEXTBROWSER_H
