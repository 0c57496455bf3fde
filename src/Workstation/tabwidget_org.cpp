/*
 * Shows the company tree through a sorting proxy and, beside it, the clicked colleague's profile
 * or a placeholder. The view options are actions that live as long as the tab; a change goes to
 * the proxy and to the stored settings, from which the constructor reads it back. Much of the
 * setup is about scrolling: rows of two heights need pixel scrolling, very long levels need row
 * scrolling, so expanding a level and resetting the model can switch the mode. setCurrentIndex()
 * takes indexes of the organization model, maps them and then acts like a click. Clicks have no
 * effect until createChild() has made the detail stack.
 */
#include "tabwidget_org.h"

#include "Chat/Engine/chatmanager.h"
#include "Data/appsettings.h"
#include "Data/basemodel.h"
#include "Data/contactsdep.h"
#include "Data/contactsmanager.h"
#include "Data/contactsmodel.h"
#include "Data/datamanager.h"
#include "Data/rolerules.h"
#include "Data/organizationmanager.h"
#include "Data/personnode.h"
#include "Network/commonsocket.h"
#include "Network/loginvalues.h"
#include "Network/sessioncontroller.h"
#include "Tool/qbasemessagebox.h"
#include "View/organizationdelegate.h"
#include "View/organizationproxymodel.h"
#include "View/orgtreeview.h"
#include "Workstation/panelhost.h"
#include "Workstation/workstationsupport.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>

#include <memory>

using namespace WorkstationSupport;

namespace {

bool isColleague(const QModelIndex &index)
{
    return index.data(NodeTypeRole).toInt() == BaseNode::Person;
}

bool isDepartment(const QModelIndex &index)
{
    return index.data(NodeTypeRole).toInt() == BaseNode::Department;
}

// Scrolling per pixel makes the view measure every row it lists to know the
// tree's height; past this many rows on one level that is a long turn, so
// such a tree scrolls a row at a time and only the rows shown are measured.
constexpr int PixelScrolledRows = 2000;

} // namespace

