/*
 * Puts together the page of one group chat: header, message view, input area and a member panel
 * that slides over the messages. The constructor builds the parts, fits them to the kind of group
 * and the user's role, asks the server for members and notice and then shows the stored log.
 * Stored, new and older messages take the same path, packed into a PageMessage with display flags
 * and passed to showMessage(). The member panel is an overlay outside the layouts, so an event
 * filter places it, tells the view how much of it is covered and passes clicks beside the panel on
 * to what lies beneath.
 */
#include "groupchatdialog.h"

#include "Chat/chatatwidget.h"
#include "Chat/chatcomposer.h"
#include "Chat/groupmemberpanel.h"
#include "Chat/chatleftframe.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Data/persondata.h"
#include "Data/Store/storedtime.h"
#include "Group/groupfileview.h"
#include "Group/Engine/groupmanager.h"
#include "Network/commonsocket.h"
#include "Network/messagestate.h"
#include "Text/inputtextbrowser.h"
#include "Text/messageframeproperty.h"
#include "Text/styletextbrowser.h"
#include "Tool/autohiddenscrollbar.h"
#include "Tool/audiorecordwidget.h"
#include "Tool/fontcolordialog.h"
#include "Tool/basetoolbutton.h"
#include "Tool/elidinglabel.h"
#include "Chat/Engine/chatcontext.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/Store/messagestore.h"
#include "Network/loginvalues.h"
#include "Tool/sharedicon.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariant>

namespace {

// A separator one pixel thick: a vertical line has its width fixed and stretches in height, other
// shapes the reverse.
QFrame *line(QWidget *parent, QFrame::Shape shape)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("Work_Line"));
    frame->setFrameShape(shape);
    frame->setFrameShadow(QFrame::Plain);
    if (shape == QFrame::VLine)
        frame->setFixedWidth(1);
    else
        frame->setFixedHeight(1);
    return frame;
}

QToolButton *iconButton(QWidget *parent, const QString &icon)
{
    auto *button = new QToolButton(parent);
    button->setIcon(SharedIcon::of(icon));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    return button;
}

// Packs four answers into one bit set. An own message that was read, sent from here and is no app
// card gives DisplayRead | DisplayOwn.
int displayFlags(bool alreadyRead, bool own, bool otherPlatform, bool appCard)
{
    return (alreadyRead ? DisplayRead : 0) | (own ? DisplayOwn : 0) | (otherPlatform ? DisplayOtherDevice : 0)
        | (appCard ? DisplayAppCard : 0);
}

PageMessage pageMessage(const QString &msgId, const QString &senderId, const QDateTime &time, const QString &body,
                        int state, int flags)
{
    PageMessage message;
    message.msgId = msgId;
    message.senderId = senderId;
    message.time = time;
    message.body = body;
    message.state = state;
    message.flags = flags;
    return message;
}

} // namespace

// The order of the steps matters. The header must exist before finishSplitter() reads its height,
// and tailorToGroup() shows and hides widgets that buildHeader(), buildToolbar() and
// buildMemberPanel() make, so it comes after the three. groupId is moved into the base class; from
// there on the id is m_chatId.
GroupChatDialog::GroupChatDialog(QString groupId, ChatManager &engine, QWidget *parent)
    : BaseChatWidget(BaseChatWidget::Group, std::move(groupId), engine, parent)
{
    createChatArea(true);
    m_container = new QWidget(this);
    m_splitter->setParent(m_container);

    // The bars go above the view in the message area.
    setUpMembers();
    m_messageArea->setParent(m_splitter);
    m_messageAreaLayout->addWidget(m_view);
    m_view->setMinimumWidth(370);
    connect(m_view, &StyleTextBrowser::sgnResend, this, &GroupChatDialog::onResend);
    connect(m_view, &StyleTextBrowser::headDoubleClick, this, &GroupChatDialog::onHeadDoubleClick);
    connect(m_view, &StyleTextBrowser::sgnAtFlag, this, &GroupChatDialog::addAtWidget);
    connect(m_view, &StyleTextBrowser::sgnAddToMyCollection, this, &GroupChatDialog::addCollectionMsg);

    m_header = buildHeader(m_container);
    AudioRecordWidget *recorder = m_composer->recordBar();
    recorder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    finishInputArea(buildToolbar());
    finishSplitter(m_messageArea, m_header->height());
    m_splitter->setMinimumWidth(370);

    buildMemberPanel();

    auto *containerLayout = new QVBoxLayout(m_container);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->setSpacing(0);
    containerLayout->addWidget(m_header);
    containerLayout->addWidget(m_splitter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_container);

    tailorToGroup();
    connect(m_addUsersButton, &QToolButton::released, this, &GroupChatDialog::onInviteUsers);
    connect(m_quitButton, &QToolButton::released, this, &GroupChatDialog::onQuitGroup);
    connect(m_leaveButton, &QPushButton::released, this, &GroupChatDialog::onQuitGroup);

    // Without a socket the page still opens and shows what the store holds.
    if (CommonSocket *socket = chatEngine()->socket()) {
        socket->addGroupListUserPacket(m_chatId);
        socket->addGroupGetNoticePacket(m_chatId);
    }
    loadLog();
    // Put off to the event loop, so that it runs after the constructor has returned. With m_view
    // as the context object the call is dropped if the view is deleted first.
    QTimer::singleShot(0, m_view, &StyleTextBrowser::scrollToBottom);
    // These filters go on last, when the overlay and the button that eventFilter() works with
    // exist. The splitter's size and the Send button's place decide the geometry of the member
    // overlay.
    m_splitter->installEventFilter(this);
    m_sendButton->installEventFilter(this);
    // The view narrows and widens with its scroll bar too, under the panel.
    m_view->viewport()->installEventFilter(this);
}

