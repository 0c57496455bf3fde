// The group page's members, roles and bars: what the chat engine tells an
// open page about the group's people, handed on to the member panel, and the
// mention and pinned bars above the messages.
#include "groupchatdialog.h"

#include "Chat/Engine/chatcontext.h"

#include "Chat/Engine/chatmanager.h"
#include "Chat/chatatwidget.h"
#include "Chat/chatcomposer.h"
#include "Data/Store/messagestore.h"
#include "Chat/grouplistmodel.h"
#include "Chat/grouplistnode.h"
#include "Chat/groupmemberpanel.h"
#include "Data/basemodel.h"
#include "Data/datamanager.h"
#include "Data/depnode.h"
#include "Data/groupdata.h"
#include "Data/Store/storedtime.h"
#include "Group/Engine/groupmanager.h"
#include "Network/commonsocket.h"
#include "Network/groupkind.h"
#include "Network/memberrole.h"
#include "Network/messagestate.h"
#include "Text/inputtextbrowser.h"
#include "Text/messageframeproperty.h"
#include "Text/styletextbrowser.h"
#include "Tool/basetoolbutton.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// addAtWidget and addTopWidget check this before they insert: with five bars up, the first in the
// list, the one inserted earliest, goes to make room for the sixth.
constexpr int MaxBars = 5;

} // namespace

// Wires the panel to the page by signals, so that roles learned from member lists reach the header
// buttons, the bars and the input box without the page asking for them.
void GroupChatDialog::setUpMembers()
{
    // The record can be absent when the page opens. The panel then starts as a discussion with an
    // empty owner id, and followGroupRecord hands it the real values later.
    const GroupData *group = context().group(chatId());
    m_memberPanel = new GroupMemberPanel(chatId(), group ? group->kind() : GroupKind::Discussion,
                                         group ? group->ownerId() : QString(), *chatEngine(), this);
    // A child widget would otherwise appear together with the page when that is first shown.
    m_memberPanel->hide();
    connect(m_memberPanel, &GroupMemberPanel::addUsersAllowed, this, &GroupChatDialog::followAddUsers);
    connect(m_memberPanel, &GroupMemberPanel::ownerMoved, this, &GroupChatDialog::followOwner);
    // A pin stays hidden until its sender's role is known.
    connect(m_memberPanel, &GroupMemberPanel::membersListed, this, [this] {
        if (m_view)
            m_view->viewport()->update();
        loadTopMsg();
    });
    // The server's group list comes as one reset of the group model, a
    // group joined or created later as an inserted row.
    GroupManager *groupList = directory().groupManager();
    if (groupList && groupList->model()) {
        QAbstractItemModel *groups = groupList->model();
        // A reset is followed even on a page already tailored, since it may bring the owner id
        // that the stored record lacked. Inserted rows, which may belong to other groups, matter
        // only while the page still waits for its own record.
        connect(groups, &QAbstractItemModel::modelReset, this, &GroupChatDialog::followGroupRecord);
        connect(groups, &QAbstractItemModel::rowsInserted, this, [this] {
            if (!m_tailored)
                followGroupRecord();
        });
    }
    // The view is given the address of the panel's map, so the panel has to live as long as the
    // view reads names through it.
    if (m_view)
        m_view->setNameMap(&m_memberPanel->nameMap());
    if (InPutTextBrowser *input = m_composer ? m_composer->input() : nullptr) {
        input->setCompleter(m_memberPanel->completer());
        connect(m_memberPanel, &GroupMemberPanel::mentionRequested, input, &InPutTextBrowser::insertAt);
    }

    m_messageArea = new QFrame(this);
    // Bars take the first places of this layout; insertBar counts on the layout index of a bar
    // being the same as its index in m_bars.
    m_messageAreaLayout = new QVBoxLayout(m_messageArea);
    m_messageAreaLayout->setContentsMargins(0, 0, 0, 0);
    m_messageAreaLayout->setSpacing(0);
}

void GroupChatDialog::followAddUsers(bool allowed)
{
    if (m_addUsersButton)
        m_addUsersButton->setVisible(allowed);
}

// Runs when the panel reports an ownership change. The sticky button is touched only if the user
// gained, kept or lost ownership, and never in a discussion; name editing is for KindGroup alone.
void GroupChatDialog::followOwner(bool wasOwner, bool isOwner)
{
    m_owner = isOwner;
    if ((wasOwner || isOwner) && m_groupKind != KindDiscussion)
        m_stickyButton->setVisible(isOwner);
    if (m_groupKind != KindGroup)
        return;
    if (isOwner) {
        // While a name is being edited its OK and cancel buttons stand there.
        if (m_nameEdit->isReadOnly())
            m_editNameButton->show();
        return;
    }
    // An edit still open when ownership is lost is cancelled first. Hiding the edit button comes
    // last, so it ends up hidden whatever the cancelling does to it.
    if (!m_nameEdit->isReadOnly())
        onEditGroupNameCancel();
    m_editNameButton->hide();
}

