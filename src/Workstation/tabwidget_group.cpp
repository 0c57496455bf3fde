/*
 * Shows the user's groups in a tree and, beside it, a stack of detail panes that follows the
 * current row. The view sits on a proxy over the group manager's model, so an index from the
 * manager has to be mapped before the view can use it. A new current row picks the settings pane,
 * the discussion profile or the placeholder; a double click or Return on a group opens its chat.
 * Menu actions carry their group's id, which the slots get back through the sender. The message
 * log takes two steps: the id is kept while a web token is fetched, and the reply opens the
 * window.
 */
#include "tabwidget_group.h"

#include "Chat/basechatwidget.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/basemodel.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Data/webapplicationservice.h"
#include "Group/discussiongroupprofilewidget.h"
#include "Group/groupitemmenuslot.h"
#include "Group/Engine/groupmanager.h"
#include "Group/groupsettingwidget.h"
#include "Network/commonsocket.h"
#include "Network/groupkind.h"
#include "Network/loginvalues.h"
#include "Tool/urlview.h"
#include "View/baseproxymodel.h"
#include "View/listviewdelegate.h"
#include "View/orgtreeview.h"
#include "Workstation/maindialog.h"
#include "Workstation/panelhost.h"
#include "Workstation/workstationsupport.h"

#include <QAction>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>

#include <memory>

namespace {

// Dynamic property on the menu actions. QObject::property() gives an invalid QVariant where it was
// not set, which is how actionGroupId() tells these actions from other senders.
const char GroupIdProperty[] = "groupId";

// Encodes a value for one query parameter: "a&b" becomes "a%26b", so the ampersand cannot start a
// new parameter. The encoded bytes are plain ASCII, so fromLatin1 loses nothing.
QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

using namespace WorkstationSupport;

tabWidget_Group::tabWidget_Group(PanelHost &host, QWidget *parent)
    : BaseTab(host, parent)
{
    m_view = new OrgTreeView(this);
    m_proxy = new baseProxyModel(this);
    m_proxy->setSourceModel(directory()->groupManager()->model());

    setUpTreeView(m_view);
    m_view->setItemDelegate(new listViewDelegate(this));
    m_view->setModel(m_proxy);
    fillWithView(this, m_view);

    connect(m_view, &QAbstractItemView::doubleClicked, this, &tabWidget_Group::onViewDoubleClicked);
    // The view gets its selection model from setModel(), so this connection has to come after it.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &tabWidget_Group::onCurrentIndexChanged);
    connect(m_view, &QWidget::customContextMenuRequested, this, &tabWidget_Group::oncustomContextMenuRequested);
    connect(m_view, &OrgTreeView::click, this, &tabWidget_Group::onItemClicked);
    // Both handlers run, but one acts on folders and the other on groups, so Return either toggles
    // a folder or opens a chat.
    connect(m_view, &OrgTreeView::returnPressed, this, [this](const QModelIndex &index) {
        onItemClicked(index);
        onViewDoubleClicked(index);
    });
    GroupManager *groups = directory()->groupManager();
    // Slots run in the order they were connected. With the proxy and the view set up first, the
    // folders are expanded after both have taken in the reset.
    connect(groups->model(), &QAbstractItemModel::modelReset, this, &tabWidget_Group::expandAll);
    // A group the user creates or joins shows at once, not under a
    // collapsed folder.
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &folder) {
        // The signal's first argument is the parent of the new rows. It is invalid for new folders
        // at the top and has a parent itself for deeper levels; both are left alone.
        if (folder.isValid() && !folder.parent().isValid())
            m_view->expand(folder);
    });
    // Queued, so the slot runs from the event loop, after the code that sent the signal has
    // returned.
    connect(groups, &GroupManager::sgnSetCurrentItem, this, &tabWidget_Group::onSetCurrentItem,
            Qt::QueuedConnection);

    expandAll();
    // Waits for the event loop, which gives the creator time to call createChild(). A selection
    // made before that would fill no pane, as onCurrentIndexChanged() returns while m_detail is
    // null.
    QTimer::singleShot(0, this, &tabWidget_Group::autoSelect);
}

tabWidget_Group::~tabWidget_Group() = default;

// The stack is made without a parent. m_detail is a QPointer and turns null when the stack is
// deleted, so the slots test it before use.
QWidget *tabWidget_Group::createChild()
{
    m_detail = new QStackedWidget;
    return m_detail;
}

QString tabWidget_Group::getCurrentGroupId() const
{
    return m_view->currentIndex().data(IdRole).toString();
}

// Works only while a slot is running, as sender() is null outside one. The id on the action wins
// over the current row, so the menu acts on the row it was built for.
QString tabWidget_Group::actionGroupId() const
{
    if (const auto *action = qobject_cast<QAction *>(sender())) {
        const QVariant id = action->property(GroupIdProperty);
        if (id.isValid())
            return id.toString();
    }
    return getCurrentGroupId();
}

void tabWidget_Group::expandAll()
{
    expandTopLevel(m_view);
}

