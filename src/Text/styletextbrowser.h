#ifndef STYLETEXTBROWSER_H
#define STYLETEXTBROWSER_H

#include "Network/messagestate.h"
#include "Network/chatfileinfo.h"
#include "Text/fileopening.h"
#include "Text/linkcardicons.h"
#include "Text/messagebrowser.h"
#include "Text/linkanchor.h"
#include "Text/messageframeproperty.h"
#include "Network/fieldbounds.h"

#include <QDateTime>
#include <QFileIconProvider>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QSet>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTextCursor>
#include <QTextFrame>

#include <memory>

class QDomElement;
class QMenu;

class DurationProbeQueue;
class FileSocketForChat;
class FileSocketThreadForDownload;
class MediaModule;
class MediaPlayer;
struct LinkAnchor;
class QNetworkAccessManager;
class StyleDocumentLayout;
class VideoCardPictures;

// The message list of the chat windows and the received bulk window: every
// message, card, tip and divider is one frame of the document's root frame,
// laid out and painted as a bubble by StyleDocumentLayout.
class StyleTextBrowser : public MessageBrowser
{
    Q_OBJECT

public:
    enum Tip_State { TipInfo = ::TipInfo, TipOk = ::TipOk, TipNo = ::TipNo };
    // Pictures one live message fetches; the others show the fallback.
    static constexpr int PictureFetchesPerMessage = AnimatedEmoticonsPerInsert;
    // Picture downloads a view runs at once; the others wait in order.
    static constexpr int PictureFetchesAtOnce = 4;
    // Pixels of still pictures one message has decoded without being asked.
    static constexpr qint64 MessagePicturePixels = FieldBounds::MessagePicturePixels;

    StyleTextBrowser(PictureDecodeService &pictures, QWidget *parent, bool group,
                     const MessageViewContext &context = MessageViewContext());
    ~StyleTextBrowser() override;

    void setNameMap(QMap<QString, QString> *map);
    // Pixels at the viewport's right that a panel lies over; tips centre
    // in the rest.
    void setCoveredRight(int width);

    void beginInsertFrame(QTextCursor &cursor, QDateTime &lastTime, const QString &msgId, const QDateTime &time,
                          const QString &senderId, bool received, MessageState::State state, int flags);
    void endInsertFrame(QTextCursor &cursor);
    void checkTime(QTextCursor &cursor, const QDateTime &time, QDateTime &lastTime);
    void insertTip(QTextCursor &cursor, const QString &text);
    void appendTipMessage(StyleTextBrowser::Tip_State state, const QString &text);
    void insertLogFlag();

    void setMsgSended(const QString &msgId, const QDateTime &time, bool isGroup);
    void setMsgReaded(const QString &msgId);
    void setSendFiled(const QString &msgId);
    void setMsgWithdraw(const QString &msgId, const QString &text);

    int getPosByMsgid(const QString &msgId);
    // Removes, in one edit, everything above a position where an entry
    // starts: the frames there, their spinners, movies and playing clips.
    // Transfers of cards that go run on as after "Clear Screen".
    void removeAbove(int position);
    void startCheckTimer();
    void setCheckIntervalMsecs(int msecs) { m_checkIntervalMsecs = msecs; }
    // Picture downloads running now, and those waiting for their turn.
    int runningPictureFetches() const;
    int waitingPictureFetches() const { return m_pictureQueue.size(); }
    // Link-card icons fetched or decoded and not yet drawn.
    int runningLinkIcons() const { return m_linkIcons ? m_linkIcons->runningFetches() : 0; }

    // Message rendering.
    void insertMessage(QTextCursor &cursor, QDateTime &lastTime, const QString &msgId, const QString &senderId,
                       const QDateTime &time, const QString &senderName, const QString &body,
                       MessageState::State state, int flags);
    // Fills the emptied bubble of an opened must-sign message.
    void insertMessage(QTextCursor &cursor, const QString &msgId, const QString &senderId, const QString &body,
                       MessageState::State state);
    void appendMessage(const QString &msgId, const QString &senderId, const QDateTime &time,
                       const QString &senderName, const QString &body, MessageState::State state, int flags);
    void appendTextMessage(const QString &senderId, const QDateTime &time, const QString &text, bool received);
    static void foundFileInMessage(QStringList &fileIds, const QString &body);
    static bool isCacheable(const QString &suffix);
    // The signed-in user, as the owner gave it.
    void setOwnUserId(const QString &userId) { m_context.ownUserId = userId; }
    QString ownUserId() const { return m_context.ownUserId; }

