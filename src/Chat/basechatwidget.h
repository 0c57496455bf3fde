#ifndef BASECHATWIDGET_H
#define BASECHATWIDGET_H

#include "Chat/pagemessage.h"
#include "Data/Store/conversationtable.h"
#include "Network/conversationkind.h"
#include "Text/outgoingmessage.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTextCursor>
#include <QVariant>

#include <functional>

class AppSettings;
class BaseToolButton;
class ChatContext;
class DataManager;
class ChatManager;
class CustomFaceAdder;
class ChatComposer;
class MyExpressionWidget;
class QEvent;
class QImage;
class QPushButton;
class QSplitter;
class QToolButton;
class StyleTextBrowser;
struct ImageInfo;
struct WaitingSend;
struct struct_UpInfo;

// A chat page of the conversations tab: one conversation of a kind and id.
class BaseChatWidget : public QFrame
{
    Q_OBJECT

public:
    using ChatType = Conversation::Kind;
    static constexpr ChatType Person = Conversation::Person;
    static constexpr ChatType Group = Conversation::Group;
    static constexpr ChatType Bulk = Conversation::Bulk;
    static constexpr ChatType Board = Conversation::Board;
    static constexpr ChatType Verify = Conversation::Verify;

    // The engine is the page's way to the directory, the settings, the
    // session and the widget side; the page owner hands it over.
    BaseChatWidget(BaseChatWidget::ChatType type, QString chatId, ChatManager &engine, QWidget *parent = nullptr);
    ~BaseChatWidget() override;

    BaseChatWidget::ChatType chatType() const { return m_chatType; }
    const QString &chatId() const { return m_chatId; }

    // Marks the page's unread messages read; called once the page is in sight.
    virtual void cleanUnread();
    // Whether the user can read the page: shown, in the active window, which
    // is not minimised. A page open behind another, in a hidden, minimised
    // or inactive window is not.
    bool isInSight() const;
    virtual void setInputFocus();

    const QList<PageMessage> &messages() const { return m_messages; }
    // The open emoticon popup, null while none is open.
    MyExpressionWidget *expressionPopup() const;
    // How long the popup stays after a pick or a hide request.
    static constexpr int ExpressionHideMsecs = 100;

    // The parts of a chat page; null on the pages that have none.
    ChatComposer *composer() const { return m_composer; }
    StyleTextBrowser *view() const { return m_view; }
    QPushButton *sendButton() const { return m_sendButton; }
    bool hasMoreHistory() const { return m_moreHistory; }
    bool isRecording() const { return m_recording; }
    bool isVoiceUploading() const { return m_voiceUploads > 0; }
    // A message of this page waiting for its pictures' upload.
    bool isSendingPictures() const { return m_pictureUploads > 0; }
    // Messages sent from the input box that wait for their pictures' upload
    // bytes.
    int waitingMessages() const { return m_outgoing.size(); }

    // The window key of the chat log pages: the one-to-one and the group log
    // share one window in every language.
    static constexpr char ChatLogWindowKey[] = "message_manager";

    // History is read this many rows at a time.
    static constexpr int PageRows = 12;
    // An open page keeps at most this many entries in its view, so showing
    // one more costs the same however long the conversation runs; older ones
    // come back through the history paging.
    static constexpr int MaxShownMessages = 300;
    // Shows the next older page of the stored history.
    virtual void loadMore();

    // The common send path of typed messages, voice clips: sends, stores,
    // shows the own message as on its way and lists the conversation.
    void onSendMessageTriggered(const QString &msgId, const QString &subject, const QString &body, int flag);
    // An id the page does not show changes nothing.
    void setSendFiled(QString &msgId);
    // Left empty: the view looks after a withdrawn card's transfer.
    void cancelMessage(const QString &fileIds, const QString &msgId);

signals:
    // The page asks to be closed.
    void sgnCLose();

public slots:
    // Turns the stored picture of a received message into a custom face.
    void addFaceFile(QString msgId);
    // Asks the server to delete a custom face; the first text is ignored.
    void onDeleteFaceSlot(QString ignored, QString faceGuid);
    void onAddQuickReply();

    // Sends what the input box holds.
    virtual void onSendMessageButtonClicked();
    // The send-file menu's actions: data 0 a file, 1 a folder.
    void onSendFile();
    // Starts the upload card of a file or a folder ending in '/'.
    void onSendFile(const QString &path);
    void onQuickReplyBtnPressed();
    // Inserts the phrase of the sending action and sends the whole input.
    void onQuickReply();
    void onFontPressed();
    void fontColorDialogOperated();
    void onGrabScreenPressed();
    // The picture of the global capture shortcut, for the page that is shown.
    void onQuickGrab();
    void onExpressionSelected(QString code, QString imagePath);
    void oncustomExpressionSelected(QString path);
    // The emoticon popup above the page's emoticon button (the sender).
    void onExpressionPressed();
    void onExpressionHide();
    void hideExpression();
    void onAddfaceExist();
    // The user hears when a custom face could not be kept.
    void onAddfaceAdding(CustomFaceAdder *adder);

