/*
 * Shows one group's members and carries out what the user does with them. populate() empties both
 * models and starts ListedRows, whose slices come back to addListedRows(); that makes a list row
 * per member and, except for the user, a mention candidate. m_members and m_candidates index those
 * nodes by id and have to change together with the models. Requests leave through the engine's
 * socket: administrator changes show at once and are put back on refusal, while transfers and
 * removals wait for the server. m_ownerId, m_ownRole and m_kind decide who may invite.
 */
#include "groupmemberpanel.h"

#include "grouplistmodel.h"
#include "grouplistnode.h"
#include "View/groupproxymodel.h"
#include "grouproledelegate.h"
#include "groupsearchmodel.h"
#include "groupsearchnode.h"
#include "Data/memberlist.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/Engine/chatcontext.h"
#include "Chat/Engine/pageservices.h"
#include "Data/datamanager.h"
#include "Data/depnode.h"
#include "Data/groupeditanswer.h"
#include "Data/groupdata.h"
#include "Data/organizationmanager.h"
#include "Data/persondata.h"
#include "Data/personnode.h"
#include "Tool/addmemberdlg.h"
#include "Group/groupfileview.h"
#include "Group/Engine/groupmanager.h"
#include "Tool/memberentry.h"
#include "Network/commonsocket.h"
#include "Network/groupkind.h"
#include "Network/loginvalues.h"
#include "Network/memberrole.h"
#include "Tool/PersonInfoWidget/personalinfowidget.h"
#include "Tool/gettextdialog.h"
#include "Tool/qbasemessagebox.h"
#include "Tool/searchlineedit.h"
#include "Tool/sharedicon.h"

#include <QCompleter>
#include <QDateTime>
#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QVBoxLayout>