    // Voice and video cards.
    void downloadVoice(const QString &host, quint16 port, const QString &fileKey, const QString &senderId,
                       const QString &senderName, const QString &msgId, const QString &fileName, qulonglong size,
                       int type);
    void addVoice(QTextCursor &cursor, QDateTime &lastTime, const QString &msgId, const QString &senderName,
                  const QString &senderId, const QString &title, const QString &localPath, const QDateTime &time,
                  bool own, MessageState::State state);
    void addVideo(QTextCursor &cursor, QDateTime &lastTime, const QString &msgId, const QString &senderName,
                  const QString &senderId, const QString &title, const QString &localPath, const QDateTime &time,
                  bool own, MessageState::State state);
    // Plays the clip of a voice card, or stops it when it plays.
    void toggleVoice(QTextFrame *card);
    DurationProbeQueue *durationProbes() const { return m_durationProbes; }
    // A video's first frame with its length and the play symbol on it.
    static QImage videoPreview(const QImage &frame, qint64 msecs);
    // "mm:ss", or "hh:mm:ss" from an hour on.
    static QString clipLength(qint64 msecs);

    // Link cards.
    QTextFrame *addLinkMessage(QTextCursor &cursor, QDateTime &lastTime, const QImage &icon, const QString &title,
                               const QString &desc, const QString &target, const QString &ext, const QString &msgId,
                               const QString &senderId, const QDateTime &time, bool side);
    void appendLinkMessage(QTextCursor &cursor, QDateTime &lastTime, const QString &msgId, const QString &senderId,
                           const QDateTime &time, const QString &senderName, const QString &body,
                           MessageState::State state, int flags);
    static QImage drawLinkCard(const QImage &icon, const QString &title, const QString &desc, int lineWidth);
    // Where link-card icons come from; none unless given.
    void setNetworkAccessManager(QNetworkAccessManager *manager);
    static constexpr qint64 MaxIconBytes = LinkCardIcons::MaxIconBytes;
    // Asks where "Download as" saves; by default the save dialog.
    static void setSaveFileChooser(QString (*choose)(QWidget *parent, const QString &proposed, bool folder));

    // Interaction. The menu a right click at a viewport position shows; null
    // when the click went to a peer's avatar (headClick instead).
    QMenu *createContextMenu(const QPoint &viewportPos, const QPoint &globalPos);
    // The picture viewer's previous and next, answered by the view that holds name.
    ShownPicture pictureBeside(const QString &name, bool next) const;
    // The clock the withdraw rule reads; tests move it.
    static void setClock(QDateTime (*now)());
    static constexpr qint64 WithdrawLimitMsecs = 300000;

    // File cards and their transfers.
    static QPixmap getFilePixmap(const QString &fileName);
    void addCancelDownload(QTextCursor &cursor, QDateTime &lastTime, const struct_DownInfo &info,
                           const QString &localPath, bool done, bool useMessageTime, bool own);
    // What a download does with a file already at its path: keeps it and
    // takes the first free name, or replaces it when the user chose so.
    enum ExistingFile { KeepExisting, ReplaceExisting };
    void beginDownload(const struct_DownInfo &info, const QString &savePath,
                       ExistingFile existing = KeepExisting);
    void addBeginUpload(QTextCursor &cursor, QDateTime &lastTime, const QString &msgId, const QString &senderId,
                        const QString &localPath, const QDateTime &time);
    void addFinishUpload(QTextCursor &cursor, QDateTime &lastTime, const QString &msgId, const QString &senderId,
                         const QString &fileName, const QString &localPath, quint64 size, const QDateTime &time,
                         MessageState::State state, bool isFolder);

    // Where "Download" saves a file into a folder: a clean base name, and the
    // first free "name(n).ext" when that is taken.
    static QString downloadTarget(const QString &folder, const QString &fileName);
    // Whether opening the file could run something (a program, script or
    // desktop entry), so the user is asked first.
    static bool isRiskyToOpen(const QString &localPath);
    // The answers to the question before a risky file is opened.
    using OpenChoice = FileOpening::Choice;
    static constexpr OpenChoice OpenTheFile = FileOpening::OpenTheFile;
    static constexpr OpenChoice OpenItsFolder = FileOpening::OpenItsFolder;
    static constexpr OpenChoice OpenNothing = FileOpening::OpenNothing;
    // Asks that question; tests replace it.
    static void setOpenConfirmation(OpenChoice (*confirm)(QWidget *parent, const QString &localPath));
    // Opens a file or folder with the desktop; false when the user declined
    // or cancelled.
    bool openLocalFile(const QString &localPath) override;

