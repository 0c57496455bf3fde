/*
 * Lays out the one-to-one page and turns stored, received and sent messages into rows of its view.
 * The constructor builds the widgets first, then looks up the peer, then shows the stored rows,
 * because the later steps write to labels and a view the earlier ones set up. Message rows pass
 * through showRow, which settles sender, own bit and name before the base class draws them; later
 * changes find a message by its id. Typing notices run both ways: setInput shows the peer's for a
 * limited time, and eventFilter turns activity in the input box into notices to the peer.
 */
#include "personchatdialog.h"

#include "Chat/chatcomposer.h"
#include "Data/appsettings.h"
#include "Data/contactsmanager.h"
#include "Data/contactsmodel.h"
#include "Data/datamanager.h"
#include "Data/persondata.h"
#include "Data/Store/storedtime.h"
#include "Network/commonsocket.h"
#include "Network/messagestate.h"
#include "Text/inputtextbrowser.h"
#include "Text/messageframeproperty.h"
#include "Text/styletextbrowser.h"
#include "Tool/audiorecordwidget.h"
#include "Tool/basetoolbutton.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/Store/messagestore.h"
#include "Network/loginvalues.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>
#include <QWheelEvent>

namespace {

// Packs what a row's source knows into the bits of PageMessage::flags; a read app card that needs
// no signature gives 1 + 16 = 17. Of msgflag just the MustSign bit is carried over. The own and
// other-device bits are left to the callers.
int displayFlags(bool alreadyRead, int msgflag, bool appCard)
{
    return (alreadyRead ? DisplayRead : 0) | (msgflag & MessageFlag::MustSign ? DisplayMustSign : 0)
        | (appCard ? DisplayAppCard : 0);
}

} // namespace

// userId is moved into the base class, so the body reads m_chatId instead.
PersonChatDialog::PersonChatDialog(QString userId, ChatManager &engine, QWidget *parent)
    : BaseChatWidget(BaseChatWidget::Person, std::move(userId), engine, parent)
    , m_typingTimer(new QTimer(this))
{
    m_typingTimer->setSingleShot(true);
    m_typingTimer->setInterval(TypingMsecs);
    m_typingTimer->setTimerType(Qt::CoarseTimer);
    // Has to run before the timer is connected: m_typingLabel is null until buildHeader makes it.
    buildLayout();
    connect(m_typingTimer, &QTimer::timeout, m_typingLabel, &QWidget::hide);
    // Until the profile of an unknown peer arrives, the page names it by id.
    m_peer = directory().getPersonData(m_chatId);
    if (m_peer) {
        // The signal's value goes straight to setHidden: true, for a peer now in the contacts,
        // hides the button.
        connect(m_peer, &PersonData::contactChange, m_addContactButton, &QWidget::setHidden);
        connect(m_peer, &PersonData::dataChanged, this, &PersonChatDialog::showPeerName);
    }
    if (ContactsManager *contacts = directory().contactsManager()) {
        // A page opened at start-up comes before the contact list; the list
        // that arrives decides again.
        auto follow = [this, contacts] { m_addContactButton->setHidden(contacts->userMap().contains(m_chatId)); };
        // Decides at once from the list as it stands; the modelReset connection repeats it for
        // each later load.
        follow();
        connect(contacts->model(), &QAbstractItemModel::modelReset, this, follow);
    }
    showPeerName();
    loadLog();
    // The zero timer defers the scroll until control is back in the event loop, after the rows
    // from loadLog are in. With m_view as the receiver, the call is dropped if the view is gone by
    // then.
    QTimer::singleShot(0, m_view, &StyleTextBrowser::scrollToBottom);
}

PersonChatDialog::~PersonChatDialog() = default;