GroupChatDialog::~GroupChatDialog() = default;

QFrame *GroupChatDialog::buildHeader(QWidget *parent)
{
    auto *header = new QFrame(parent);
    // The leading dot limits the rule to objects of the class QFrame itself. Without it the border
    // line and minimum height would also reach subclasses inside the header, labels among them.
    header->setStyleSheet(QStringLiteral(
        ".QFrame{border:none;background:#FFFFFF;min-height:40px;border-bottom:1px solid #e6e6e6}"));
    // A group's name is anybody's text: shown as it is, and a long one ends
    // in "…" at the label's edge rather than widening the page.
    m_titleLabel = new ElidingLabel(header);
    m_membersButton =
        makeHeaderButton(header, tr("Show group members"), QStringLiteral(":/images/Chat/qunzu.svg"));
    m_addUsersButton = makeHeaderButton(header, tr("Add Users"), QStringLiteral(":/images/Chat/AddUser.svg"));
    m_quitButton = makeHeaderButton(header, tr("Quit"), QStringLiteral(":/images/Chat/ExitTalk.svg"));
    QToolButton *sendFile = makeSendFileButton(header);
    m_shareButton = makeHeaderButton(header, tr("Group Sharing"), QStringLiteral(":/images/Chat/share.svg"));
    connect(m_membersButton, &QToolButton::released, this, &GroupChatDialog::onViewShow);
    connect(m_shareButton, &QToolButton::released, this, &GroupChatDialog::onShareFile);

    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(6, 4, 24, 4);
    layout->addWidget(m_titleLabel);
    layout->addStretch();
    layout->addSpacing(20);
    // The casts give the list one element type; the compiler can't deduce a common one from the
    // different pointer types.
    for (QWidget *button : {static_cast<QWidget *>(m_membersButton), static_cast<QWidget *>(m_addUsersButton),
                            static_cast<QWidget *>(m_quitButton), static_cast<QWidget *>(sendFile),
                            static_cast<QWidget *>(m_shareButton)})
        layout->addWidget(button);
    return header;
}