    QMovie *spinnerOf(const QString &msgId) const;
    // Where appended messages go, and the time of the last one, for the
    // pages that append cards themselves.
    QTextCursor &endCursor() { return m_endCursor; }
    QDateTime &lastTime() { return m_lastTime; }

    // A chat page's view: its menu also clears the page and collects.
    bool m_chatActions;
    void setChatActions(bool on) { m_chatActions = on; }

signals:
    void sgnForward(QByteArray data);
    void viewSignMessage(QTextFrame *frame);
    void sgnAtFlag(QString msgId, QDateTime time, QString summary);
    void sgnResend(QString msgId);
    void sgnWithdraw(QString msgId);
    void sgnAddToMyCollection(QString msgId);
    void headClick(QPoint globalPos, QString senderId);
    void headDoubleClick(QString senderId);
    void sgnFileUploaded(const QString &msgId, const struct_UpInfo &info);
    void sgnAddFaceFile(QString msgId);
    void sgnClearChat();

public slots:
    void onOpenLink(const QUrl &url);
    void scrollToBottom();
    void onThreadFinished();
    void onViewSignMessage(QTextFrame *frame);
    void onMovieUpdated2(const QRect &rect);
    void onFontSettingChange(const QString &family, int size);
    void insertImage(const QString &savePath, const QString &fileId);
    void insertImageError(const QString &savePath, const QString &text);
    void onAudioDuration(QTextFrame *card, qint64 msecs);
    void onAddCollection();
    void onAddToFace();
    void onResend();
    void onWithDraw();

protected:
    void timerEvent(QTimerEvent *event) override;
    QTextFrame *pressTarget(QTextFrame *frame, const QPoint &viewportPos) const override;
    void frameClicked(QTextFrame *frame, const QPoint &viewportPos) override;
    bool pictureDoubleClicked(const PictureHit &picture) override;
    bool otherDoubleClick(const QPoint &viewportPos) override;
    QMenu *menuAt(const QPoint &viewportPos, const QPoint &globalPos) override;

private:
    // A video card's first picture, once loaded.
    void showVideoPicture(QTextFrame *card, qint64 msecs, const QImage &image);
    // What the links of a file card do.
    void downloadLinked(const LinkAnchor &anchor);
    void cancelLinked(const LinkAnchor &anchor);
    void resendLinked(const LinkAnchor &anchor);
    struct RenderState;
    struct PictureFetch
    {
        FileSocketThreadForDownload *thread = nullptr; // null while waiting
        QStringList spinners;
        QString msgId;
        QString senderId;
        QString fileName;
        quint64 size = 0;
        QString fileId;
        MessageFileServer server;
    };
    // What a voice or video clip's download fills in when it ends.
    struct ClipDownload
    {
        QString msgId;
        QString senderId;
        QString fileName;
        quint64 size = 0;
        int kind = 0;
    };
    void clipDownloaded(const ClipDownload &clip, const QString &localPath);
    // why: what the bubble says instead of the failed download's text.
    void clipDownloadFailed(const ClipDownload &clip, const QString &localPath, const QString &why = QString());