// The header is built before finishSplitter, which takes its height, and the toolbar before
// finishInputArea, which takes the row itself. The outer layout comes last and stacks the header
// over the splitter.
void PersonChatDialog::buildLayout()
{
    createChatArea(false);
    connect(m_view, &StyleTextBrowser::sgnResend, this, &PersonChatDialog::onResend);
    connect(m_view, &StyleTextBrowser::sgnAddToMyCollection, this, &PersonChatDialog::addCollectionMsg);

    QFrame *header = buildHeader();
    finishInputArea(buildToolbar());
    finishSplitter(m_view, header->height());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(m_splitter);
}

QFrame *PersonChatDialog::buildHeader()
{
    auto *header = new QFrame(this);
    // The leading dot limits the rule to plain QFrame objects. QLabel derives from QFrame, so
    // without it both labels would take on the bottom border and the 40px minimum height too.
    header->setStyleSheet(QStringLiteral(
        ".QFrame{border:none;background:#FFFFFF;min-height:40px;border-bottom:1px solid #e6e6e6}"));
    m_nameLabel = new QLabel(header);
    // The peer's name is anybody's text: shown as it is.
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_nameLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_typingLabel = new QLabel(tr("Typing..."), header);
    m_typingLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_typingLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Stays hidden until setInput shows it for the first notice.
    m_typingLabel->hide();
    m_addContactButton = makeHeaderButton(header, tr("Add to friend"), QStringLiteral(":/images/Chat/AddUser.svg"));
    m_discussButton =
        makeHeaderButton(header, tr("Create discussion"), QStringLiteral(":/images/Work/createDiscuss.svg"));
    connect(m_addContactButton, &QToolButton::pressed, this, &PersonChatDialog::onAddtoContactBtnPressed);
    connect(m_discussButton, &QToolButton::pressed, this, &PersonChatDialog::onCreateDiscussPressed);
    QToolButton *sendFile = makeSendFileButton(header);

    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(10, 4, 24, 4);
    layout->addWidget(m_nameLabel);
    layout->addWidget(m_typingLabel);
    layout->addStretch();
    layout->addWidget(m_addContactButton);
    layout->addWidget(m_discussButton);
    layout->addWidget(sendFile);
    return header;
}

// Makes the row of tools under m_inputArea and returns it for finishInputArea. m_signButton gets
// no connection here: its checked state is read when the send button is clicked.
QWidget *PersonChatDialog::buildToolbar()
{
    auto *row = new QWidget(m_inputArea);
    m_fontButton = makeToolButton(row, tr("Select font"), QStringLiteral("font"), true);
    m_emoticonButton = makeToolButton(row, tr("Select expression"), QStringLiteral("expression"), true);
    BaseToolButton *grab = makeToolButton(row, tr("Grab screen"), QStringLiteral("grab"), false);
    // Tab follows the order of making: the options come right after their button.
    BaseToolButton *arrow = makeGrabArrow(row);
    m_voiceButton = makeToolButton(row, tr("Voice Message"), QStringLiteral("voice"), true);
    m_signButton = makeToolButton(row, tr("Send Secret Message"), QStringLiteral("qianshou"), true);
    m_quickReplyButton = makeToolButton(row, tr("Quick reply"), QStringLiteral("QuickReply"), false);
    m_chatLogButton = makeToolButton(row, tr("Chat log"), QStringLiteral("record"), false);

    connect(m_fontButton, &QToolButton::pressed, this, &PersonChatDialog::onFontPressed);
    connect(m_emoticonButton, &QToolButton::pressed, this, &BaseChatWidget::onExpressionPressed);
    connect(m_chatLogButton, &QToolButton::pressed, this, &PersonChatDialog::onChatlogPressed);
    connect(grab, &QToolButton::pressed, this, &PersonChatDialog::onGrabScreenPressed);
    connect(m_quickReplyButton, &QToolButton::pressed, this, &PersonChatDialog::onQuickReplyBtnPressed);
    // Clicked, unlike the other tools: recording waits for the mouse button to be released over
    // the tool.
    connect(m_voiceButton, &QToolButton::clicked, this, &BaseChatWidget::onVoiceMessage);

    auto *layout = new QHBoxLayout(row);
    layout->setSpacing(3);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->addWidget(m_fontButton);
    layout->addSpacing(5);
    layout->addWidget(m_emoticonButton);
    layout->addSpacing(5);
    layout->addWidget(grab);
    layout->addWidget(arrow);
    // The casts give the list a single element type, which the loop needs because the members are
    // declared with different pointer types.
    for (QWidget *button : {static_cast<QWidget *>(m_voiceButton), static_cast<QWidget *>(m_signButton),
                            static_cast<QWidget *>(m_quickReplyButton), static_cast<QWidget *>(m_chatLogButton)}) {
        layout->addSpacing(5);
        layout->addWidget(button);
    }
    layout->addStretch();
    return row;
}