tabWidget_ORG::tabWidget_ORG(PanelHost &host, QWidget *parent)
    : BaseTab(host, parent)
{
    const AppSettings *stored = host.settings();
    const int iconSize = stored->iconSize();
    // The stored flag is named for showing online people, but set, it ticks "Hide offline
    // contacts".
    const bool hideOffline = stored->showOnline();
    const bool personFirst = stored->personFirst();

    m_avatarGroup = new QActionGroup(this);
    m_avatarGroup->setExclusive(true);
    QAction *small = m_avatarGroup->addAction(tr("Small avatar"));
    // The data values 2, 1 and 0 are what the proxy and the settings receive, so they have to stay
    // in step with the test that picks the ticked action below. A stored value other than 0 or 1
    // ticks the small avatar.
    small->setData(2);
    QAction *large = m_avatarGroup->addAction(tr("Large avatar"));
    large->setData(1);
    QAction *current = m_avatarGroup->addAction(tr("Displays large avatar when selected"));
    current->setData(0);
    for (QAction *action : m_avatarGroup->actions())
        action->setCheckable(true);
    (iconSize == 0 ? current : iconSize == 1 ? large : small)->setChecked(true);
    // triggered comes from the user's choice and not from setChecked(), so ticking the stored
    // option at startup does not write it back.
    connect(m_avatarGroup, &QActionGroup::triggered, this, &tabWidget_ORG::onIconSizeChange);

    m_sortGroup = new QActionGroup(this);
    m_sortGroup->setExclusive(true);
    QAction *persons = m_sortGroup->addAction(tr("Personn preferred"));
    persons->setData(true);
    QAction *departments = m_sortGroup->addAction(tr("Department preferred"));
    departments->setData(false);
    persons->setCheckable(true);
    departments->setCheckable(true);
    (personFirst ? persons : departments)->setChecked(true);
    connect(m_sortGroup, &QActionGroup::triggered, this, &tabWidget_ORG::onSortChange);

    m_hideOfflineAction = new QAction(tr("Hide offline contacts"), this);
    m_hideOfflineAction->setCheckable(true);
    m_hideOfflineAction->setChecked(hideOffline);
    // triggered passes the new tick state, which onShowOnline() takes as its argument.
    connect(m_hideOfflineAction, &QAction::triggered, this, &tabWidget_ORG::onShowOnline);

    m_view = new OrgTreeView(this);
    setUpTreeView(m_view);
    m_view->setAutoFillBackground(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setMinimumWidth(150);
    // Several rows can be selected together, which the bulk message relies on.
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setItemDelegate(new organizationDelegate(3, directory()->brandImages(), m_view));
    connect(m_view, &QAbstractItemView::doubleClicked, this, &tabWidget_ORG::onViewDoubleClicked);
    connect(m_view, &QWidget::customContextMenuRequested, this, &tabWidget_ORG::onCustomContextMenuRequested);
    connect(m_view, &OrgTreeView::click, this, &tabWidget_ORG::onItemClicked);
    // Return opens the chat of a colleague, while on a department it acts like a click and toggles
    // it.
    connect(m_view, &OrgTreeView::returnPressed, this, [this](const QModelIndex &index) {
        if (isColleague(index))
            onViewDoubleClicked(index);
        else
            onItemClicked(index);
    });

    m_proxy = new organizationProxyModel(m_view);
    OrganizationManager &org = organization();
    m_proxy->setSourceModel(org.model());
    m_proxy->setIconState(iconSize);
    m_proxy->setShowOnline(hideOffline);
    m_proxy->setPersonFirst(personFirst);
    // The server's feature bits may change at each login.
    auto readFlags = [this, &host] {
        m_proxy->setOnlineFirst(!host.loginValues().hasFeature(LoginValues::NoOnlineFirst));
    };
    // Read once now, since the login may already be done, and again at each change of the login
    // state.
    readFlags();
    connect(host.session(), &SessionController::loginStateChanged, this, readFlags);
    // Dynamic sorting keeps the order up to date as data changes, but the proxy has no sort column
    // until sort() names one.
    m_proxy->setDynamicSortFilter(true);
    m_proxy->sort(0, Qt::AscendingOrder);
    m_view->setModel(m_proxy);
    // The selection model is made by setModel(), so the proxy can get it no earlier than here.
    m_proxy->setSelectionModel(m_view->selectionModel());
    // The view scrolls to a new current row before the proxy makes it
    // taller; once it has grown, scroll again so that it is seen whole. Rows
    // of two heights need pixel scrolling: counted in rows, a tall row at the
    // bottom passes for visible while half of it is cut off.
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Connected after the proxy was given the selection model: slots run in the order of
    // connection, so the row has its new height when showWhole() measures it.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, m_view,
            [this](const QModelIndex &current) { showWhole(current); });
    // A level of 2001 rows switches to row scrolling, one of 2000 does not. Collapsing it does not
    // switch back; the next model reset decides again.
    connect(m_view, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (m_proxy->rowCount(index) > PixelScrolledRows)
            setScrollMode(QAbstractItemView::ScrollPerItem);
    });

    // Before the view lays the new tree out: in the old mode that could
    // measure every row. A switch lays the view out at once, so the one to
    // rows of one height comes before the reset, while the old tree is
    // laid out; after it, that would lay out a level of a hundred thousand
    // departments in the turn that shows them.
    connect(m_proxy, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { setScrollMode(QAbstractItemView::ScrollPerItem); });
    connect(m_proxy, &QAbstractItemModel::modelReset, this, [this] {
        // A single top row becomes the view's root in onModelReset(), so the level that will be
        // seen is the one below it. One company with 2500 departments counts as 2500 rows and
        // scrolls by row; two companies side by side count as 2 and scroll by pixel.
        const QModelIndex level = m_proxy->rowCount() == 1 ? m_proxy->index(0, 0) : QModelIndex();
        setScrollMode(m_proxy->rowCount(level) > PixelScrolledRows ? QAbstractItemView::ScrollPerItem
                                                                   : QAbstractItemView::ScrollPerPixel);
    });
    // Queued, so the proxy and the view have finished with the reset before the root and the
    // current row are set.
    connect(org.model(), &QAbstractItemModel::modelReset, this, &tabWidget_ORG::onModelReset,
            Qt::QueuedConnection);

    fillWithView(this, m_view);

    // Queued to the same object as the reset above, so the two arrive in the order they were sent:
    // an index sent after a reset is handled once the new root is in place.
    connect(&org, &OrganizationManager::sgnCurrentIndex, this, &tabWidget_ORG::setCurrentIndex,
            Qt::QueuedConnection);
}