    // An uploaded file card becomes a sent and stored file message.
    void onFileUploaded(const QString &msgId, const struct_UpInfo &info);
    void onWithdraw(QString msgId);
    // Deletes the conversation's stored messages and empties the view.
    virtual void onClearChat();
    // The voice button: starts the recorder bar, or cancels its recording.
    void onVoiceMessage(bool on);
    // The recorder bar closed; a kept clip is uploaded and sent.
    void onRecordWidgetClose(bool send);

protected:
    // The entries shown so far, for the pages that show messages.
    PageMessage *findMessage(const QString &msgId);
    // An id the page does not show changes nothing.
    // These also tell the view.
    void markMessageSent(const QString &msgId, const QDateTime &time, int state);
    void markMessageWithdrawn(const QString &msgId, const QString &text);
    // Shows one entry (a tip without id and sender) at the end of the view,
    // or with a cursor before the older ones.
    void showMessage(PageMessage message, const QString &senderName, QTextCursor *cursor, QDateTime *previous);
    // Shows entries at the end in one edit of the view, laid out and trimmed
    // once.
    void showMessages(const QList<PageMessage> &messages);
    // Shows a tip with an icon (StyleTextBrowser::Tip_State) at the end.
    void appendTip(const PageMessage &tip, int state);
    // Shows older rows above the shown ones, oldest first, each through show.
    void showOlder(const QList<MessageRecord> &rows,
                   const std::function<void(const MessageRecord &row, QTextCursor *cursor, QDateTime *previous)> &show);
    // Stored rows of the conversation, oldest first. The newest page, or those older than the oldest
    // shown: a page of them, or all down to since. A short page ends the
    // older history.
    enum class History { Newest, Older };
    QList<MessageRecord> readHistory(History which, const QDateTime &since = QDateTime());
    // The send time of the stored row just above those readHistory read
    // last; the epoch when none is stored.
    QDateTime timeAbove() const;
    // Older history continues below this stored message; false when the
    // store does not have it.
    bool pageBackFrom(const QString &msgId);
    // The first stored row of a message of this conversation; false when none.
    bool storedMessage(const QString &msgId, MessageRecord *record) const;

    // Sends what the input box holds after the blank and offline checks;
    // mark gives the message's flag and may change its subject.
    void sendInput(const std::function<int(QString &subject)> &mark);
    // Hands the message to the chat engine and stores it as sending.
    void sendAndStore(const QString &msgId, const QString &subject, const QString &body, int flag,
                      const QDateTime &time);
    // sendAndStore() once no earlier message of the conversation waits for
    // its pictures; until then stored, and queued behind them.
    void sendInTurn(const QString &msgId, const QString &subject, const QString &body, int flag,
                    const QDateTime &time);
    // Stores the own message as sending.
    void storeSending(const QString &msgId, const QString &subject, const QString &body, int flag,
                      const QDateTime &time);
    // What stores it; like the packet sender it holds no page.
    using SendingStore = std::function<void(const QString &body, const QDateTime &time)>;
    virtual SendingStore sendingStore(const QString &msgId, const QString &subject, int flag) const;
    // What puts the message on the wire with its body; it holds no page, so
    // it may run after the page has closed.
    using PacketSender = std::function<void(const QString &body)>;
    virtual PacketSender packetSender(const QString &msgId, const QString &subject, int flag) const;
    // Where the sends of this conversation queue (SendTracker).
    QString conversationKey() const;
    void listInRecent(const QDateTime &time, const QString &msgId, const QString &subject);
    // Shows the own message as on its way.
    void showOwnSending(const QString &msgId, const QString &body, int flag, const QDateTime &time);

    // The chat engine the page was given.
    ChatManager *chatEngine() const { return m_engine; }
    // The engine's settings and directory.
    AppSettings &settings() const;
    DataManager &directory() const;
    ChatContext context() const;
    // The logged-in user as the engine knows them; empty without an engine.
    QString ownUserId() const;
    QString ownName() const;
    // Tool bar button of three images under :/images/Chat/.
    static BaseToolButton *makeToolButton(QWidget *parent, const QString &tip, const QString &image, bool toggle);
    static QToolButton *makeHeaderButton(QWidget *parent, const QString &tip, const QString &icon);
    // The header's send-file button with its file and folder menu.
    QToolButton *makeSendFileButton(QWidget *parent);
    // The arrow beside the screenshot button: "Grab screen" and the
    // hide-window setting that every open page shares.
    BaseToolButton *makeGrabArrow(QWidget *parent);
    // The splitter with the message view (in the given frame, or alone) and
    // the input area holding composer and Send row; the tool bar row is
    // built by the page on inputArea() and handed to finishInputArea.
    void createChatArea(bool group);
    void finishInputArea(QWidget *toolbar);
    void finishSplitter(QWidget *messageArea, int headerHeight);
    QFrame *inputArea() const { return m_inputArea; }