QWidget *GroupChatDialog::buildToolbar()
{
    QWidget *row = new QWidget(inputArea());
    m_fontButton = makeToolButton(row, tr("Select font"), QStringLiteral("font"), true);
    BaseToolButton *emoticon = makeToolButton(row, tr("Select expression"), QStringLiteral("expression"), true);
    BaseToolButton *grab = makeToolButton(row, tr("Grab screen"), QStringLiteral("grab"), false);
    BaseToolButton *arrow = makeGrabArrow(row);
    m_voiceButton = makeToolButton(row, tr("Voice Message"), QStringLiteral("voice"), true);
    // Its images carry names of their own.
    m_msgSettingButton = makeToolButton(row, tr("Message setting"), QString(), false);
    m_msgSettingButton->setIcon(SharedIcon::of(QStringLiteral(":/images/Chat/group_msg_set.svg"),
                                               QStringLiteral(":/images/Chat/group_msg_set_hower.svg"),
                                               QStringLiteral(":/images/Chat/group_msg_set_press.svg")));
    m_quickReplyButton = makeToolButton(row, tr("Quick reply"), QStringLiteral("QuickReply"), false);
    BaseToolButton *log = makeToolButton(row, tr("Chat log"), QStringLiteral("record"), false);
    m_stickyButton = makeToolButton(row, tr("Sticky on top"), QStringLiteral("zhiding"), true);

    connect(m_fontButton, &QToolButton::pressed, this, &BaseChatWidget::onFontPressed);
    connect(m_composer->fontBar(), &FontColorDialog::operated, this, &BaseChatWidget::fontColorDialogOperated);
    connect(emoticon, &QToolButton::pressed, this, &BaseChatWidget::onExpressionPressed);
    connect(grab, &QToolButton::pressed, this, &BaseChatWidget::onGrabScreenPressed);
    connect(m_voiceButton, &QToolButton::clicked, this, &BaseChatWidget::onVoiceMessage);
    connect(m_msgSettingButton, &QToolButton::pressed, this, &GroupChatDialog::onmsgSettingBtnPressed);
    connect(m_quickReplyButton, &QToolButton::pressed, this, &BaseChatWidget::onQuickReplyBtnPressed);
    connect(log, &QToolButton::pressed, this, &GroupChatDialog::onChatlogPressed);

    auto *layout = new QHBoxLayout(row);
    layout->setSpacing(3);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->addWidget(m_fontButton);
    layout->addSpacing(5);
    layout->addWidget(emoticon);
    layout->addSpacing(5);
    layout->addWidget(grab);
    layout->addWidget(arrow);
    for (QWidget *button : {static_cast<QWidget *>(m_voiceButton), static_cast<QWidget *>(m_msgSettingButton),
                            static_cast<QWidget *>(m_quickReplyButton), static_cast<QWidget *>(log),
                            static_cast<QWidget *>(m_stickyButton)}) {
        layout->addSpacing(5);
        layout->addWidget(button);
    }
    layout->addStretch();
    return row;
}