tabWidget_ORG::~tabWidget_ORG() = default;

QWidget *tabWidget_ORG::createChild()
{
    m_detail = new QStackedWidget;
    // The tree may have been filled before the detail stack existed. Running the reset step again
    // now, with m_detail set, lets the user's own profile appear.
    onModelReset();
    return m_detail;
}

QMenu *tabWidget_ORG::buildViewMenu()
{
    auto *menu = new QMenu(this);
    QMenu *avatar = menu->addMenu(tr("Avatar"));
    // The menu does not own the actions it is given. They belong to the tab, so their ticks
    // survive when the menu is deleted.
    avatar->addActions(m_avatarGroup->actions());
    QMenu *sort = menu->addMenu(tr("Sort Display"));
    sort->addActions(m_sortGroup->actions());
    menu->addAction(m_hideOfflineAction);
    return menu;
}

void tabWidget_ORG::showMenu(const QPoint &globalPos)
{
    const std::unique_ptr<QMenu> menu(buildViewMenu());
    menu->exec(globalPos);
}

void tabWidget_ORG::onIconSizeChange(QAction *action)
{
    const int mode = action->data().toInt();
    m_proxy->setIconState(mode);
    host().settings()->setIconSize(mode);
}

void tabWidget_ORG::onSortChange(QAction *action)
{
    const bool personFirst = action->data().toBool();
    m_proxy->setPersonFirst(personFirst);
    host().settings()->setPersonFirst(personFirst);
}

void tabWidget_ORG::onShowOnline(bool on)
{
    m_proxy->setShowOnline(on);
    host().settings()->setShowOnline(on);
}

void tabWidget_ORG::onModelReset()
{
    // A single top row is made the root, so its children appear as the top level and the row
    // itself is not drawn. A reset clears the root index, so this has to be done again each time.
    // With several top rows the root stays unset and they are all listed.
    if (m_proxy->rowCount() == 1)
        m_view->setRootIndex(m_proxy->index(0, 0));
    DataManager *manager = directory();
    // Opening the tree at the user's own entry depends on the setting and on the own node being
    // known.
    if (host().settings()->openDepDirectory() && manager->ownNode())
        setCurrentIndex(manager->ownNode()->personData()->findIndexInModel(organization().model()));
}

// Takes an index of the organization model, not of the proxy. If neither the row nor its parent is
// shown, nothing changes.
void tabWidget_ORG::setCurrentIndex(const QModelIndex &index)
{
    QModelIndex mapped = m_proxy->mapFromSource(index);
    // A hidden colleague is shown by their department.
    if (!mapped.isValid())
        mapped = m_proxy->mapFromSource(index.parent());
    if (!mapped.isValid())
        return;
    for (QModelIndex parent = mapped.parent(); parent.isValid(); parent = parent.parent())
        m_view->expand(parent);
    m_view->setCurrentIndex(mapped);
    // Setting the current index sends no click, so the click handler is called to bring up the
    // profile or the placeholder.
    onItemClicked(mapped);
    // This has to come last: expanding a long level above can switch the scroll mode, and
    // setScrollMode() jumps to the top.
    m_view->scrollTo(mapped, QAbstractItemView::PositionAtCenter);
}