    // A modal warning box over the page.
    void warn(const QString &text);
    bool isOffline() const;
    void focusInput();
    // Puts a picture on the clipboard and into the input box, scaled down.
    void insertPicture(const QImage &image);
    // A typed message with pictures: stored and shown as sending at once,
    // sent once its pictures are on the file server, in its turn among the
    // conversation's sends. The upload belongs to the chat engine, so closing
    // the page neither stops it nor drops the message; one that cannot be
    // uploaded stays as a failed message and the user is told.
    void sendWithPictures(const QString &msgId, const QString &subject, const QString &body, int flag,
                          const QList<ImageInfo> &pictures);
    // The resend of a message whose pictures never reached the file server:
    // uploads them again first, as above. False when the message has no such
    // pictures and goes as it is stored.
    bool resendWithPictures(const QString &msgId, const QString &subject, const QString &body);
    // Uploads a recorded clip without holding up the page and sends it as a
    // voice message once it is on the file server. The upload belongs to the
    // chat engine: closing the page neither stops it nor drops the message.
    void uploadVoiceClip(const QString &path);
    // Loads the older page on a wheel-up near the top of the view, keeping
    // the messages under the pointer in place.
    void pageOnWheel(QObject *watched, QEvent *event);

    BaseChatWidget::ChatType m_chatType;
    QString m_chatId;
    ChatManager *m_engine;
    QList<PageMessage> m_messages;

    StyleTextBrowser *m_view = nullptr;
    ChatComposer *m_composer = nullptr;
    QSplitter *m_splitter = nullptr;
    QFrame *m_inputArea = nullptr;
    QPushButton *m_sendButton = nullptr;
    BaseToolButton *m_fontButton = nullptr;
    BaseToolButton *m_quickReplyButton = nullptr;
    BaseToolButton *m_voiceButton = nullptr;
    bool m_moreHistory = true;
    // Set while showMessages adds entries: it trims once they are in.
    bool m_trimHeld = false;
    bool m_recording = false;
    int m_voiceUploads = 0;
    int m_pictureUploads = 0;

private:
    // A message taken from the input box, waiting for its pictures' upload
    // bytes; messages go in the order Send was pressed.
    struct Outgoing
    {
        QPointer<OutgoingMessage> message;
        QString msgId;
        QString subject;
        int flag = 0;
        // What sends it without this page: set for one that has to wait,
        // whose place in the conversation's sends is then held.
        std::shared_ptr<WaitingSend> waiting;
    };
    void sendReadyMessages();
    QList<Outgoing> m_outgoing;
    // The page closes: its waiting messages go on in the chat engine.
    void handOnWaitingSends();

    void resizeForRecordBar(int growth);
    static QString picturesNotSentText();
    // Holds the message's turn in its conversation, uploads its pictures in
    // the chat engine and sends the body naming them through send.
    void uploadPicturesInTurn(const QString &msgId, const QString &body, const QList<ImageInfo> &pictures,
                              const PacketSender &send);
    // The same without a page (page may be null); held: the turn is held
    // already.
    static void uploadPictures(ChatManager *manager, BaseChatWidget *page, ChatType type, const QString &chatId,
                               const QString &msgId, const QString &body, const QList<ImageInfo> &pictures,
                               const PacketSender &send, bool held);
    // A message that waited for its pictures' bytes, now made: stored, shown
    // on its conversation's page when one is open, listed, and sent in the
    // turn it holds.
    static void deliverWaiting(ChatManager *manager, const WaitingSend &waiting, const QString &body,
                               const QList<ImageInfo> &pictures);
    // Sends handed on by a closed page, in order, each once it is ready.
    static void sendHandedOn(ChatManager *manager, const std::shared_ptr<QList<Outgoing>> &queue);
    // Recording found no audio input: the user hears that nothing went.
    void warnNoMicrophone();
    // Not modal in a nested loop: the page keeps running while it shows.
    void showError(const QString &text);
    // Keeps the view within MaxShownMessages: drops the oldest entries while
    // the view follows its end, or above what is in sight at twice as many.
    void trimShown();

    // Oldest message shown from the history; older pages start below it.
    // The tie column breaks ties among messages of one send time.
    QString m_earliestTime; // as stored
    QVariant m_earliestTie;
    QDateTime m_timeAbove;
    // Where each entry of m_messages starts in the view, in the same order;
    // they keep their place when something goes in right there.
    QList<QTextCursor> m_entryStarts;
    QSet<QString> m_shownIds;

    QPointer<MyExpressionWidget> m_expression;
    QPointer<QToolButton> m_expressionButton;
};

#endif // BASECHATWIDGET_H