// May run many times: from the group model's signals and before each member list. Without a record
// it leaves everything as it is, so an early call does no harm.
void GroupChatDialog::followGroupRecord()
{
    // A page opened at start-up took the stored record, which names no owner;
    // the server's group list fills it in later, before or after the members.
    const GroupData *group = context().group(chatId());
    if (!group)
        return;
    // Once tailored, the page keeps its kind and layout; only the owner can still be news.
    if (m_tailored) {
        m_memberPanel->learnOwner(group->ownerId());
        return;
    }
    // A page opened before the record took the group for a discussion.
    const bool kindChanged = group->kind() != m_memberPanel->groupKind();
    m_memberPanel->learnKind(group->kind());
    m_memberPanel->learnOwner(group->ownerId());
    tailorToGroup();
    // The roles of the list shown were read for a discussion: ask again.
    CommonSocket *socket = chatEngine()->socket();
    // Only a list already shown needs asking for again. If none has come yet, the first one will
    // be read with the right kind anyway.
    if (kindChanged && socket && m_membersListed)
        socket->addGroupListUserPacket(chatId());
}

void GroupChatDialog::populateModel(const QString &memberListXml)
{
    QList<ListedMember> members;
    MemberList::read(memberListXml, &members);
    populateModel(members);
}

void GroupChatDialog::populateModel(const QList<ListedMember> &members)
{
    // The kind and owner must be in place before populate reads roles from the list.
    // m_membersListed is set after this call, so a first list that finds the record newly arrived
    // does not trigger a second request.
    followGroupRecord();
    m_membersListed = true;
    m_memberPanel->populate(members);
}

void GroupChatDialog::addGroupItems(const QStringList &entries)
{
    m_memberPanel->addMembers(entries);
}

void GroupChatDialog::removePerson(const QStringList &userIds)
{
    m_memberPanel->removeMembers(userIds);
}

bool GroupChatDialog::containsPerson(const QString &userId) const
{
    return m_memberPanel->containsPerson(userId);
}

void GroupChatDialog::setAdmin(const QString &userId, int flag)
{
    m_memberPanel->setAdmin(userId, flag);
}

void GroupChatDialog::updateOwner(const QString &userId)
{
    m_memberPanel->updateOwner(userId);
}

void GroupChatDialog::updateUserNameMap(const QString &userId, const QString &name)
{
    m_memberPanel->rename(userId, name);
    // Messages already drawn still show the old name until the viewport repaints.
    if (m_view)
        m_view->viewport()->update();
}

void GroupChatDialog::displayCardModify()
{
    PageMessage tip;
    // The call brings no time of its own, so the tip carries the local clock's.
    tip.time = QDateTime::currentDateTime();
    tip.tip = tr("Modify group card success");
    tip.body = tip.tip;
    appendTip(tip, StyleTextBrowser::TipInfo);
}

void GroupChatDialog::getRoleType(int &selectedRole, int &ownRole) const
{
    m_memberPanel->getRoleType(selectedRole, ownRole);
}

void GroupChatDialog::addInviteGroupItems()
{
    m_memberPanel->addInviteGroupItems();
}

void GroupChatDialog::onInviteUsers()
{
    m_memberPanel->onInviteUsers();
}

void GroupChatDialog::onQuitGroup()
{
    m_memberPanel->onQuitGroup();
}

// Built anew from the list model at each call, so the caller's copy does not follow later changes.
// Nodes that are not members are skipped.
QMap<QString, QString> GroupChatDialog::members() const
{
    QMap<QString, QString> listed;
    for (BaseNode *node : m_memberPanel->listModel()->root()->persons()) {
        if (auto *member = dynamic_cast<GroupListNode *>(node))
            listed.insert(member->id(), member->shownName());
    }
    return listed;
}

// A reference into the panel, valid only while the panel exists; copy it to keep it longer.
const QMap<QString, QString> &GroupChatDialog::nameMap() const
{
    return m_memberPanel->nameMap();
}

// The owner is not included: only nodes whose role is exactly Admin count.
QSet<QString> GroupChatDialog::admins() const
{
    QSet<QString> found;
    for (BaseNode *node : m_memberPanel->listModel()->root()->persons()) {
        auto *member = dynamic_cast<GroupListNode *>(node);
        if (member && member->role() == MemberRole::Admin)
            found.insert(member->id());
    }
    return found;
}

const QString &GroupChatDialog::ownerId() const
{
    return m_memberPanel->ownerId();
}

// Ownership is asked first and wins over the role the panel holds for the user.
int GroupChatDialog::ownRole() const
{
    return m_memberPanel->isOwner() ? int(MemberRole::Owner) : m_memberPanel->ownRole();
}

// In the order the bars stand on the page, top to bottom, with the text as given and without the
// prefix insertBar puts on the label.
QList<GroupChatDialog::TopBar> GroupChatDialog::topBars() const
{
    QList<TopBar> shown;
    for (const ChatAtWidget *bar : m_bars)
        shown.append({bar->msgId(), bar->text(), bar->time()});
    return shown;
}

// --- bars ---