void GroupChatDialog::buildMemberPanel()
{
    // At least 11, which also covers fonts sized in pixels, for which pointSize() returns -1.
    const int s = qMax(QApplication::font().pointSize(), 11);
    // The ratio is cut to a whole number: 1.5 gives 1. With s at 11 the caption is then 10 pixels
    // and the name 12; a ratio of 2 makes them 9 and 13.
    const int d = int(screen() ? screen()->devicePixelRatio() : 1.0);

    // A child of the page in no layout, so it can lie over the messages; placeMemberOverlay()
    // gives it its geometry. The filter reports clicks on it and changes of its size or
    // visibility.
    m_memberOverlay = new QWidget(this);
    m_memberOverlay->installEventFilter(this);
    m_memberOverlay->hide();
    m_memberColumn = new ChatLeftFrame(m_memberOverlay);
    m_memberColumn->setFixedWidth(180);
    m_memberColumn->setStyleSheet(QStringLiteral("QFrame{background:#fbfbfb}"));
    auto *panelLayout = new QHBoxLayout(m_memberOverlay);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    // Pushes the line and the column to the right edge. What remains on the left is empty overlay,
    // where a click closes the panel.
    panelLayout->addStretch();
    panelLayout->addWidget(line(m_memberOverlay, QFrame::VLine));
    panelLayout->addWidget(m_memberColumn);

    // The group name and its editor.
    m_nameSection = new QWidget(m_memberColumn);
    m_nameSection->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *nameLabel = new QLabel(tr("Group Name"), m_nameSection);
    nameLabel->setStyleSheet(QStringLiteral("font-size:%1px;color:#999999").arg(s - d));
    m_nameEdit = new QLineEdit(m_nameSection);
    m_nameEdit->setReadOnly(true);
    m_nameEdit->setAccessibleName(tr("Group Name"));
    // Read-only it is a label: Tab passes it by until the pencil opens it.
    m_nameEdit->setFocusPolicy(Qt::ClickFocus);
    m_nameEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_nameEdit->setStyleSheet(
        QStringLiteral("QLineEdit{border: none;color: rgb(86, 86, 86);background:#fbfbfb;font-size:%1px;}").arg(s + d));
    m_editNameButton = iconButton(m_nameSection, QStringLiteral(":/images/Work/modify_btn_normal.svg"));
    m_acceptNameButton = iconButton(m_nameSection, QStringLiteral(":/images/SystemSettings/btn_ok.png"));
    m_cancelNameButton = iconButton(m_nameSection, QStringLiteral(":/images/SystemSettings/btn_no.png"));
    m_editNameButton->setToolTip(tr("Edit name"));
    m_acceptNameButton->setToolTip(tr("Save name"));
    m_cancelNameButton->setToolTip(tr("Cancel"));
    m_editNameButton->setAccessibleName(tr("Edit name"));
    m_acceptNameButton->setAccessibleName(tr("Save name"));
    m_cancelNameButton->setAccessibleName(tr("Cancel"));
    // Either the pencil or the pair of save and cancel is on show; the three onEditGroupName slots
    // swap them.
    m_acceptNameButton->hide();
    m_cancelNameButton->hide();
    connect(m_editNameButton, &QToolButton::clicked, this, &GroupChatDialog::onEditGroupName);
    connect(m_acceptNameButton, &QToolButton::clicked, this, &GroupChatDialog::onEditGroupNameAccept);
    connect(m_cancelNameButton, &QToolButton::clicked, this, &GroupChatDialog::onEditGroupNameCancel);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(0);
    nameRow->addWidget(m_nameEdit);
    nameRow->addSpacing(4);
    nameRow->addWidget(m_editNameButton);
    nameRow->addWidget(m_acceptNameButton);
    nameRow->addWidget(m_cancelNameButton);
    auto *nameLayout = new QVBoxLayout(m_nameSection);
    nameLayout->setContentsMargins(8, 8, 8, 8);
    nameLayout->setSpacing(6);
    nameLayout->addWidget(nameLabel);
    nameLayout->addLayout(nameRow);
    nameLayout->addWidget(line(m_nameSection, QFrame::HLine));

    // The member panel brings the invitation button, the search and the list.
    new autoHiddenScrollBar(m_memberPanel->view());
    m_memberPanel->setParent(m_memberColumn);
    // setParent() hides a widget, so it has to be shown again explicitly.
    m_memberPanel->show();

    // Leaving the group.
    m_leaveSection = new QWidget(m_memberColumn);
    m_leaveButton = new QPushButton(tr("Delete and exit"), m_leaveSection);
    m_leaveButton->setStyleSheet(QStringLiteral(
        "QPushButton{border:none;background:#fbfbfb;border-radius:5px;min-height:18px;color:#f45454;padding:4 3px}"
        "QPushButton:hover{background:#91DCE9}QPushButton:pressed{background:#00A6E3}"));
    auto *leaveLayout = new QVBoxLayout(m_leaveSection);
    leaveLayout->setSpacing(4);
    leaveLayout->setContentsMargins(0, 8, 0, 4);
    leaveLayout->addWidget(line(m_leaveSection, QFrame::HLine));
    leaveLayout->addWidget(m_leaveButton, 0, Qt::AlignHCenter);

    auto *column = new QVBoxLayout(m_memberColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_nameSection);
    // The stretch factor gives the member list the spare height, while name and leave section stay
    // at the top and bottom.
    column->addWidget(m_memberPanel, 1);
    column->addWidget(m_leaveSection);
}

void GroupChatDialog::tailorToGroup()
{
    GroupData *group = context().group(m_chatId);
    // The directory may not know the group yet. The page then counts as a discussion and
    // m_tailored is not set here; nothing below may run, since it reads the record.
    if (!group) {
        // Until the record comes (followGroupRecord).
        m_groupKind = KindDiscussion;
        return;
    }
    m_tailored = true;
    m_nameEdit->setText(group->name());
    m_owner = m_memberPanel->isOwner();
    // Ownership sets the default and the switch below may overrule it. The owner of a team gets
    // both buttons shown here and hidden again there, while in a discussion the add button appears
    // for members who don't own it.
    m_addUsersButton->setVisible(m_owner);
    m_editNameButton->setVisible(m_owner);

    m_groupKind = group->kind();
    const bool sharingOff = chatEngine()->loginValues()->hasFeature(LoginValues::NoGroupSharing);
    // Discussions have no name section, sharing or sticky button; teams offer no way to add users
    // or to leave. Other kinds keep the defaults from above and differ by owner and by the login's
    // sharing feature.
    switch (m_groupKind) {
    case KindDiscussion:
        m_stickyButton->hide();
        m_addUsersButton->setToolTip(tr("Add to Talk"));
        m_addUsersButton->show();
        m_shareButton->hide();
        m_nameSection->hide();
        m_membersButton->setToolTip(tr("Show talk members"));
        break;
    case KindTeam:
        m_stickyButton->setVisible(m_owner);
        m_addUsersButton->hide();
        m_quitButton->hide();
        m_editNameButton->hide();
        m_leaveSection->hide();
        m_shareButton->setVisible(!sharingOff);
        break;
    default:
        m_stickyButton->setVisible(m_owner);
        m_shareButton->setVisible(!sharingOff);
        break;
    }

    m_title = group->name();
    m_titleLabel->setText(group->name());
    connect(group, &GroupData::sgnDeleteFlag, this, &GroupChatDialog::onDeleteFlag);
    connect(group, &GroupData::dataChanged, this, &GroupChatDialog::followGroupRecord);
    // The signal reports later changes; a group already marked as deleted when the page opens has
    // to be applied by hand.
    onDeleteFlag(group->deleteFlag());
}