namespace {

constexpr int InviteLimit = 1000;

// Ids match whatever their case, "u7" and "U7" alike, but two empty ids do not: an unknown owner
// is never taken for an unknown user. The maps keyed by id compare exactly, so they can miss what
// this accepts.
bool sameId(const QString &a, const QString &b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

DataManager &GroupMemberPanel::directory() const
{
    return m_engine->directory();
}

QString GroupMemberPanel::personName(const QString &id) const
{
    // An empty id gives an empty name without asking the directory.
    return id.isEmpty() ? QString() : directory().getPersonData(id)->name();
}

// May give null for a person the directory does not hold, so callers test the result.
PersonData *GroupMemberPanel::registered(const QString &id) const
{
    return directory().findPersonData(id);
}

GroupData *GroupMemberPanel::groupRecord(const QString &groupId) const
{
    return m_engine->context().group(groupId);
}

QString GroupMemberPanel::siteId() const
{
    const LoginValues *login = m_engine->loginValues();
    return login ? login->siteId : QString();
}

CommonSocket *GroupMemberPanel::socket() const
{
    return m_engine->socket();
}

GroupMemberPanel::GroupMemberPanel(const QString &groupId, int groupKind, const QString &ownerId,
                                   ChatManager &engine, QWidget *parent)
    : QWidget(parent)
    , m_engine(&engine)
    , m_groupId(groupId)
    , m_kind(groupKind)
    , m_ownerId(ownerId)
{
    m_listModel = new GroupListModel(directory(), this);
    m_rows = new ListedRows(this);
    // Connected before populate() can start the rows, so that no slice is missed.
    connect(m_rows, &ListedRows::slice, this, &GroupMemberPanel::addListedRows);
    connect(m_rows, &ListedRows::finished, this, &GroupMemberPanel::membersListed);
    m_searchModel = new GroupSearchModel(directory(), this);
    m_completer = new QCompleter(this);
    m_completer->setCompletionRole(CompletionRole);

    m_listProxy = new groupProxyModel(this);
    m_listProxy->setSourceModel(m_listModel);
    m_listProxy->setSortRole(StateRole);
    m_listProxy->setSortCaseSensitivity(Qt::CaseSensitive);
    // Rows move and are filtered again as their data changes, with no further call of sort().
    m_listProxy->setDynamicSortFilter(true);
    // Only the list is filtered by what is typed in the search box. The candidates have a proxy of
    // their own, so a search leaves the mention completer complete.
    m_listProxy->setFilterRole(MemberSearchRole);
    m_listProxy->sort(0, Qt::AscendingOrder);

    m_searchProxy = new groupProxyModel(this);
    m_searchProxy->setSourceModel(m_searchModel);
    m_searchProxy->setSortRole(StateRole);
    m_searchProxy->setSortCaseSensitivity(Qt::CaseSensitive);
    m_searchProxy->setDynamicSortFilter(true);
    m_searchProxy->sort(0, Qt::AscendingOrder);
    m_completer->setModel(m_searchProxy);

    m_addUsers = new QPushButton(this);
    m_addUsers->setStyleSheet(QStringLiteral(
        "QPushButton{border:none;background:#fbfbfb;border-radius:5px;min-height:16px;padding:2 0px}"
        "QPushButton:hover{background:#91DCE9}QPushButton:pressed{background:#00A6E3}"));
    m_addUsers->setIcon(SharedIcon::of(QStringLiteral(":/images/Tool/add_groupmem_normal.svg"),
                                       QStringLiteral(":/images/Tool/add_groupmem_hover.svg"),
                                       QStringLiteral(":/images/Tool/add_groupmem_pressed.svg")));
    m_addUsers->setIconSize(QSize(20, 20));
    connect(m_addUsers, &QPushButton::released, this, &GroupMemberPanel::onInviteUsers);
    nameAddUsers();
    // The state before any roles are known: shown in a discussion, hidden for a team, and
    // otherwise for the owner alone. An administrator gets the button when addListedRows() reaches
    // the user's own row.
    m_addUsers->setVisible(m_kind == GroupKind::Discussion || (m_kind != GroupKind::Team && isOwner()));

    m_search = new SearchLineEdit(this);
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_search->setStyleSheet(QStringLiteral("QLineEdit{border:none;border-radius:1px;background-color: transparent;}"));
    m_search->setPromptText(tr("Search members"));
    connect(m_search, &QLineEdit::textChanged, this, &GroupMemberPanel::search);

    m_view = new QListView(this);
    m_view->setAccessibleName(tr("Members"));
    m_view->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setStyleSheet(QStringLiteral("QListView{background:#fbfbfb;border-bottom-right-radius:3px}"));
    m_view->setItemDelegate(new GroupRoleDelegate(m_view));
    // Every row answers the same size: without this each slice of a long
    // list lays out every row again, asking each its size.
    m_view->setUniformItemSizes(true);
    m_view->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_view->setModel(m_listProxy);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &GroupMemberPanel::oncustomContextMenuRequested);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &GroupMemberPanel::onViewItemDoubleClicked);

    // Queued: the box waits for the user outside the packet's handling.
    connect(m_engine, &ChatManager::sgnGroupRequestRefused, this, &GroupMemberPanel::showRefusal,
            Qt::QueuedConnection);

    auto *addRow = new QHBoxLayout;
    addRow->setContentsMargins(22, 0, 0, 0);
    addRow->addWidget(m_addUsers);
    addRow->addStretch();
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(21, 0, 0, 0);
    searchRow->addWidget(m_search);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(addRow);
    layout->addSpacing(2);
    layout->addLayout(searchRow);
    layout->addSpacing(2);
    layout->addWidget(m_view);
}

QString GroupMemberPanel::ownId() const
{
    return m_engine->ownUserId();
}

// False as long as either id is unknown, because sameId() rejects empty ids.
bool GroupMemberPanel::isOwner() const
{
    return sameId(m_ownerId, ownId());
}

// The argument is the answer by role, and the kind of group can overrule it: false in a discussion
// still shows the button. Callers can therefore pass the role's answer without testing the kind.
void GroupMemberPanel::announceAddUsers(bool allowed)
{
    // Roles never change who invites to a discussion (everyone) or from a
    // team's page (nobody).
    if (m_kind == GroupKind::Discussion)
        allowed = true;
    else if (m_kind == GroupKind::Team)
        allowed = false;
    m_addUsers->setVisible(allowed);
    // Sent on every call, even when the answer has not changed.
    emit addUsersAllowed(allowed);
}