void GroupChatDialog::insertBar(ChatAtWidget *bar)
{
    // The pinned message and a mention look alike but for this word.
    if (auto *label = bar->findChild<QLabel *>()) {
        label->setText((bar->isStickyTop() ? tr("[Pinned] %1") : tr("[Mentioned you] %1")).arg(bar->text()));
    }
    connect(bar, &ChatAtWidget::sgnclose, this, &GroupChatDialog::onAtWClosed);
    // A pinned bar gets no click handler, so it can be closed but does not jump to its message.
    if (!bar->isStickyTop())
        connect(bar, &ChatAtWidget::clicked, this, &GroupChatDialog::onAtWClicked);
    // The count before appending is the new bar's place: with two bars at 0 and 1 it goes in at 2,
    // below them and above whatever else the layout holds. Appending first would shift it by one.
    m_messageAreaLayout->insertWidget(m_bars.size(), bar);
    m_bars.append(bar);
}

// Takes the bar off the page only; its stored row is left to the caller.
void GroupChatDialog::dropBar(ChatAtWidget *bar)
{
    m_bars.removeOne(bar);
    m_messageAreaLayout->removeWidget(bar);
    // Leaving the layout does not hide a widget, and the deletion waits for the event loop. It has
    // to wait, because the click and close slots call this while the bar is still emitting its
    // signal.
    bar->hide();
    bar->deleteLater();
}

void GroupChatDialog::addAtWidget(const QString &msgId, const QDateTime &time, const QString &text)
{
    if (m_bars.size() >= MaxBars)
        dropBar(m_bars.first());
    insertBar(new ChatAtWidget(text, msgId, time, ChatAtWidget::Mention, m_messageArea));
}

void GroupChatDialog::addTopWidget(const QString &content, const QDateTime &time, const QString &msgId)
{
    if (m_bars.size() >= MaxBars)
        dropBar(m_bars.first());
    for (ChatAtWidget *bar : qAsConst(m_bars)) {
        if (bar->isStickyTop()) {
            dropBar(bar);
            // dropBar has just changed the list being walked, so the loop must not go on.
            break;
        }
    }
    insertBar(new ChatAtWidget(content, msgId, time, ChatAtWidget::StickyTop, m_messageArea));
}

void GroupChatDialog::loadTopMsg()
{
    MessageStore &store = chatEngine()->store();
    const QList<MessageStore::TopRow> stored = store.tops().groupTops(chatId());
    const QString ownId = ownUserId();
    for (const MessageStore::TopRow &row : stored) {
        const QString msgId = row.msgId;
        // Each member list comes with this call: a bar shown already stays single.
        bool shown = false;
        // Bars inserted earlier in this same pass are in m_bars too, so two rows with one message
        // id still give one bar.
        for (const ChatAtWidget *bar : qAsConst(m_bars))
            shown = shown || bar->msgId() == msgId;
        if (shown)
            continue;
        MessageStore::GroupOrigin message;
        // The row holds only id, type and time; text and sender come from the stored message, and
        // without that there is nothing to show.
        if (!store.groupMessages().groupOrigin(msgId, &message))
            continue;
        const int kind = row.type;
        if (kind == ChatAtWidget::StickyTop) {
            // The user's own messages are matched by the page's user id instead of the stored
            // sender.
            const QString sender = message.own ? ownId : message.senderId;
            const bool owner = sender.compare(m_memberPanel->ownerId(), Qt::CaseInsensitive) == 0;
            // A skipped pin stays stored, so a later member list that makes its sender an
            // administrator or owner brings it up. Mentions are shown whatever the sender's role.
            if (!owner && m_memberPanel->roleOf(sender) != MemberRole::Admin)
                continue;
        }
        insertBar(new ChatAtWidget(message.subject, msgId, StoredTime::parse(row.sendTime), kind, m_messageArea));
    }
}

void GroupChatDialog::onAtWClicked()
{
    auto *bar = qobject_cast<ChatAtWidget *>(sender());
    if (!bar)
        return;
    int position = m_view ? m_view->getPosByMsgid(bar->msgId()) : -1;
    // The message may be older than what is loaded. History is fetched back to the bar's time and
    // the position looked up again; if it is still not found, the bar goes and the view stays put.
    if (position < 0 && m_moreHistory && m_view) {
        loadHistoryDownTo(bar);
        position = m_view->getPosByMsgid(bar->msgId());
    }
    dropBar(bar);
    m_messageAreaLayout->update();
    // Puts the message halfway down the view: position 1000 in a viewport 400 high scrolls to 800.
    // Near the top, position 100 gives -100, which the scroll bar clamps to its minimum.
    if (position >= 0 && m_view)
        m_view->verticalScrollBar()->setValue(position - m_view->viewport()->height() / 2);
}

void GroupChatDialog::onAtWClosed()
{
    auto *bar = qobject_cast<ChatAtWidget *>(sender());
    if (!bar)
        return;
    // Without removing the stored row, loadTopMsg would show the closed bar again at the next
    // member list.
    chatEngine()->removeGroupTop(bar->msgId());
    dropBar(bar);
}