void GroupChatDialog::setInputFocus()
{
    m_composer->input()->setFocus(Qt::OtherFocusReason);
}

// Empty as long as the directory has no record of the group.
QString GroupChatDialog::groupName() const
{
    const GroupData *group = context().group(m_chatId);
    return group ? group->name() : QString();
}

// --- display -------------------------------------------------------------------

void GroupChatDialog::displaySendMessage(int platform, const QDateTime &time, const QString &msgId,
                                         const QString &body, ChatManager::msg_state state, bool alreadyRead,
                                         bool appCard)
{
    // Null for cursor and previous time: those two serve showOlderRow(), which passes them through
    // for rows from further back.
    showMessage(pageMessage(msgId, ownUserId(), time, body, state, displayFlags(alreadyRead, true, platform == 1, appCard)),
                ownName(), nullptr, nullptr);
}

void GroupChatDialog::displayReceivedMessage(const QDateTime &time, const QString &senderId, const QString &msgId,
                                             const QString &body, ChatManager::msg_state state, bool alreadyRead,
                                             bool appCard)
{
    // Stays empty for a message without a sender, so that no lookup is made and no placeholder
    // name appears.
    QString name;
    if (!senderId.isEmpty()) {
        // A sender the directory has not loaded is looked up, or asked of the
        // server; its bubble shows the name once the profile is in. The member
        // list's names take over in the view once they are known.
        PersonData *person = directory().getPersonData(senderId);
        if (person) {
            // This runs for each message of a sender, so Qt::UniqueConnection keeps one connection
            // per person instead of one per bubble. The repaint is what brings in a name that
            // arrives later.
            connect(person, &PersonData::dataChanged, m_view->viewport(), qOverload<>(&QWidget::update),
                    Qt::UniqueConnection);
        }
        // The directory's name comes first, then the one from the name map. A profile still on its
        // way has an empty name, which counts as none.
        name = person && !person->name().isEmpty() ? person->name() : nameMap().value(senderId);
        if (name.isEmpty())
            name = tr("Unknow");
    }
    showMessage(pageMessage(msgId, senderId, time, body, state, displayFlags(alreadyRead, false, false, appCard)),
                name, nullptr, nullptr);
}

// Tips are entries without message id or sender, shown as already read. They are gathered first
// and shown in one call. If there is one tip more than MaxShownMessages, the loop starts at index
// 1 and the first is left out; a shorter list starts at 0.
void GroupChatDialog::displayTips(const QDateTime &time, const QStringList &tips)
{
    QList<PageMessage> shown;
    // The page keeps only its newest entries; the others stay in the history.
    for (int i = qMax(0, tips.size() - MaxShownMessages); i < tips.size(); ++i)
        shown.append(pageMessage(QString(), QString(), time, tips.at(i), ChatManager::Unread,
                                 displayFlags(true, false, false, false)));
    showMessages(shown);
}

void GroupChatDialog::commitSendedMessage(const QString &msgId, const QDateTime &time)
{
    markMessageSent(msgId, time, ChatManager::ReadElsewhere);
}

void GroupChatDialog::setMsgWithdraw(const QString &msgId, const QString &text)
{
    markMessageWithdrawn(msgId, text);
    // A bar may still point at the withdrawn message, so it goes too. The loop ends right after
    // dropBar() and doesn't step on through m_bars, which that call may have changed.
    for (ChatAtWidget *bar : qAsConst(m_bars)) {
        if (bar->msgId() == msgId) {
            dropBar(bar);
            break;
        }
    }
}