void GroupMemberPanel::populate(const QString &memberListXml)
{
    QList<ListedMember> members;
    MemberList::read(memberListXml, &members);
    // A text that yields no members still empties the panel.
    populate(members);
}

void GroupMemberPanel::populate(const QList<ListedMember> &members)
{
    m_listModel->velBeginResetModel();
    // The maps point to nodes under the two roots. They are emptied first, so that no lookup finds
    // a node that clear() has dropped.
    m_members.clear();
    m_candidates.clear();
    m_searchModel->velBeginResetModel();
    m_listModel->root()->clear();
    m_searchModel->root()->clear();
    m_searchModel->velEndResetModel();
    m_listModel->velEndResetModel();
    // Started last, after both resets have ended, so that the slices go into empty models.
    m_rows->start(members);
}

// Makes the rows for positions from up to, but not including, to. One pass gathers the ids, so
// that their records are fetched together; the second builds the nodes.
void GroupMemberPanel::addListedRows(int from, int to)
{
    // Each row attaches to its member's shared record; those the directory
    // does not hold yet come from one read of the person table instead of
    // one read each. A member shown by the person's name whom the table
    // lacks is looked up alone, which asks the server about the stranger.
    QStringList named;
    QStringList unnamed;
    for (int i = from; i < to; ++i) {
        const ListedMember &listed = m_rows->at(i);
        (listed.card.isEmpty() ? unnamed : named).append(listed.id);
    }
    // Nothing reads held and stored afterwards; as locals they last until the rows below are made
    // and added.
    const auto held = PersonNode::holdMany(named, directory());
    const auto stored = PersonNode::holdStored(unnamed, directory());
    const QString own = ownId();
    QVector<BaseNode *> rows;
    QVector<BaseNode *> candidates;
    for (int i = from; i < to; ++i) {
        const ListedMember &listed = m_rows->at(i);
        // A member can already be here through addMembers() or a repeated entry, or may have left
        // since the list came; removeMembers() notes those who leave.
        if (m_members.contains(listed.id) || m_rows->skips(listed.id))
            continue;
        const QString name = listed.card.isEmpty() ? personName(listed.id) : listed.card;
        auto *node = new GroupListNode(listed.id, name, m_listModel);
        m_nameMap.insert(listed.id, name);
        m_members.insert(listed.id, node);
        // Only a group of kind Group tells roles apart; in the others everyone, the owner
        // included, is listed as Member.
        int role = MemberRole::Member;
        if (m_kind == GroupKind::Group) {
            // The owner's id outranks the listed role: someone listed as Admin whose id is
            // m_ownerId becomes Owner.
            role = sameId(listed.id, m_ownerId) ? int(MemberRole::Owner) : listed.role;
            // The constructor gave the button to the owner; a user who is an administrator is
            // first known here.
            if (sameId(listed.id, own) && !sameId(listed.id, m_ownerId) && listed.role == MemberRole::Admin)
                announceAddUsers(true);
        }
        node->setRole(role);
        rows.append(node);
        // The user's own role is kept for later decisions, and the loop moves on before making a
        // candidate, so users cannot mention themselves.
        if (sameId(listed.id, own)) {
            m_ownRole = role;
            continue;
        }
        auto *candidate = new GroupSearchNode(listed.id, name, m_searchModel);
        candidate->setRole(role);
        candidates.append(candidate);
        m_candidates.insert(listed.id, candidate);
    }
    // A slice goes in as one addition per model, after its nodes have their roles, so the proxy
    // sorts them with the final values.
    m_listModel->addPersons(rows);
    m_searchModel->addPersons(candidates);
}

bool GroupMemberPanel::containsPerson(const QString &id) const
{
    return m_members.contains(id);
}