// An empty name in the profile leaves the last known m_peerName alone, so a name once shown does
// not fall back to the id. The null check also covers a PersonData destroyed meanwhile, since
// m_peer is a QPointer.
void PersonChatDialog::showPeerName()
{
    if (m_peer && !m_peer->name().isEmpty())
        m_peerName = m_peer->name();
    // Until the profile comes, the id is all there is to tell who it is.
    m_nameLabel->setText(m_peerName.isEmpty() ? m_chatId : m_peerName);
}

void PersonChatDialog::setInputFocus()
{
    m_composer->input()->setFocus(Qt::OtherFocusReason);
}

// The common path for stored and live messages. cursor and previous are set when loadMore inserts
// older rows, and null for the others.
void PersonChatDialog::showRow(const QString &msgId, const QDateTime &time, const QString &body, bool own,
                               int state, int flags, QTextCursor *cursor, QDateTime *previous)
{
    PageMessage message;
    message.msgId = msgId;
    message.senderId = own ? ownUserId() : m_chatId;
    message.time = time;
    message.body = body;
    message.state = state;
    // The own bit is added here so that callers need not pass it: flags of 17 for an own message
    // become 19.
    message.flags = flags | (own ? DisplayOwn : 0);
    // A peer's row gets a name just when it is inserted through a cursor. It comes from the label,
    // so it may be the id while no name is known.
    const QString name = own ? ownName() : (cursor ? m_nameLabel->text() : QString());
    showMessage(message, name, cursor, previous);
}

void PersonChatDialog::loadLog()
{
    const QList<MessageRecord> rows = readHistory(History::Newest);
    // Set before the loop, so that the view has its starting time when the first row is shown.
    view()->lastTime() = timeAbove();
    for (const MessageRecord &row : rows) {
        const QDateTime time = StoredTime::parse(row.sendTime);
        const bool appCard = row.type == MessageType::AppCard;
        if (row.own) {
            // For an own row every state but Unread sets the read bit, Sending included. An
            // unsigned text still being sent gets 1, then 4 if it came from platform 1, and
            // showRow adds 2, which makes 7.
            int flags = displayFlags(row.state != ChatManager::Unread, row.flag, appCard);
            if (row.platform == 1)
                flags |= DisplayOtherDevice;
            showRow(row.msgId, time, row.content, true, row.state, flags, nullptr, nullptr);
        } else {
            displayReceivedMessage(row.msgId, time, row.content, ChatManager::msg_state(row.state),
                                   row.state != ChatManager::Unread, row.flag, appCard);
        }
    }
}

void PersonChatDialog::loadMore()
{
    if (!m_moreHistory)
        return;
    // The page is read first; showOlder then supplies the cursor and the previous time for the
    // rows the lambda draws.
    showOlder(readHistory(History::Older), [this](const MessageRecord &row, QTextCursor *cursor, QDateTime *previous) {
        // Older rows show as read and never with the other-device bit.
        const int flags = displayFlags(true, row.flag, row.type == MessageType::AppCard);
        showRow(row.msgId, StoredTime::parse(row.sendTime), row.content, row.own, row.state, flags, cursor, previous);
    });
}