void tabWidget_Group::autoSelect()
{
    selectFirstLeaf(m_view);
}

void tabWidget_Group::onItemClicked(const QModelIndex &index)
{
    if (index.data(NodeTypeRole).toInt() != BaseNode::Department)
        return;
    m_view->setExpanded(index, !m_view->isExpanded(index));
}

// Discussions are group nodes too, so they open here like groups and teams; folders are ignored.
void tabWidget_Group::onViewDoubleClicked(const QModelIndex &index)
{
    if (index.data(NodeTypeRole).toInt() != BaseNode::Group)
        return;
    chatEngine().setCurrentChat(BaseNode::Group, index.data(IdRole).toString());
}

void tabWidget_Group::openGroupChat(const QString &groupId)
{
    chatEngine().setCurrentChat(BaseNode::Group, groupId);
}

// Takes an index of the group manager's model, not of the proxy. One that the proxy does not show
// maps to an invalid index and leaves the view as it is.
void tabWidget_Group::onSetCurrentItem(const QModelIndex &index)
{
    const QModelIndex mapped = m_proxy->mapFromSource(index);
    if (!mapped.isValid())
        return;
    for (QModelIndex parent = mapped.parent(); parent.isValid(); parent = parent.parent())
        m_view->expand(parent);
    // A change of the current row also runs onCurrentIndexChanged(), which brings up the pane of
    // the group.
    m_view->setCurrentIndex(mapped);
    m_view->scrollTo(mapped, QAbstractItemView::PositionAtCenter);
}

void tabWidget_Group::onCurrentIndexChanged(const QModelIndex &current, const QModelIndex &)
{
    if (!current.isValid() || !m_detail)
        return;
    if (current.data(NodeTypeRole).toInt() != BaseNode::Group) {
        showPlaceholder(m_detail, m_placeholder);
        return;
    }
    const QString id = current.data(IdRole).toString();
    // A group row without a record leaves the pane shown before in place.
    const GroupData *record = directory()->groupManager()->groupData(id);
    if (!record)
        return;
    CommonSocket &socket = commandSocket();
    if (record->kind() == GroupKind::Group || record->kind() == GroupKind::Team) {
        GroupSettingWidget *pane = GroupSettingWidget::getGroupSettingWidget(*directory());
        // The getter can hand back a pane that is already in the stack, so it is added just once.
        if (m_detail->indexOf(pane) < 0)
            m_detail->addWidget(pane);
        // This runs at each selection of a group. Without the unique connection, a pane seen three
        // times would open the chat three times per request. Uniqueness works for member
        // functions, not for lambdas.
        connect(pane, &GroupSettingWidget::sessionRequested, this, &tabWidget_Group::openGroupChat,
                Qt::UniqueConnection);
        pane->initCurrentGroupSettingWidget(id);
        socket.addGroupGetNoticePacket(id);
        socket.addGroupGetInfoPacket(id);
        m_detail->setCurrentWidget(pane);
    } else if (record->kind() == GroupKind::Discussion) {
        DiscussionGroupProfileWidget *pane = DiscussionGroupProfileWidget::getDiscussionProfileWidgetById(*directory());
        connect(pane, &DiscussionGroupProfileWidget::sessionRequested, this, &tabWidget_Group::openGroupChat,
                Qt::UniqueConnection);
        pane->initDiscussion(id);
        socket.addGroupGetInfoPacket(id);
        if (m_detail->indexOf(pane) < 0)
            m_detail->addWidget(pane);
        m_detail->setCurrentWidget(pane);
    }
}

// Folders and unknown groups get an empty menu, not null, so the caller can run the result without
// a test.
QMenu *tabWidget_Group::buildContextMenu(const QModelIndex &index)
{
    auto *menu = new QMenu(this);
    if (index.data(NodeTypeRole).toInt() != BaseNode::Group)
        return menu;
    const QString id = index.data(IdRole).toString();
    const GroupData *record = directory()->groupManager()->groupData(id);
    if (!record)
        return menu;

    // The id goes into a property because the action's data() is taken by the alert setting, 0 or
    // 1.
    auto add = [&](QMenu *target, const QString &text, void (tabWidget_Group::*slot)()) {
        QAction *action = target->addAction(text, this, slot);
        action->setProperty(GroupIdProperty, id);
        return action;
    };
    const bool discussion = record->kind() == GroupKind::Discussion;
    const bool owner = record->ownerId() == directory()->ownUserId();

    // A child of the menu, so it is deleted with it. The title is set later, as discussions and
    // groups word it differently.
    auto *alerts = new QMenu(menu);
    QAction *with = add(alerts, tr("Receive with Alerts"), &tabWidget_Group::onSetGroupMsgSetting);
    with->setData(0);
    QAction *without = add(alerts, tr("Receive without Alerts"), &tabWidget_Group::onSetGroupMsgSetting);
    without->setData(1);
    with->setCheckable(true);
    without->setCheckable(true);
    (record->shieldFlag() ? without : with)->setChecked(true);

    // Discussions have no card or head entries, and renaming is offered to members who are not the
    // owner too.
    if (discussion) {
        add(menu, tr("Send discussion message"), &tabWidget_Group::onChat);
        alerts->setTitle(tr("Discussion groupmsg setting"));
        menu->addMenu(alerts);
        add(menu, tr("Modify theme"), &tabWidget_Group::onRename);
        add(menu, tr("Message log"), &tabWidget_Group::onMessageLog);
        menu->addSeparator();
        add(menu, tr("Exit discuss group"), &tabWidget_Group::onExit);
        return menu;
    }
    add(menu, tr("Send group message"), &tabWidget_Group::onChat);
    add(menu, tr("Modify group card"), &tabWidget_Group::onModifyCard);
    alerts->setTitle(tr("Group msg setting"));
    menu->addMenu(alerts);
    if (owner) {
        add(menu, tr("Rename group"), &tabWidget_Group::onRename);
        add(menu, tr("Modify group head"), &tabWidget_Group::onModifyHead);
    }
    add(menu, tr("Message log"), &tabWidget_Group::onMessageLog);
    menu->addSeparator();
    // Ownership changes just the wording; both entries lead to onExit().
    add(menu, owner ? tr("Disband group") : tr("Exit group"), &tabWidget_Group::onExit);
    return menu;
}