// An entry is "id;name" or just "id": "u7;Ann" gives a row named Ann, while "u7" takes the name
// from the person's record. Entries with an empty id or an id already listed are passed over. New
// rows keep the node's initial role, 0.
void GroupMemberPanel::addMembers(const QStringList &entries)
{
    const QString own = ownId();
    QVector<QStringList> split;
    split.reserve(entries.size());
    QStringList named;
    QStringList unnamed;
    for (const QString &entry : entries) {
        split.append(entry.split(QLatin1Char(';')));
        const QStringList &parts = split.last();
        // Leaves out members already listed, so that no records are fetched for them.
        if (!parts.at(0).isEmpty() && !m_members.contains(parts.at(0)))
            (parts.size() >= 2 ? named : unnamed).append(parts.at(0));
    }
    const auto held = PersonNode::holdMany(named, directory());
    const auto stored = PersonNode::holdStored(unnamed, directory());
    QVector<BaseNode *> rows;
    QVector<BaseNode *> candidates;
    for (const QStringList &parts : qAsConst(split)) {
        const QString id = parts.at(0);
        // Tested again because m_members grows in this loop: an id that occurs twice in entries
        // gets one row.
        if (id.isEmpty() || m_members.contains(id))
            continue;
        const QString name = parts.size() >= 2 ? parts.at(1) : personName(id);
        auto *node = new GroupListNode(id, name, m_listModel);
        rows.append(node);
        m_members.insert(id, node);
        m_nameMap.insert(id, name);
        if (!sameId(id, own)) {
            auto *candidate = new GroupSearchNode(id, name, m_searchModel);
            candidates.append(candidate);
            m_candidates.insert(id, candidate);
        }
    }
    // One insertion each, whatever the number: the sorted list takes them at
    // once.
    m_listModel->addPersons(rows);
    m_searchModel->addPersons(candidates);
}

void GroupMemberPanel::removeMembers(const QStringList &ids)
{
    QSet<const BaseNode *> rows;
    QSet<const BaseNode *> candidates;
    for (const QString &id : ids) {
        // A member who left does not come back with the rows still to be made.
        m_rows->noteLeft(id);
        // take() gives the node and drops it from the map in one step, so the map holds no pointer
        // to a row about to be removed. An id that is not listed gives null and is ignored.
        if (GroupListNode *node = m_members.take(id))
            rows.insert(node);
        if (GroupSearchNode *candidate = m_candidates.take(id))
            candidates.insert(candidate);
    }
    // The rows leave each model in one call, after all ids have been gathered.
    m_listModel->removePersons(rows);
    m_searchModel->removePersons(candidates);
}

// Sets the role on the list row and, with mentionsToo, on the candidate. An id missing from a map
// is ignored there; the user has no candidate, for example. Changes still waiting for the server
// pass false and touch the list alone.
void GroupMemberPanel::setNodeRole(const QString &id, int role, bool mentionsToo)
{
    if (GroupListNode *node = m_members.value(id)) {
        node->setRole(role);
        // The sort key too: the owner and administrators head the list.
        m_listModel->updateData(node, {Qt::DisplayRole, MemberRoleRole, StateRole});
    }
    if (!mentionsToo)
        return;
    if (GroupSearchNode *node = m_candidates.value(id)) {
        node->setRole(role);
        m_searchModel->updateData(node, {Qt::DisplayRole});
    }
}

// Applies a change of owner: the old owner becomes a member, the new one the owner, and then the
// button, the listeners and the file view learn what it means for the user.
void GroupMemberPanel::updateOwner(const QString &newOwnerId)
{
    const QString oldOwnerId = m_ownerId;
    // When the owner stays the same, the row is not first lowered to Member.
    if (!sameId(oldOwnerId, newOwnerId))
        setNodeRole(oldOwnerId, MemberRole::Member, true);
    setNodeRole(newOwnerId, MemberRole::Owner, true);

    // Has to be read before m_ownerId is replaced, since isOwner() compares against that field.
    const bool wasOwner = isOwner();
    m_ownerId = newOwnerId;
    const bool nowOwner = isOwner();
    announceAddUsers(nowOwner);
    emit ownerMoved(wasOwner, nowOwner);
    // The file view is told only when the user gains, keeps or gives up ownership; a change
    // between two others does not concern it.
    if (wasOwner || nowOwner)
        GroupFileView::updateRole(m_groupId, nowOwner);
}