// The name stands in three places that have to agree. The label's text matters beyond display:
// cancelling an edit restores the editor from it, and the group share opens under it.
void GroupChatDialog::setTitle(const QString &name)
{
    m_title = name;
    m_titleLabel->setText(name);
    m_nameEdit->setText(name);
}

// --- history -------------------------------------------------------------------

void GroupChatDialog::loadLog()
{
    const QList<MessageRecord> rows = readHistory(History::Newest);
    // lastTime() hands out a reference, so this sets the view's own time, and it must happen
    // before the first row is shown.
    view()->lastTime() = timeAbove();
    for (const MessageRecord &row : rows) {
        const QDateTime time = StoredTime::parse(row.sendTime);
        const auto state = ChatManager::msg_state(row.state);
        const bool appCard = row.type == MessageType::AppCard;
        // A stored row counts as read in every state but Unread, so failed and withdrawn ones do
        // as well.
        if (row.own)
            displaySendMessage(row.platform, time, row.msgId, row.content, state, state != ChatManager::Unread,
                               appCard);
        else
            displayReceivedMessage(time, row.senderId, row.msgId, row.content, state, state != ChatManager::Unread,
                                   appCard);
    }
}

// Does nothing once m_moreHistory says that the store has no older rows, which spares a read on
// further scrolling. showOlder() hands the rows back to showOlderRow() with the place to insert
// them.
void GroupChatDialog::loadMore()
{
    if (!m_moreHistory)
        return;
    showOlder(readHistory(History::Older), [this](const MessageRecord &row, QTextCursor *cursor, QDateTime *previous) {
        showOlderRow(row, cursor, previous);
    });
}

// Reads with the bar's time as the limit instead of a page's worth, so a jump to a distant message
// has it loaded. The bar is read at once and must not be null.
void GroupChatDialog::loadHistoryDownTo(const ChatAtWidget *bar)
{
    // Everything from the bar's message up to the oldest shown one, so that
    // paging on later goes on below it.
    showOlder(readHistory(History::Older, bar->time()),
              [this](const MessageRecord &row, QTextCursor *cursor, QDateTime *previous) {
                  showOlderRow(row, cursor, previous);
              });
}

// The name comes from the stored row, not from the directory as in displayReceivedMessage(), so
// paging back through many senders asks the server for no profiles. cursor and previous are passed
// on to showMessage().
void GroupChatDialog::showOlderRow(const MessageRecord &row, QTextCursor *cursor, QDateTime *previous)
{
    // Older rows show as read and never with the other-device bit.
    const int flags = displayFlags(true, row.own, false, row.type == MessageType::AppCard);
    showMessage(pageMessage(row.msgId, row.own ? ownUserId() : row.senderId, StoredTime::parse(row.sendTime),
                            row.content, row.state, flags),
                row.own ? ownName() : row.senderName, cursor, previous);
}

void GroupChatDialog::cleanUnread()
{
    // Only the other members' unread messages: the page's own sending,
    // failed and withdrawn rows keep their state.
    MessageStore &store = chatEngine()->store();
    // The list has to be read before markGroupReadHere(): afterwards the rows no longer count as
    // unread and there would be nothing to acknowledge.
    const QList<MessageStore::UnreadRow> unread = store.groupMessages().unreadInGroup(m_chatId);
    if (unread.isEmpty())
        return;
    CommonSocket *socket = chatEngine()->socket();
    for (const MessageStore::UnreadRow &row : unread) {
        // Tip lines of group events have no message to acknowledge.
        if (socket && !row.msgId.isEmpty())
            socket->addSetGroupMsgReadedPacket(m_chatId, row.msgId, row.senderId, row.subject);
    }
    // Outside the socket check, so the rows are marked in the store even when nothing could be
    // sent.
    store.groupMessages().markGroupReadHere(m_chatId);
}

// --- frame ---------------------------------------------------------------------