// A colleague's row fills the profile pane; a department's row shows the placeholder and opens or
// closes. Rows of other types do nothing.
void tabWidget_ORG::onItemClicked(const QModelIndex &index)
{
    if (!index.isValid() || !m_detail)
        return;
    if (isColleague(index)) {
        showProfile(host(), m_detail, m_profile, index.data(IdRole).toString());
    } else if (isDepartment(index)) {
        showPlaceholder(m_detail, m_placeholder);
        m_view->setExpanded(index, !m_view->isExpanded(index));
        m_view->setCurrentIndex(index);
    }
}

void tabWidget_ORG::onViewDoubleClicked(const QModelIndex &index)
{
    if (!isColleague(index))
        return;
    chatEngine().setCurrentChat(BaseNode::Person, index.data(IdRole).toString());
}

QMenu *tabWidget_ORG::buildContextMenu(const QModelIndex &index)
{
    auto *menu = new QMenu(this);
    // Two or more selected rows, or a department under the mouse, leave just the bulk message. The
    // selection counts even when the click lands on empty space.
    if (m_view->selectionModel()->selectedRows().size() >= 2 || isDepartment(index)) {
        menu->addAction(tr("Send to group"), this, &tabWidget_ORG::onSendMessage);
        return menu;
    }
    DataManager *manager = directory();
    const QString id = index.data(IdRole).toString();
    // The user's own row, other node types and an invalid index get an empty menu, not null, so
    // the caller can run it without a test.
    if (!isColleague(index) || id == manager->ownUserId())
        return menu;

    menu->addAction(tr("Send message"), this, &tabWidget_ORG::onSendPersonMessage);
    menu->addAction(tr("Send file"), this, &tabWidget_ORG::onSendFile);
    menu->addSeparator();
    const bool reminded = host().onlineReminderList().contains(id);
    // The text says what choosing it does; a tick box beside it could only
    // contradict the text.
    QAction *reminder = menu->addAction(reminded ? tr("Cancel online reminder") : tr("Online reminder"));
    // The reminder takes its person from the action's data, while the message, file and contact
    // entries go by the view's current row.
    reminder->setData(id);
    connect(reminder, &QAction::triggered, this, &tabWidget_ORG::setOnlineReminder);

    const PersonData *record = manager->findPersonData(id);
    ContactsManager *contacts = manager->contactsManager();
    // Offered just for people who are not contacts yet: no valid index in the contacts model means
    // the person is not listed there.
    if (record && contacts && !record->findIndexInModel(contacts->model()).isValid()) {
        QMenu *add = menu->addMenu(QIcon(QStringLiteral(":/images/Work/address.png")), tr("Add to friend"));
        QAction *defaultCategory = add->addAction(tr("Default Group"), this, &tabWidget_ORG::onAddToContact);
        defaultCategory->setData(QString());
        const QMap<QString, ContactsDep *> &categories = contacts->categoryMap();
        for (auto it = categories.cbegin(); it != categories.cend(); ++it) {
            if (it.key().isEmpty() || !it.value())
                continue;
            // The visible text is the category's name, but its key is what travels with the action
            // and reaches onAddToContact().
            QAction *action = add->addAction(it.value()->name(), this, &tabWidget_ORG::onAddToContact);
            action->setData(it.key());
        }
    }
    return menu;
}

void tabWidget_ORG::onCustomContextMenuRequested(const QPoint &pos)
{
    // Empty space gives an invalid index, which buildContextMenu() accepts. The position is in
    // viewport coordinates, so the viewport and not the view maps it to the screen.
    const std::unique_ptr<QMenu> menu(buildContextMenu(m_view->indexAt(pos)));
    menu->exec(m_view->viewport()->mapToGlobal(pos));
}

int tabWidget_ORG::selectedPersonCount() const
{
    // A colleague selected together with their department is one person.
    OrganizationManager &org = organization();
    // The set drops repeats. A department of three selected with one of its members and one
    // outsider gives three ids, then a repeat, then a new one: 4 people.
    QSet<QString> people;
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    for (const QModelIndex &row : rows) {
        const QString id = row.data(IdRole).toString();
        if (isDepartment(row)) {
            const QStringList members = org.getDepPersonList(id);
            for (const QString &member : members)
                people.insert(member);
        } else if (isColleague(row)) {
            people.insert(id);
        }
    }
    return people.size();
}