// Takes in an owner id that was unknown or different until now. An empty or equal id changes
// nothing.
void GroupMemberPanel::learnOwner(const QString &ownerId)
{
    if (ownerId.isEmpty() || sameId(ownerId, m_ownerId))
        return;
    const QString previous = m_ownerId;
    const bool wasOwner = isOwner();
    m_ownerId = ownerId;
    const bool nowOwner = isOwner();
    // As populate(): only a group crowns its owner.
    if (m_kind == GroupKind::Group) {
        // The first owner to become known has no predecessor to lower.
        if (!previous.isEmpty())
            setNodeRole(previous, MemberRole::Member, true);
        setNodeRole(ownerId, MemberRole::Owner, true);
        // Touched only when the user gains or loses ownership. An administrator who learns of
        // another owner stays Admin.
        if (nowOwner)
            m_ownRole = MemberRole::Owner;
        else if (wasOwner)
            m_ownRole = MemberRole::Member;
    }
    // When the user's own standing is the same, the button and the listeners are left alone.
    if (wasOwner == nowOwner)
        return;
    announceAddUsers(nowOwner || m_ownRole == MemberRole::Admin);
    emit ownerMoved(wasOwner, nowOwner);
    GroupFileView::updateRole(m_groupId, nowOwner);
}

void GroupMemberPanel::nameAddUsers()
{
    const QString text = m_kind == GroupKind::Discussion ? tr("Add to Talk") : tr("Add Users");
    m_addUsers->setText(text);
    m_addUsers->setToolTip(text);
}

// Takes in a changed kind of group. m_kind is set first because the button's text and its
// visibility are both worked out from it. After a change to Discussion the button reads "Add to
// Talk" and shows for everyone.
void GroupMemberPanel::learnKind(int kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    nameAddUsers();
    announceAddUsers(isOwner() || m_ownRole == MemberRole::Admin);
}

// Applies a role to the list and the mentions. When it is the user's own, the invite button,
// m_ownRole and the file view follow.
void GroupMemberPanel::setAdmin(const QString &id, int role)
{
    setNodeRole(id, role, true);
    if (!sameId(id, ownId()))
        return;
    // Another role, such as Owner, leaves the button as it is.
    if (role == MemberRole::Admin || role == MemberRole::Member)
        announceAddUsers(role == MemberRole::Admin);
    m_ownRole = role;
    GroupFileView::updateRole(m_groupId, role == MemberRole::Admin);
}

void GroupMemberPanel::rename(const QString &id, const QString &name)
{
    m_nameMap.insert(id, name);
    m_listModel->modifyName(id, name);
    // Finds nothing when the id is the user's own, as the user has no candidate row.
    m_searchModel->modifyName(id, name);
}

int GroupMemberPanel::roleOf(const QString &id) const
{
    // The map finds ids in the same case quickly. The walk below catches ids that differ in case
    // only, and -1 means no such member.
    if (const GroupListNode *node = m_members.value(id))
        return node->role();
    for (const GroupListNode *node : m_members) {
        if (sameId(node->id(), id))
            return node->role();
    }
    return -1;
}

// Without a current row both arguments keep what the caller put in, so callers choose starting
// values that fail their own tests.
void GroupMemberPanel::getRoleType(int &selectedRole, int &ownRole) const
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return;
    selectedRole = current.data(MemberRoleRole).toInt();
    ownRole = 0;
    const QString own = ownId();
    // Read from the source model and not from the proxy: a search can filter the user's own row
    // out of the view, and the role would then come out as 0.
    for (int row = 0; row < m_listModel->rowCount(); ++row) {
        const QModelIndex index = m_listModel->index(row, 0);
        if (sameId(index.data(IdRole).toString(), own)) {
            ownRole = index.data(MemberRoleRole).toInt();
            break;
        }
    }
}

void GroupMemberPanel::search(const QString &text)
{
    // What is typed is looked for as it stands, "C++" and "(" included.
    QString pattern = text.toUpper();
    // The search keys are joined with this character, so a typed one would match the joints in
    // every row. "a|b" is looked for as "ab".
    pattern.remove(QLatin1Char('|'));
    // An empty pattern matches every row, so clearing the box brings the whole list back.
    m_listProxy->setFilterRegularExpression(
        QRegularExpression(QRegularExpression::escape(pattern), QRegularExpression::CaseInsensitiveOption));
    m_search->setButtonShow(!text.isEmpty());
}