bool GroupChatDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Both events change the area the overlay may take: the splitter gives its width, the Send
    // button its lower end. The Send button moves when the input area changes height, even if the
    // splitter keeps its size.
    if ((watched == m_splitter && event->type() == QEvent::Resize)
        || (watched == m_sendButton && event->type() == QEvent::Move)) {
        placeMemberOverlay();
    } else if (watched == m_memberOverlay && event->type() == QEvent::MouseButtonPress) {
        replayClickUnderPanel(static_cast<QMouseEvent *>(event));
        return BaseChatWidget::eventFilter(watched, event);
    } else if (watched == m_memberOverlay
               && (event->type() == QEvent::Show || event->type() == QEvent::Hide || event->type() == QEvent::Resize
                   || event->type() == QEvent::Move)) {
        // placeMemberOverlay() ends up here too: setting the geometry of a visible overlay raises
        // Resize or Move on it, so the covered width follows without a call of its own.
        coverMessages();
    } else if (m_view && watched == m_view->viewport() && event->type() == QEvent::Resize) {
        coverMessages();
    } else {
        pageOnWheel(watched, event);
    }
    // The event is not swallowed after the page's own work; the base class decides what happens to
    // it.
    return BaseChatWidget::eventFilter(watched, event);
}

// Closes the panel and gives the click to the widget beneath, so that one click does both. Focus
// is settled first, then press and release are sent.
void GroupChatDialog::replayClickUnderPanel(QMouseEvent *event)
{
    // Has to come before childAt(), which skips hidden widgets: while shown, the overlay would be
    // found as the target itself.
    m_memberOverlay->hide();
    const QPoint global = event->globalPos();
    const QPoint atPage = mapFromGlobal(global);
    QWidget *target = childAt(atPage);
    if (!target)
        target = m_splitter;
    // Mouse events carry the position in the receiver's coordinates. A click at (30, 70) of the
    // page on a widget whose corner is at (20, 50) becomes (10, 20).
    const QPoint local = target->mapFrom(this, atPage);
    // A click made here is no click of the window system's, which alone
    // moves the focus: it goes where the real one would have put it, so the
    // line typed next reaches the box clicked into.
    for (QWidget *widget = target; widget && widget != this; widget = widget->parentWidget()) {
        // A widget may leave its focus to another; then the policy of that other one counts.
        QWidget *taker = widget->focusProxy() ? widget->focusProxy() : widget;
        // The policy is a set of bits, so the click bit is masked out. Qt::StrongFocus, 11, holds
        // Qt::ClickFocus, 2, and passes; Qt::TabFocus, 1, gives 0 and the search goes on with the
        // parent.
        if (widget->isEnabled() && (taker->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
            widget->setFocus(Qt::MouseFocusReason);
            break;
        }
        // Stops the climb where focus already is, so that no parent takes it away, and at a
        // window's edge.
        if (taker->hasFocus() || widget->isWindow())
            break;
    }
    QMouseEvent press(QEvent::MouseButtonPress, local, global, event->button(), event->buttons(), event->modifiers());
    // sendEvent() delivers before it returns and takes no ownership, which is why the events can
    // live on the stack.
    QApplication::sendEvent(target, &press);
    // The release reports no button as held, as a real one does; its position is that of the
    // press, so the target sees a click and no drag.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, event->button(), Qt::NoButton, event->modifiers());
    QApplication::sendEvent(target, &release);
}

void GroupChatDialog::onViewShow()
{
    // isHidden() asks for the overlay's own state. isVisible() would also be false when merely the
    // page is out of sight, and the toggle would then go the wrong way.
    if (m_memberOverlay->isHidden()) {
        // Placed before it is shown, so that it does not appear at an old position first.
        placeMemberOverlay();
        m_memberOverlay->show();
        m_memberOverlay->raise();
    } else {
        m_memberOverlay->hide();
    }
}

void GroupChatDialog::placeMemberOverlay()
{
    // Over the splitter down to the Send row, which stays in reach with the
    // input box beside the member column.
    const QPoint topLeft = m_splitter->mapTo(this, QPoint(0, 0));
    // The button lies deeper in the widget tree, so its top is mapped to the page, the overlay's
    // parent, before the two heights are compared.
    const int sendTop = m_sendButton->mapTo(this, QPoint(0, 0)).y() - SendRowGap;
    // With the splitter's top at 41 and sendTop at 480 the overlay is 439 high. The bounds keep it
    // from turning negative or reaching past the splitter while a layout is unfinished.
    const int height = qBound(0, sendTop - topLeft.y(), m_splitter->height());
    m_memberOverlay->setGeometry(QRect(topLeft, QSize(m_splitter->width(), height)));
}

// Tells the view how many pixels at its right lie under the panel. With the overlay hidden the
// value is 0, which gives the view its full width back.
void GroupChatDialog::coverMessages()
{
    if (!m_view)
        return;
    int covered = 0;
    if (m_memberOverlay->isVisible()) {
        // The column and the line beside it stand at the overlay's right.
        const int panelLeft = m_memberOverlay->geometry().right() + 1 - m_memberColumn->width() - PanelLineWidth;
        QWidget *viewport = m_view->viewport();
        const int viewportRight = viewport->mapTo(this, QPoint(viewport->width(), 0)).x();
        // Both edges are in page coordinates. An overlay from 0 to 900 with a column of 180 and a
        // line of 1 has the panel start at 719; a viewport ending at 890 is covered by 171. One
        // that ends before the panel gives 0 instead of a negative width.
        covered = qMax(0, viewportRight - panelLeft);
    }
    m_view->setCoveredRight(covered);
}

void GroupChatDialog::onViewHide()
{
    // The hide event runs through eventFilter() to coverMessages(), so the view needs no call
    // here.
    m_memberOverlay->hide();
}

void GroupChatDialog::onEditGroupName()
{
    m_nameEdit->setReadOnly(false);
    // While it can be edited the field takes part in the Tab order; save and cancel set it back to
    // Qt::ClickFocus.
    m_nameEdit->setFocusPolicy(Qt::StrongFocus);
    m_nameEdit->setFocus(Qt::OtherFocusReason);
    m_nameEdit->selectAll();
    m_editNameButton->hide();
    m_acceptNameButton->show();
    m_cancelNameButton->show();
}

void GroupChatDialog::onEditGroupNameCancel()
{
    m_nameEdit->setReadOnly(true);
    m_nameEdit->setFocusPolicy(Qt::ClickFocus);
    // Taken from the title label and not from the record, so it works before the record has come
    // and drops whatever was typed.
    m_nameEdit->setText(m_titleLabel->text());
    m_editNameButton->show();
    m_editNameButton->setToolTip(tr("Edit name"));
    m_acceptNameButton->setToolTip(tr("Save name"));
    m_cancelNameButton->setToolTip(tr("Cancel"));
    m_acceptNameButton->hide();
    m_cancelNameButton->hide();
}

// Three outcomes: an unchanged name sends nothing, a blank one puts the record's name back, and a
// new one is sent and shown in the title at once, without waiting for the reply. In each case the
// field returns to being a label.
void GroupChatDialog::onEditGroupNameAccept()
{
    const QString name = m_nameEdit->text();
    if (GroupData *group = context().group(m_chatId)) {
        if (name != group->name()) {
            // simplified() serves the test alone: three spaces become an empty text and are
            // refused, while a name with spaces around it is sent as typed.
            if (!name.simplified().isEmpty()) {
                if (CommonSocket *socket = chatEngine()->socket())
                    socket->addGroupModifyPacket(m_chatId, name);
                m_titleLabel->setText(name);
            } else {
                m_nameEdit->setText(group->name());
                m_titleLabel->setText(group->name());
            }
        }
    }
    m_nameEdit->setReadOnly(true);
    m_nameEdit->setFocusPolicy(Qt::ClickFocus);
    m_editNameButton->show();
    m_editNameButton->setToolTip(tr("Edit name"));
    m_acceptNameButton->setToolTip(tr("Save name"));
    m_cancelNameButton->setToolTip(tr("Cancel"));
    m_acceptNameButton->hide();
    m_cancelNameButton->hide();
}

// Works both ways: a cleared flag makes input and header usable again. It is called by the
// record's signal and once by tailorToGroup().
void GroupChatDialog::onDeleteFlag(bool deleted)
{
    m_composer->input()->setEnabled(!deleted);
    inputArea()->setEnabled(!deleted);
    m_header->setEnabled(!deleted);
}

void GroupChatDialog::onHeadDoubleClick(QString userId)
{
    // Switches the engine to the one-to-one chat with the sender whose head was clicked.
    chatEngine()->setCurrentChat(BaseNode::Person, userId);
}

void GroupChatDialog::onShareFile()
{
    // The title comes from the label, so a name just accepted in the editor is used even if the
    // record still has the former one. The role is reduced to a yes or no: 0 and below give false.
    GroupFileView::openGroupShare(GroupFileServices::of(directory()), ownRole() > 0, m_chatId, m_titleLabel->text());
}