    QTextFrame *frameOf(const QString &msgId) const;
    // Frame of a card: border, padding and the avatar margins.
    static QTextFrameFormat cardFrameFormat(int topMargin);
    // A card's frame with the properties every card of a message carries.
    static QTextFrameFormat messageCardFormat(int kind, int topMargin, const QString &msgId, const QString &senderId,
                                              const QDateTime &time, bool own, const QString &name,
                                              const QString &statusText);
    QTextFrameFormat clipCardFormat(int kind, const QString &msgId, const QString &senderId, const QString &title,
                                    const QString &localPath, const QDateTime &time, bool own,
                                    MessageState::State state) const;
    // A shown message takes the state (and the time, when valid) and loses
    // its spinner.
    void changeState(const QString &msgId, int state, const QDateTime &time);
    void renderText(QTextCursor &cursor, RenderState &state, const QString &text);
    void renderFile(QTextCursor &cursor, RenderState &state, const QDomElement &element);
    void openBubble(QTextCursor &cursor, RenderState &state);
    void closeBubble(QTextCursor &cursor, RenderState &state);
    void insertNotice(QTextCursor &cursor, RenderState &state, bool received, const QString &text);
    void insertLinkText(QTextCursor &cursor, const QString &text);
    // Inserts the emoticon, its code as text past EmoticonsPerMessage, or the
    // bare "/:" at position; returns the position after it.
    int insertEmoticonOrMarker(QTextCursor &cursor, const QString &text, int position, EmoticonCount *count,
                               QString *alert, const QString &expression);
    // The lines of what the message left out, after its content: in its
    // open bubble, else in one of their own.
    void insertCutLines(QTextCursor &cursor, RenderState &state);
    QTextCharFormat noticeFormat(const QColor &color) const;
    // An animation plays while *animated is below AnimatedEmoticonsPerInsert
    // (and is counted), as emoticons do; after that its first frame shows
    // still, at display size, decoded on a worker once per view, on the
    // message's budget of pixels.
    void showStoredPicture(QTextCursor &cursor, const QString &path, const QString &msgId, int *animated);
    // A message's pictures are decoded while their header pixels stay
    // within MessagePicturePixels; the rest wait for a double-click.
    qint64 pictureBudget(const QString &msgId) const override;
    void fetchPicture(QTextCursor &cursor, const QString &msgId, const QString &senderId, const QString &fileName,
                      quint64 size, const QString &fileId, const MessageFileServer &server);
    void endPictureFetch(const QString &savePath, const QString &picture);
    void startPictureFetch(const QString &savePath);
    // Starts waiting fetches while fewer than PictureFetchesAtOnce run.
    void startWaitingPictures();
    // Forgets waiting fetches at the queue's front none of whose spinners is
    // left in the document.
    void dropGoneWaitingPictures();
    bool isWaitingPictureShown(const QString &savePath) const;
    void restartSending(QTextFrame *frame);
    // Names of the message pictures, in the order the document met them.
    QStringList pictureNames() const;
    // The stored file a picture of the view was made from; empty when none.
    QString pictureFile(const QString &name) const;
    QString actionMessageId() const;
    bool isLiveFrame(const QTextFrame *frame) const override;
    void dropSpinner(QTextFrame *frame);
    QMovie *createSpinner();
    void startSpinner(QMovie *movie, QTextFrame *frame);
    void onDocumentContentsChange();
    void forgetGoneFrames();
    QTextCharFormat linkFormat(bool wholeFont) const;
    void writeLink(QTextCursor &cursor, const QTextCharFormat &format, const QString &text, const QString &href);
    void writeOpenLinks(QTextCursor &cursor, const QString &localPath);
    void writeDownloadLinks(QTextCursor &cursor, FileLinkData data, bool wholeFont);
    void clearFrameText(QTextFrame *frame);
    QTextFrame *replaceByTip(QTextFrame *frame, const QString &text);
    void finishUpload(FileSocketForChat *transfer, QTextFrame *card);
    void finishDownload(FileSocketForChat *transfer);

    QTextCursor m_endCursor;
    QDateTime m_lastTime;
    bool m_isGroup;
    int m_checkTimerId;
    int m_checkIntervalMsecs = 1000;
    // Frames are held guarded: "Clear Screen" and withdrawals delete them.
    QMap<QString, QPointer<QTextFrame>> m_msgFrames;
    QMap<FileSocketForChat *, QPointer<QTextFrame>> m_transfers;
    // Clip downloads under way; they delete themselves when they end.
    QSet<FileSocketThreadForDownload *> m_clipDownloads;
    QMap<QMovie *, QPointer<QTextFrame>> m_spinners;
    StyleDocumentLayout *m_layout;
    QPointer<QTextFrame> m_rootFrame;
    QMap<QString, PictureFetch> m_pictureFetches; // by save path
    QStringList m_pictureQueue;                   // save paths waiting, oldest first
    int m_runningPictureFetches = 0;
    DurationProbeQueue *m_durationProbes;
    QMap<MediaPlayer *, QPointer<QTextFrame>> m_voicePlayers;
    VideoCardPictures *m_videoPictures = nullptr;
    std::unique_ptr<LinkCardIcons> m_linkIcons;

    static QFileIconProvider &iconProvider();
};

#endif // STYLETEXTBROWSER_H