// Empty when no row is current; the actions test for that.
QString GroupMemberPanel::currentId() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.data(IdRole).toString() : QString();
}

// Gives null when no row is current; otherwise the caller disposes of the menu. The user's own row
// offers the group card only.
QMenu *GroupMemberPanel::buildMemberMenu()
{
    if (!m_view->currentIndex().isValid())
        return nullptr;
    const QString id = currentId();
    // Equal starting values keep "Remove member" out of the menu if no roles are found.
    int selectedRole = 0;
    int ownRole = 0;
    getRoleType(selectedRole, ownRole);

    auto *menu = new QMenu(this);
    if (sameId(id, ownId())) {
        menu->addAction(tr("Modify group card"), this, &GroupMemberPanel::onModifyCard);
        return menu;
    }
    menu->addAction(tr("Send message"), this, &GroupMemberPanel::onSendMessage);
    menu->addAction(tr("@ him"), this, &GroupMemberPanel::onAtPerson);
    menu->addAction(tr("View profile"), this, &GroupMemberPanel::onViewInfo);
    // Teams have no administrators; their owner is offered the transfer only.
    if (isOwner() && m_kind != GroupKind::Discussion) {
        menu->addAction(tr("Transfer Group"), this, &GroupMemberPanel::onGiveGroup);
        if (m_kind == GroupKind::Group) {
            if (selectedRole == MemberRole::Admin)
                menu->addAction(tr("Cancel Administrator"), this, &GroupMemberPanel::onUnSetAdmin);
            else
                menu->addAction(tr("Set Administrator"), this, &GroupMemberPanel::onSetAdmin);
        }
    }
    // Higher role numbers stand above lower ones, and equals cannot remove each other: an
    // administrator is not offered the removal of another.
    if (selectedRole < ownRole)
        menu->addAction(tr("Remove member"), this, &GroupMemberPanel::onRemovePerson);
    return menu;
}

void GroupMemberPanel::oncustomContextMenuRequested(const QPoint &point)
{
    QMenu *menu = buildMemberMenu();
    if (!menu)
        return;
    // The point only places the menu; its entries act on the view's current row.
    menu->exec(m_view->mapToGlobal(point));
    menu->deleteLater();
}

void GroupMemberPanel::onViewItemDoubleClicked(const QModelIndex &index)
{
    const QString id = index.data(IdRole).toString();
    // An invalid index has no id either, so it ends here. onSendMessage() relies on that and
    // passes the current index untested.
    if (id.isEmpty() || sameId(id, ownId()))
        return;
    m_engine->setCurrentChat(BaseNode::Person, id);
}

void GroupMemberPanel::onSendMessage()
{
    onViewItemDoubleClicked(m_view->currentIndex());
}

void GroupMemberPanel::onAtPerson()
{
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid())
        emit mentionRequested(current.data(IdRole).toString(), current.data(Qt::DisplayRole).toString());
}

void GroupMemberPanel::onViewInfo()
{
    const QString id = currentId();
    if (id.isEmpty())
        return;
    // The request and the window do not depend on each other: the window opens without waiting for
    // the answer, and also when there is no connection.
    if (CommonSocket *s = socket())
        s->addGetUserInfoPacket(id);
    if (PageServices *host = m_engine->pageServices())
        PersonalInfoWidget::showPersonInfoWidgetById(id, host->tools(), window());
}

void GroupMemberPanel::showRefusal(const QString &groupId, const QString &message)
{
    // The engine's signal is not tied to one panel, so refusals for other groups are passed over.
    if (groupId.compare(m_groupId, Qt::CaseInsensitive) != 0)
        return;
    QBaseMessageBox::tell(this, message, QBaseMessageBox::warn);
}

// The answer may come long after the click. Callers copy the id into the function and fetch the
// socket inside it, since by then the selection or the connection can have changed.
void GroupMemberPanel::confirm(const QString &text, std::function<void()> accepted)
{
    QBaseMessageBox::ask(this, text, QBaseMessageBox::warn, this, std::move(accepted));
}