void tabWidget_Group::oncustomContextMenuRequested(const QPoint &pos)
{
    const QModelIndex index = m_view->indexAt(pos);
    if (!index.isValid())
        return;
    // The menu is a child of the tab and would otherwise stay until the tab is destroyed, one more
    // for each right click. exec() blocks, so the chosen action still exists while its slot reads
    // sender().
    const std::unique_ptr<QMenu> menu(buildContextMenu(index));
    menu->exec(m_view->viewport()->mapToGlobal(pos));
}

void tabWidget_Group::onChat()
{
    chatEngine().setCurrentChat(BaseNode::Group, actionGroupId());
}

void tabWidget_Group::onRename()
{
    groupItemMenuSlot::onRename(*directory()->groupManager(), *directory()->socket(), actionGroupId());
}

void tabWidget_Group::onExit()
{
    groupItemMenuSlot::onExit(*directory()->groupManager(), *directory()->socket(), directory()->ownUserId(),
                              actionGroupId());
}

void tabWidget_Group::onModifyCard()
{
    groupItemMenuSlot::onModifyCard(*directory()->socket(), directory()->ownUserId(), actionGroupId());
}

void tabWidget_Group::onModifyHead()
{
    groupItemMenuSlot::onModifyHead(*directory(), actionGroupId());
}

void tabWidget_Group::onSetGroupMsgSetting()
{
    const QString id = actionGroupId();
    // The entry names the setting it stands for: choosing the one in force
    // keeps it.
    const auto *action = qobject_cast<QAction *>(sender());
    if (action && action->data().isValid()) {
        const GroupData *record = directory()->groupManager()->groupData(id);
        // The call below gets the id but not the chosen value, so a choice that changes nothing is
        // stopped here. With the shield flag set, "without Alerts" (1) compares equal and returns,
        // while "with Alerts" (0) goes on.
        if (!record || record->shieldFlag() == (action->data().toInt() == 1))
            return;
    }
    groupItemMenuSlot::onSetGroupMsgSetting(*directory()->groupManager(), id);
}

void tabWidget_Group::onMessageLog()
{
    WebApplicationService *web = host().webApplications();
    // Read the id now: in openPMsgManager() the sender is the web service, not the menu action. A
    // second request before the reply replaces the first id, and the unique connection keeps it to
    // one window.
    m_logGroupId = actionGroupId();
    connect(web, &WebApplicationService::getTokenFinished, this, &tabWidget_Group::openPMsgManager,
            Qt::UniqueConnection);
    web->getToken();
}

QUrl tabWidget_Group::messageLogUrl(const LoginValues &login, const QString &groupId)
{
    // The four-argument arg() replaces the markers in one pass. Chained calls would take an
    // encoded "%26" inside a value for another marker.
    const QString path = QStringLiteral("/addin/roam/group.html?selected=%1&uid=%2&ssid=%3&token=%4")
                             .arg(encoded(groupId), encoded(login.userId), encoded(login.siteId),
                                  encoded(login.webToken));
    return QUrl(login.webServer + path, QUrl::StrictMode);
}

void tabWidget_Group::openPMsgManager()
{
    // One token reply answers one request: a stale connection must not open
    // a window later.
    disconnect(host().webApplications(), &WebApplicationService::getTokenFinished, this,
               &tabWidget_Group::openPMsgManager);
    // The id is taken and cleared at once, so a later call without a request falls back to the
    // current row and not to an old group.
    const QString id = m_logGroupId.isEmpty() ? getCurrentGroupId() : m_logGroupId;
    m_logGroupId.clear();
    if (id.isEmpty())
        return;
    // The login values are read after the reply, so the address carries the token held at this
    // moment.
    UrlView::openUrl(messageLogUrl(host().loginValues(), id), QLatin1String(BaseChatWidget::ChatLogWindowKey),
                     host().mainDialog());
}