void PersonChatDialog::cleanUnread()
{
    chatEngine()->markPersonRead(m_chatId);
}

void PersonChatDialog::displayReceivedMessage(const QString &msgId, const QDateTime &time,
                                              const QString &body, ChatManager::msg_state state,
                                              bool alreadyRead, int msgflag, bool appCard)
{
    showRow(msgId, time, body, false, state, displayFlags(alreadyRead, msgflag, appCard), nullptr, nullptr);
}

// Differs from the received case in the own side and in platform: the value 1 sets the
// other-device bit, other values leave it clear.
void PersonChatDialog::displaySendMessage(int platform, const QString &msgId, const QDateTime &time,
                                          const QString &body, ChatManager::msg_state state,
                                          bool alreadyRead, int msgflag, bool appCard)
{
    const int flags = displayFlags(alreadyRead, msgflag, appCard) | (platform == 1 ? DisplayOtherDevice : 0);
    showRow(msgId, time, body, true, state, flags, nullptr, nullptr);
}

// A sent message becomes Unread, meaning unread by the peer, and stays so until setMsgReaded moves
// it to Read.
void PersonChatDialog::commitSendedMessage(const QString &msgId, const QDateTime &time)
{
    markMessageSent(msgId, time, ChatManager::Unread);
}

void PersonChatDialog::setMsgWithdraw(const QString &msgId, const QString &text)
{
    markMessageWithdrawn(msgId, text);
}

// The state is held twice, in the page's entry and in the view, and both must change together. An
// id without an entry skips the first step, yet the view is still told.
void PersonChatDialog::setMsgReaded(const QString &msgId)
{
    if (PageMessage *message = findMessage(msgId))
        message->state = ChatManager::Read;
    m_view->setMsgReaded(msgId);
}

void PersonChatDialog::setInput()
{
    m_typingLabel->show();
    // Starting a running timer begins its interval again: notices at 0 and 3 seconds keep the
    // label up until 8 seconds.
    m_typingTimer->start();
}

// Asks the timer and not the label, because a label on a hidden page reports itself as not visible
// even while the peer types.
bool PersonChatDialog::isPeerTyping() const
{
    return m_typingTimer->isActive();
}

// The tip leaves msgId empty, which marks it as no message, and carries the local clock's time.
void PersonChatDialog::displayShake()
{
    PageMessage tip;
    tip.time = QDateTime::currentDateTime();
    tip.tip = tr("You have received a window jitter");
    appendTip(tip, StyleTextBrowser::TipOk);
}

// Just the start of typing is reported; false sends nothing.
void PersonChatDialog::inPutChange(bool typing)
{
    if (!typing)
        return;
    ChatManager *chat = chatEngine();
    const LoginValues *login = chat->loginValues();
    // Without a socket the notice is dropped. Both parts are filled in by one arg call, so a "%2"
    // inside the chat id is not replaced by the site. Without login values the address ends in a
    // bare "@".
    if (CommonSocket *socket = chat->socket())
        socket->addIsInPutPacket(QStringLiteral("%1@%2").arg(m_chatId, login ? login->siteId : QString()));
}

// Watches two sources: the input box for typing, anything else for wheel paging. m_composer is
// tested first because events can arrive while it is still null.
bool PersonChatDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (m_composer && watched == m_composer->input()) {
        // Text composed through an input method may come without key presses, so it is reported on
        // its own.
        if (event->type() == QEvent::InputMethod) {
            inPutChange(true);
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Return and Enter do not count as typing, whatever modifiers are held; other keys do,
            // arrows included.
            if (key != Qt::Key_Return && key != Qt::Key_Enter)
                inPutChange(true);
        }
    } else {
        pageOnWheel(watched, event);
    }
    // Nothing is swallowed here: whether the event goes further is the base class's answer.
    return BaseChatWidget::eventFilter(watched, event);
}