void GroupMemberPanel::onGiveGroup()
{
    const QString id = currentId();
    PersonData *person = registered(id);
    if (!person || sameId(id, ownId()))
        return;
    // Copied for the closure, which then needs no pointer to the person's record when the user
    // answers.
    const QString name = person->name();
    confirm(tr("Are you sure you want to transfer the group to %1?").arg(name), [this, id, name] {
        // The roles move when the server has taken the transfer.
        if (CommonSocket *s = socket())
            s->addGroupUpdateOwnerPacket(m_groupId, id, siteId(), name);
    });
}

void GroupMemberPanel::onSetAdmin()
{
    const QString id = currentId();
    // Fails the Member test below if no row is current.
    int selectedRole = -1;
    int ownRole = 0;
    getRoleType(selectedRole, ownRole);
    // Repeats the menu's conditions on the roles as they are now, and lets only a plain member be
    // raised.
    if (ownRole != MemberRole::Owner || id.isEmpty() || sameId(id, ownId()) || selectedRole != MemberRole::Member)
        return;
    if (CommonSocket *s = socket()) {
        s->addGroupSetManagerPacket(m_groupId, 1, id);
        // Passes on the role to return to if the server refuses.
        awaitRoleAnswer(*s, id, MemberRole::Member);
    }
    if (GroupData *record = groupRecord(m_groupId))
        record->updateData({MemberRoleRole});
    // The list alone changes for now; setAdmin() sets the mentions as well.
    setNodeRole(id, MemberRole::Admin, false);
}

void GroupMemberPanel::onUnSetAdmin()
{
    const QString id = currentId();
    int selectedRole = -1;
    int ownRole = 0;
    getRoleType(selectedRole, ownRole);
    if (ownRole != MemberRole::Owner || id.isEmpty() || sameId(id, ownId()) || selectedRole != MemberRole::Admin)
        return;
    if (CommonSocket *s = socket()) {
        // 0 takes the administrator role away, where onSetAdmin() sends 1 to give it.
        s->addGroupSetManagerPacket(m_groupId, 0, id);
        awaitRoleAnswer(*s, id, MemberRole::Admin);
    }
    setNodeRole(id, MemberRole::Member, false);
}

void GroupMemberPanel::awaitRoleAnswer(CommonSocket &socket, const QString &id, int previousRole)
{
    // The list shows the change at once; a refusal puts the role back.
    const QString groupId = m_groupId;
    GroupEditAnswer::await(&socket, Command::GroupSetManagers, groupId, this, nullptr,
                           [this, groupId, id, previousRole](const QString &error) {
                               // Compares with the id captured at the request, so that an answer
                               // for another group does not change this list.
                               if (groupId.compare(m_groupId, Qt::CaseInsensitive) != 0)
                                   return;
                               // Undoes just what was changed early, the list row; the mentions
                               // were left alone.
                               setNodeRole(id, previousRole, false);
                               if (GroupData *record = groupRecord(groupId))
                                   record->updateData({MemberRoleRole});
                               showRefusal(groupId, error);
                           });
}

void GroupMemberPanel::onRemovePerson()
{
    const QString id = currentId();
    int selectedRole = 0;
    int ownRole = 0;
    getRoleType(selectedRole, ownRole);
    PersonData *person = registered(id);
    // With both roles at 0, as when no row is current, the last test refuses. It also refuses
    // equals: a role must be lower than the user's to be removed.
    if (id.isEmpty() || sameId(id, ownId()) || !person || selectedRole >= ownRole)
        return;
    confirm(tr("Are you sure you want to delete %1 from group?").arg(person->name()), [this, id] {
        // The member leaves the list when the server has taken the removal.
        if (CommonSocket *s = socket()) {
            const GroupData *record = groupRecord(m_groupId);
            // The group's name is sent empty if its record is gone by the time the user confirms.
            s->addGroupRemoveUserPacket(m_groupId, record ? record->name() : QString(), siteId(), id);
        }
    });
}

void GroupMemberPanel::onModifyCard()
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return;
    // The name now shown is offered for editing. The request names the user's own id, and the row
    // is not renamed here.
    GetTextDialog::ask(tr("Please enter a name"), QStringList(), current.data(Qt::DisplayRole).toString(), this, this,
                       [this](const QString &name) {
                           if (CommonSocket *s = socket())
                               s->addModifyGroupCardPacket(m_groupId, ownId(), name);
                       });
}