void tabWidget_ORG::onSendMessage()
{
    DataManager *manager = directory();
    // The limit itself is still allowed: with a limit of 50, 50 people pass and 51 are refused. A
    // negative limit ends the test before anyone is counted, which spares listing the members of
    // large departments.
    const int limit = manager->roleRules().batchPersonLimit;
    // -1: the site sets no limit.
    if (limit >= 0 && selectedPersonCount() > limit) {
        QBaseMessageBox::tell(this, tr("Beyond the mass limit number(%1), please try again.").arg(limit),
                              QBaseMessageBox::warn);
        return;
    }
    // These are indexes of the proxy, as the view selects them, not of the organization model.
    chatEngine().createBulk(m_view->selectionModel()->selectedRows());
}

void tabWidget_ORG::onSendFile()
{
    sendFileToPerson(chatEngine(), this, m_view->currentIndex());
}

void tabWidget_ORG::onSendPersonMessage()
{
    const QModelIndex current = m_view->currentIndex();
    if (!isColleague(current))
        return;
    chatEngine().setCurrentChat(BaseNode::Person, current.data(IdRole).toString());
}

void tabWidget_ORG::setScrollMode(QAbstractItemView::ScrollMode mode)
{
    // Leaving early also keeps the scroll position: without it, opening a second long level would
    // jump back to the top.
    if (m_view->verticalScrollMode() == mode)
        return;
    // The switch lays the view out in the old mode first; with rows taken as
    // one height meanwhile, that measures one row, not every row.
    const bool uniform = m_view->uniformRowHeights();
    m_view->setUniformRowHeights(true);
    m_view->setVerticalScrollMode(mode);
    // Put back at once, because the proxy can make a row taller than the others and uniform
    // heights would draw them all alike.
    m_view->setUniformRowHeights(uniform);
    // The offset of the old mode means nothing in the new one.
    m_view->scrollToTop();
}

// Moves the view just far enough to show the row in full. The rectangles are in viewport
// coordinates, so they are measured again after a step.
void tabWidget_ORG::showWhole(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    QRect row = m_view->visualRect(index);
    const QRect area = m_view->viewport()->rect();
    QScrollBar *bar = m_view->verticalScrollBar();
    if (m_view->verticalScrollMode() == QAbstractItemView::ScrollPerItem) {
        // A row a step: a viewport's worth of steps at most.
        while (row.bottom() > area.bottom() && row.top() > area.top() && bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + 1);
            row = m_view->visualRect(index);
        }
        return;
    }
    // Scrolls by the part cut off below, but no further than brings the row's top to the upper
    // edge. In a viewport from 0 to 599, a row from 560 to 639 moves by min(40, 560) = 40. A row
    // from 30 to 700 is too tall to fit and moves by min(101, 30) = 30, which shows its start. A
    // row cut off just at the top is pulled down to the edge instead.
    if (row.bottom() > area.bottom())
        bar->setValue(bar->value() + qMin(row.bottom() - area.bottom(), row.top() - area.top()));
    else if (row.top() < area.top())
        bar->setValue(bar->value() + row.top() - area.top());
}

// Does nothing unless a menu action called it, since the person's id comes from that action.
void tabWidget_ORG::setOnlineReminder()
{
    if (const auto *action = qobject_cast<QAction *>(sender()))
        toggleOnlineReminder(host(), action->data().toString());
}

void tabWidget_ORG::onAddToContact()
{
    const auto *action = qobject_cast<QAction *>(sender());
    const QModelIndex current = m_view->currentIndex();
    // The person is read from the current row and the category from the action, so both are
    // checked before the contact is added.
    if (!action || !current.isValid() || !isColleague(current))
        return;
    host().addContact(current.data(IdRole).toString(), action->data().toString(), nullptr);
}