void GroupMemberPanel::onInviteUsers()
{
    QStringList keys;
    // The picker gets the people already listed as keys in its own form: id u7 becomes
    // "Person@u7".
    for (auto it = m_nameMap.cbegin(); it != m_nameMap.cend(); ++it)
        keys.append(QStringLiteral("Person@") + it.key());
    auto *picker = new addMemberDlg(InviteLimit, keys.size(), keys, false, true, nullptr, directory());
    picker->setWindowTitle(tr("Add members"));
    // Deletion is deferred, so the picker is still alive when the accepted handler reads its new
    // keys, whichever of the two signals comes first.
    connect(picker, &QDialog::finished, picker, &QObject::deleteLater);
    connect(picker, &QDialog::accepted, this, [this, picker] { invite(picker->newKeys()); });
    // Without a parent open() would block nothing: the modality is set here
    // and the picker shown, so no second one opens behind it.
    picker->setWindowModality(Qt::ApplicationModal);
    picker->show();
}

// Turns picker keys into member entries, expanding departments into their people, and sends them
// as one request. Keys with another prefix are ignored.
void GroupMemberPanel::invite(const QStringList &newKeys)
{
    DataManager &data = directory();
    // Shown here as named; sent with the separators in names encoded.
    QStringList items;
    QStringList entries;
    auto item = [&](const QString &id) {
        // Ids that cannot stand in an entry are left out of both lists, which therefore stay in
        // step.
        if (!isMemberEntryId(id))
            return;
        PersonData *person = registered(id);
        const QString name = person ? person->name() : QString();
        items.append(id + QLatin1Char(';') + name);
        entries.append(id + QLatin1Char(';') + memberEntryName(name));
    };
    for (const QString &key : newKeys) {
        if (key.startsWith(QLatin1String("Dep@"))) {
            if (OrganizationManager *organization = data.organizationManager()) {
                // The prefix is cut off by its length, 4 for "Dep@" and 7 for "Person@": "Dep@42"
                // asks for department 42.
                for (const QString &id : organization->getDepPersonList(key.mid(4)))
                    item(id);
            }
        } else if (key.startsWith(QLatin1String("Person@"))) {
            item(key.mid(7));
        }
    }
    // With nothing usable picked, no request goes out and the earlier invite list stays.
    if (items.isEmpty())
        return;
    // Kept for addInviteGroupItems(), which adds these people to the list later.
    m_inviteList = items;
    // Gives for example "u7;Ann|u8;Bob", which is why separators inside names have to be encoded
    // first.
    const QString joined = entries.join(QLatin1Char('|'));
    const GroupData *record = groupRecord(m_groupId);
    if (CommonSocket *s = socket())
        s->addGroupInviteUserPacket(m_groupId, record ? record->name() : QString(),
                                    siteId(), joined, joined);
}

void GroupMemberPanel::addInviteGroupItems()
{
    // addMembers() skips anyone listed in the meantime, so running this again adds nobody twice.
    addMembers(m_inviteList);
}

void GroupMemberPanel::onQuitGroup()
{
    QString text;
    if (m_kind == GroupKind::Discussion)
        text = tr("Sure to quit the talk?");
    else if (m_kind == GroupKind::Group || m_kind == GroupKind::Team)
        text = isOwner() ? tr("Sure to disband the group?") : tr("Sure to quit the group?");
    confirm(text, [this] {
        // Record and socket are fetched when the user confirms, as either can have gone while the
        // question was open; without both, nothing is sent.
        const GroupData *record = groupRecord(m_groupId);
        CommonSocket *s = socket();
        if (!record || !s)
            return;
        // An owner who quits ends the group for everyone. A discussion is different: its owner
        // leaves like any other member and it goes on.
        if (isOwner() && m_kind != GroupKind::Discussion)
            s->addGroupDeletePacket(m_groupId, record->name());
        else
            s->addGroupExitPacket(m_groupId, record->name());
    });
}
