// The organisation tab of a client logged in to the test server: view
// options, the menus per selection, the bulk limit, online reminders,
// adding a contact, revealing rows, and the detail pane.

#include "Chat/Engine/chatmanager.h"
#include "Data/contactsdep.h"
#include "Data/contactsmodel.h"
#include "Data/personnode.h"
#include "Tool/PersonInfoWidget/personprofilewidget.h"
#include "View/organizationproxymodel.h"
#include "View/orgtreeview.h"
#include "Workstation/defaultpicwidget.h"
#include "Workstation/sendfilechooser.h"
#include "Workstation/tabwidget_org.h"
#include "support/appsession.h"
#include "support/apptestmain.h"
#include "support/menuentries.h"
#include "support/screenshots.h"

#include <QActionGroup>
#include <QMenu>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTemporaryFile>

#include <functional>
#include <memory>

namespace {

// Matches an action's own text or the title of its submenu, so submenu entries and plain ones are
// found alike. The first match wins, and nullptr means that the menu has no such entry.
QAction *entry(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text || (action->menu() && action->menu()->title() == text))
            return action;
    }
    return nullptr;
}

// An empty text stands for a group with nothing checked, so a comparison fails with a readable
// message instead of following a null action.
QString checkedText(const QActionGroup *group)
{
    return group->checkedAction() ? group->checkedAction()->text() : QString();
}

// Counts the rows the view measures; draws and sizes as the tab's own.
class CountingDelegate : public QStyledItemDelegate
{
public:
    // The inner delegate is borrowed: it must outlive this one and is not deleted here.
    explicit CountingDelegate(QAbstractItemDelegate *inner) : m_inner(inner) {}
    // Counts calls, not distinct rows: a row measured twice adds two.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++sized;
        return m_inner->sizeHint(option, index);
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        m_inner->paint(painter, option, index);
    }
    mutable int sized = 0;

private:
    QAbstractItemDelegate *m_inner;
};

} // namespace

// The slots share one tab, one session and one organisation, and Qt Test runs them in the order
// declared. The last two tests replace the organisation, so a test that relies on m_department has
// to stand before them. Tests that change options, limits or the selection put them back for the
// next one.
class TestTabWidgetOrg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void optionsFromSettings_data();
    void optionsFromSettings();
    void optionsChange();
    void viewMenu();
    void contextMenus_data();
    void contextMenus();
    void addToFriend();
    void onlineReminder();
    void bulkLimit_data();
    void bulkLimit();
    void clicksAndDoubleClicks();
    void sendFile();
    void hiddenColleagueShowsDepartment();
    // Replaces the organisation.
    void singleTopDepartmentIsRoot();
    void wideLevelMeasuresRowsShown_data();
    void wideLevelMeasuresRowsShown();

private:
    // The proxy row of a department (loaded, expanded) and of its members.
    QModelIndex departmentRow(const QString &id) const;
    // An empty userId asks for the first person who is not the own account.
    QModelIndex memberRow(const QModelIndex &department, const QString &userId) const;
    QModelIndex colleagueRow(bool inContacts) const;
    void select(const QModelIndexList &rows);
    QString ownId() const { return AppSession::directory()->ownUserId(); }

    AppSession m_session;
    tabWidget_ORG *m_tab = nullptr;
    QWidget *m_detail = nullptr;
    QString m_department; // a department with members, some not contacts
};

// Logs in, builds the tab with its detail pane and picks m_department. If a check fails here, Qt
// Test runs none of the test functions.
void TestTabWidgetOrg::initTestCase()
{
    QVERIFY(m_session.login());
    m_tab = new tabWidget_ORG(*AppSession::app());
    m_detail = m_tab->createChild();
    m_tab->resize(300, 600);
    m_tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_tab));
    const Company &company = m_session.server.company();
    // Only the second level is searched, and the first match is kept. Three members leave at least
    // two colleagues even if the own account is one of them, which the "two colleagues" menu
    // needs.
    for (const QString &top : company.topDepartments()) {
        for (const QString &child : company.department(top)->children) {
            if (m_department.isEmpty() && company.department(child)->members.size() >= 3
                && company.department(child)->children.isEmpty())
                m_department = child;
        }
    }
    QVERIFY(!m_department.isEmpty());
}

void TestTabWidgetOrg::cleanupTestCase()
{
    // Drops a chooser that sendFile may have left behind: a failed check there returns early, and
    // its lambda refers to a local variable of that function.
    SendFileChooser::setChooser(nullptr);
    delete m_detail;
    delete m_tab;
}

// Maps the department's node from the source model to the proxy the view shows. Expanding is a
// lasting side effect on the view. The plain index returned is good only until the rows move, so
// tests that wait for the server keep a persistent one.
QModelIndex TestTabWidgetOrg::departmentRow(const QString &id) const
{
    OrganizationManager *org = AppSession::directory()->organizationManager();
    const QModelIndex source = org->model()->getIndexByNode(org->departmentNode(id));
    const QModelIndex row = m_tab->proxy()->mapFromSource(source);
    // Starts at the row itself, so the department is opened along with everything above it. An
    // invalid row skips the loop and is returned as it is.
    for (QModelIndex parent = row; parent.isValid(); parent = parent.parent())
        m_tab->view()->expand(parent);
    return row;
}

// Looks through the direct children in the order shown. With a userId the id alone decides;
// without one, the row must have node type 2 and not be the own account. An invalid index means no
// match.
QModelIndex TestTabWidgetOrg::memberRow(const QModelIndex &department, const QString &userId) const
{
    const QAbstractItemModel *model = m_tab->view()->model();
    for (int row = 0; row < model->rowCount(department); ++row) {
        const QModelIndex index = model->index(row, 0, department);
        if (userId.isEmpty() ? index.data(NodeTypeRole).toInt() == 2 && index.data(IdRole).toString() != ownId()
                             : index.data(IdRole).toString() == userId)
            return index;
    }
    return QModelIndex();
}

// Finds the first colleague whose presence in the contacts equals the flag, the own account
// excepted. Departments tried on the way stay expanded, and the result is invalid if nobody fits.
QModelIndex TestTabWidgetOrg::colleagueRow(bool inContacts) const
{
    ContactsManager *contacts = AppSession::directory()->contactsManager();
    OrganizationManager *org = AppSession::directory()->organizationManager();
    for (auto it = org->departmentMap().cbegin(); it != org->departmentMap().cend(); ++it) {
        const QStringList members = it.value()->getPersonList();
        for (const QString &id : members) {
            if (id != ownId() && contacts->userMap().contains(id) == inContacts) {
                const QModelIndex department = departmentRow(it.key());
                const QModelIndex row = memberRow(department, id);
                if (row.isValid())
                    return row;
            }
        }
    }
    return QModelIndex();
}

// Replaces the selection with whole rows and makes the last one current. An empty list only
// clears, which is how the tests tidy up.
void TestTabWidgetOrg::select(const QModelIndexList &rows)
{
    QItemSelectionModel *selection = m_tab->view()->selectionModel();
    selection->clearSelection();
    for (const QModelIndex &row : rows)
        selection->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current index without touching the selection just made.
    if (!rows.isEmpty())
        selection->setCurrentIndex(rows.last(), QItemSelectionModel::NoUpdate);
}

void TestTabWidgetOrg::optionsFromSettings_data()
{
    QTest::addColumn<int>("iconSize");
    QTest::addColumn<bool>("personFirst");
    QTest::addColumn<bool>("hideOffline");
    QTest::addColumn<QString>("avatar");
    QTest::addColumn<QString>("sort");

    QTest::newRow("defaults") << 0 << true << false << "Displays large avatar when selected" << "Personn preferred";
    QTest::newRow("large") << 1 << false << true << "Large avatar" << "Department preferred";
    QTest::newRow("small") << 2 << true << false << "Small avatar" << "Personn preferred";
    // 5 is outside the modes 0 to 2 of the rows above: the menu is expected to check "Small
    // avatar" while the proxy still reports 5.
    QTest::newRow("unknown mode") << 5 << true << true << "Small avatar" << "Personn preferred";
}

// Writes the settings first and then builds a second tab, because what is tested is how a new tab
// takes them over. The shared m_tab is not looked at.
void TestTabWidgetOrg::optionsFromSettings()
{
    QFETCH(int, iconSize);
    QFETCH(bool, personFirst);
    QFETCH(bool, hideOffline);
    QFETCH(QString, avatar);
    QFETCH(QString, sort);

    AppSettings *settings = AppSession::app()->settings();
    settings->setIconSize(iconSize);
    settings->setPersonFirst(personFirst);
    // The flag runs the other way from its name: true here means that offline contacts are hidden.
    settings->setShowOnline(hideOffline);
    tabWidget_ORG tab(*AppSession::app());
    QCOMPARE(checkedText(tab.avatarGroup()), avatar);
    QCOMPARE(checkedText(tab.sortGroup()), sort);
    QCOMPARE(tab.hideOfflineAction()->isChecked(), hideOffline);
    QCOMPARE(tab.proxy()->iconState(), iconSize);
    QCOMPARE(tab.proxy()->personFirst(), personFirst);
    QCOMPARE(tab.proxy()->hidesOffline(), hideOffline);
    // The settings belong to the shared application, so they return to the values of the
    // "defaults" row, from which optionsChange starts.
    settings->setIconSize(0);
    settings->setPersonFirst(true);
    settings->setShowOnline(false);
}

// Triggers each option on the shared tab and checks that both the proxy and the stored setting
// follow, first away from the defaults and then back.
void TestTabWidgetOrg::optionsChange()
{
    AppSettings *settings = AppSession::app()->settings();
    // Triggers the action as a click would. If no text matches, nothing happens and the comparison
    // after the call fails.
    auto pick = [](QActionGroup *group, const QString &text) {
        for (QAction *action : group->actions()) {
            if (action->text() == text)
                action->trigger();
        }
    };
    pick(m_tab->avatarGroup(), QStringLiteral("Large avatar"));
    QCOMPARE(m_tab->proxy()->iconState(), 1);
    QCOMPARE(settings->iconSize(), 1);
    pick(m_tab->sortGroup(), QStringLiteral("Department preferred"));
    QCOMPARE(m_tab->proxy()->personFirst(), false);
    QCOMPARE(settings->personFirst(), false);
    m_tab->hideOfflineAction()->trigger();
    QCOMPARE(m_tab->proxy()->hidesOffline(), true);
    QCOMPARE(settings->showOnline(), true);

    pick(m_tab->avatarGroup(), QStringLiteral("Displays large avatar when selected"));
    pick(m_tab->sortGroup(), QStringLiteral("Personn preferred"));
    // The action toggles, so this second trigger undoes the first.
    m_tab->hideOfflineAction()->trigger();
    QCOMPARE(settings->iconSize(), 0);
    QCOMPARE(settings->personFirst(), true);
    QCOMPARE(settings->showOnline(), false);
}

// The menu is built for the caller, who deletes it. The hide action has to survive that, as
// hiddenColleagueShowsDepartment triggers it again.
void TestTabWidgetOrg::viewMenu()
{
    QMenu *menu = m_tab->buildViewMenu();
    QCOMPARE(menuEntries(menu), (QStringList{"Avatar", "Sort Display", "Hide offline contacts"}));
    QCOMPARE(menuEntries(entry(menu, "Avatar")->menu()),
             (QStringList{"Small avatar", "Large avatar", "Displays large avatar when selected"}));
    QCOMPARE(menuEntries(entry(menu, "Sort Display")->menu()),
             (QStringList{"Personn preferred", "Department preferred"}));
    // The tab's own actions: their checks outlive the menu.
    QCOMPARE(entry(menu, "Hide offline contacts"), m_tab->hideOfflineAction());
    delete menu;
}

void TestTabWidgetOrg::contextMenus_data()
{
    QTest::addColumn<QString>("case_");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("two colleagues") << "two" << QStringList{"Send to group"};
    QTest::newRow("department") << "department" << QStringList{"Send to group"};
    // The own account offers nothing at all: the menu is built but has no entries.
    QTest::newRow("own row") << "own" << QStringList{};
    QTest::newRow("colleague") << "colleague"
                               << QStringList{"Send message", "Send file", "-", "Online reminder", "Add to friend"};
    QTest::newRow("colleague already a contact")
        << "contact" << QStringList{"Send message", "Send file", "-", "Online reminder"};
}

// Each case selects its rows and leaves in row the one the menu is opened on, which is always part
// of the selection.
void TestTabWidgetOrg::contextMenus()
{
    QFETCH(QString, case_);
    QFETCH(QStringList, expected);

    const QModelIndex department = departmentRow(m_department);
    QModelIndex row;
    if (case_ == QLatin1String("two")) {
        const QModelIndex first = memberRow(department, QString());
        QModelIndex second;
        // Continues below the first colleague until another row of node type 2 turns up; rows of
        // other types in between are passed over.
        for (int r = first.row() + 1; r < department.model()->rowCount(department) && !second.isValid(); ++r) {
            if (department.model()->index(r, 0, department).data(NodeTypeRole).toInt() == 2)
                second = department.model()->index(r, 0, department);
        }
        select({first, second});
        row = second;
    } else if (case_ == QLatin1String("department")) {
        select({department});
        row = department;
    } else if (case_ == QLatin1String("own")) {
        OrganizationManager *org = AppSession::directory()->organizationManager();
        row = m_tab->proxy()->mapFromSource(
            AppSession::directory()->getPersonData(ownId())->findIndexInModel(org->model()));
        // Whether the own account has a row depends on the company data, so its absence skips the
        // case instead of failing it.
        if (!row.isValid())
            QSKIP("the own account is in no department of this company");
        select({row});
    } else {
        // Serves both remaining cases: "contact" asks for someone already in the contacts,
        // "colleague" for someone who is not.
        row = colleagueRow(case_ == QLatin1String("contact"));
        select({row});
    }
    QVERIFY(row.isValid());
    QMenu *menu = m_tab->buildContextMenu(row);
    QCOMPARE(menuEntries(menu), expected);
    delete menu;
    select({});
}

// Checks the submenu of contact groups, then adds a colleague through it and follows the request
// to the server and back into the contacts.
void TestTabWidgetOrg::addToFriend()
{
    // Kept across re-sorting: presence updates reorder the rows meanwhile.
    const QPersistentModelIndex row = colleagueRow(false);
    // Read before anything is sent, as the id is needed after the menu and the selection are gone.
    const QString userId = row.data(IdRole).toString();
    select({row});
    QMenu *menu = m_tab->buildContextMenu(row);
    QAction *add = entry(menu, QStringLiteral("Add to friend"));
    QVERIFY(!add->icon().isNull());
    QStringList ids;
    QStringList names;
    for (QAction *action : add->menu()->actions()) {
        ids << action->data().toString();
        names << action->text();
    }
    ContactsManager *contacts = AppSession::directory()->contactsManager();
    QStringList categories = contacts->categoryMap().keys();
    // The empty key is taken out and put in front below, so the expected list is the same whether
    // or not the map holds one. With groups A and B the submenu must carry "", A, B.
    categories.removeAll(QString());
    QCOMPARE(ids, QStringList{QString()} + categories);
    QCOMPARE(names.first(), QStringLiteral("Default Group"));
    QCOMPARE(names.at(1), contacts->folderName(categories.first()));

    // Must come before the trigger, so that the packet awaited afterwards is the one this click
    // causes.
    m_session.skipPackets(Command::ContactAdd);
    // Position 0 is the default group, so 1 is the first named one, the same as
    // categories.first().
    add->menu()->actions().at(1)->trigger();
    delete menu;
    QVERIFY(m_session.nextPacketFor(Command::ContactAdd, userId));
    // The contacts change only after the server has answered, so this polls while events are
    // handled. The colleague stays a contact for the tests that follow.
    QTRY_VERIFY(contacts->members(categories.first()).contains(userId));
    select({});
}

// Switches a reminder on and off again, checking the request sent and the list that comes back
// each time. The list ends as it began.
void TestTabWidgetOrg::onlineReminder()
{
    // Kept across re-sorting: presence updates reorder the rows meanwhile.
    const QPersistentModelIndex row = colleagueRow(false);
    const QString userId = row.data(IdRole).toString();
    // With the user already on the list, the menu would offer the cancel entry and the first half
    // would have nothing to trigger.
    QVERIFY(!AppSession::app()->onlineReminderList().contains(userId));
    select({row});

    m_session.skipPackets(Command::SetUserConfig);
    QMenu *menu = m_tab->buildContextMenu(row);
    QAction *reminder = entry(menu, QStringLiteral("Online reminder"));
    // No tick box: one beside "Cancel online reminder" would say the opposite.
    QVERIFY(!reminder->isCheckable());
    reminder->trigger();
    delete menu;
    Packet request;
    QVERIFY(m_session.nextPacket(Command::SetUserConfig, &request));
    QVERIFY(QString::fromUtf8(request.body()).contains(userId));

    // The entry reads "Cancel" once the server's list has come back.
    QTRY_VERIFY(AppSession::app()->onlineReminderList().contains(userId));
    // Built anew, because the wording is expected to follow the list as it stands when the menu is
    // made.
    menu = m_tab->buildContextMenu(row);
    reminder = entry(menu, QStringLiteral("Cancel online reminder"));
    QVERIFY(reminder);
    QVERIFY(!reminder->isCheckable());
    reminder->trigger();
    delete menu;
    QVERIFY(m_session.nextPacket(Command::SetUserConfig, &request));
    // The request to cancel is told from the first one by the user's id no longer being in its
    // body.
    QVERIFY(!QString::fromUtf8(request.body()).contains(userId));
    QTRY_VERIFY(!AppSession::app()->onlineReminderList().contains(userId));
    select({});
}

void TestTabWidgetOrg::bulkLimit_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<int>("limitOffset"); // from the department's member count; -1000: no limit
    QTest::addColumn<bool>("sent");

    // With five members, say, an offset of 0 sets the limit to 5 and -1 sets it to 4. Five people
    // pass the first and are refused by the second: reaching the limit is still allowed.
    QTest::newRow("department at the limit") << "department" << 0 << true;
    QTest::newRow("department over the limit") << "department" << -1 << false;
    // One person more than the department has, against a limit equal to the department: 6 against
    // 5.
    QTest::newRow("department and an outsider") << "department+outsider" << 0 << false;
    // The member is already counted through the department, so the total stays at 5 and passes.
    QTest::newRow("department and its own member") << "department+member" << 0 << true;
    QTest::newRow("no limit") << "department+outsider" << -1000 << true;
}

// Selects a department, perhaps with one more person, sets the limit relative to its size and
// triggers "Send to group". The outcome is either one chat signal and no message box, or one
// refusal and no chat.
void TestTabWidgetOrg::bulkLimit()
{
    QFETCH(QString, selection);
    QFETCH(int, limitOffset);
    QFETCH(bool, sent);

    OrganizationManager *org = AppSession::directory()->organizationManager();
    const QModelIndex department = departmentRow(m_department);
    const int members = org->getDepPersonCount(m_department);
    QModelIndexList rows{department};
    if (selection.endsWith(QLatin1String("+member")))
        rows << memberRow(department, QString());
    if (selection.endsWith(QLatin1String("+outsider"))) {
        QModelIndex outsider;
        for (auto it = org->departmentMap().cbegin(); it != org->departmentMap().cend() && !outsider.isValid(); ++it) {
            // Passes over the department itself and those with departments below them, so the
            // outsider is looked for in leaf departments only.
            if (it.key() == m_department || it.value()->departmentCount() > 0)
                continue;
            for (const QString &id : it.value()->getPersonList()) {
                // People can belong to two departments. Someone who is also in m_department would
                // not raise the number of people.
                if (!org->getDepPersonList(m_department).contains(id)) {
                    outsider = memberRow(departmentRow(it.key()), id);
                    break;
                }
            }
        }
        QVERIFY(outsider.isValid());
        rows << outsider;
    }
    select(rows);
    // Makes sure that the rows are distinct and all selected; otherwise the numbers compared with
    // the limit would mean nothing.
    QCOMPARE(m_tab->view()->selectionModel()->selectedRows().size(), rows.size());

    // A reference to the live field: assigning to it changes the limit the application works with.
    int &limit = AppSession::directory()->m_batchPersonLimit;
    const int kept = limit;
    limit = limitOffset == -1000 ? -1 : members + limitOffset;
    m_session.boxes.clear();
    QSignalSpy chats(AppSession::app()->chatManager(), &ChatManager::sgnSetChat);
    QMenu *menu = m_tab->buildContextMenu(rows.last());
    QCOMPARE(menuEntries(menu), QStringList{"Send to group"});
    menu->actions().first()->trigger();
    delete menu;
    // Built while the changed limit is still in force, as the message quotes it.
    const QStringList refusal{QStringLiteral("Beyond the mass limit number(%1), please try again.").arg(limit)};
    // Restored before the checks, since a failing QCOMPARE returns from the function and would
    // leave the changed limit to later tests.
    limit = kept;
    QCOMPARE(m_session.boxes, sent ? QStringList() : refusal);
    QCOMPARE(chats.count(), sent ? 1 : 0);
    if (sent)
        QCOMPARE(chats.at(0).at(0).toInt(), 4);
    // A refused selection is left as it was.
    QCOMPARE(m_tab->view()->selectionModel()->selectedRows().size(), rows.size());
    select({});
}

// Calls the tab's handlers directly. A click on a department toggles it and shows the default
// picture, a click on a person loads the profile, and only a double click on a person opens a
// chat.
void TestTabWidgetOrg::clicksAndDoubleClicks()
{
    const QModelIndex department = departmentRow(m_department);
    // departmentRow has just expanded it; collapsed, the first click has to open it and the second
    // to close it.
    m_tab->view()->collapse(department);
    m_tab->onItemClicked(department);
    QVERIFY(m_tab->view()->isExpanded(department));
    QVERIFY(qobject_cast<DefaultPicWidget *>(m_tab->detailPane()->currentWidget()));
    m_tab->onItemClicked(department);
    QVERIFY(!m_tab->view()->isExpanded(department));
    m_tab->view()->expand(department);

    const QModelIndex row = memberRow(department, QString());
    const QString userId = row.data(IdRole).toString();
    m_session.skipPackets(Command::GetUserInfo);
    m_tab->onItemClicked(row);
    QVERIFY(m_session.nextPacketFor(Command::GetUserInfo, userId));
    QCOMPARE(m_tab->detailPane()->currentWidget(), m_tab->profilePane());
    QCOMPARE(m_tab->profilePane()->currentUserId(), userId);

    QSignalSpy chats(AppSession::app()->chatManager(), &ChatManager::sgnSetChat);
    m_tab->onViewDoubleClicked(department);
    QCOMPARE(chats.count(), 0);
    m_tab->onViewDoubleClicked(row);
    QCOMPARE(chats.count(), 1);
    QCOMPARE(chats.at(0), (QVariantList{2, userId}));
}

// Runs "Send file" with and without a chosen file, then "Send message", from one and the same
// menu. A chooser set by the test takes the place of the dialog.
void TestTabWidgetOrg::sendFile()
{
    // Kept across re-sorting: presence updates reorder the rows meanwhile.
    const QPersistentModelIndex row = colleagueRow(true);
    const QString userId = row.data(IdRole).toString();
    select({row});
    QTemporaryFile file;
    QVERIFY(file.open());
    QString chosen;
    // Captures chosen by reference, so the assignment further down changes the answer without a
    // new chooser. At first it returns an empty name, as if nothing had been picked, and no chat
    // may open.
    SendFileChooser::setChooser([&chosen](QWidget *) { return chosen; });
    QSignalSpy chats(AppSession::app()->chatManager(), &ChatManager::sgnSetChat);

    QMenu *menu = m_tab->buildContextMenu(row);
    entry(menu, QStringLiteral("Send file"))->trigger();
    QCOMPARE(chats.count(), 0);
    chosen = file.fileName();
    entry(menu, QStringLiteral("Send file"))->trigger();
    QCOMPARE(chats.count(), 1);
    QCOMPARE(chats.at(0), (QVariantList{2, userId}));
    entry(menu, QStringLiteral("Send message"))->trigger();
    QCOMPARE(chats.count(), 2);
    delete menu;
    // Has to happen before chosen goes out of scope, as the lambda refers to it.
    SendFileChooser::setChooser(nullptr);
    select({});
}

// Asks the tree for a colleague while offline people are hidden and expects their department to
// become current; once they are shown again, the same request must lead to the person.
void TestTabWidgetOrg::hiddenColleagueShowsDepartment()
{
    OrganizationManager *org = AppSession::directory()->organizationManager();
    // Called for its side effect only: it opens the department in the view.
    departmentRow(m_department);
    QString offline;
    for (const QString &id : org->getDepPersonList(m_department)) {
        // Some colleagues belong to two departments; the tree shows a hidden
        // one by the department of their first row.
        const PersonData *person = AppSession::directory()->findPersonData(id);
        if (id != ownId() && person && person->state() == PersonData::Offline
            && person->findIndexInModel(org->model()).parent().data(IdRole).toString() == m_department)
            offline = id;
    }
    if (offline.isEmpty())
        QSKIP("everyone of the department is online");
    // Toggles hiding on; the second trigger below switches it off again for the tests that follow.
    m_tab->hideOfflineAction()->trigger();
    org->setCurrentPerson(offline);
    QTRY_COMPARE(m_tab->view()->currentIndex().data(IdRole).toString(), m_department);
    m_tab->hideOfflineAction()->trigger();
    org->setCurrentPerson(offline);
    QTRY_COMPARE(m_tab->view()->currentIndex().data(IdRole).toString(), offline);
}

// Checks both layouts: with several top departments the view has no root index, while a single one
// becomes the root and its children are the first rows shown.
void TestTabWidgetOrg::singleTopDepartmentIsRoot()
{
    // The demo company has several divisions at the top: all are shown.
    QVERIFY(m_tab->proxy()->rowCount() > 1);
    QVERIFY(!m_tab->view()->rootIndex().isValid());

    // s2 is the id read back through IdRole and s1 names the department above. T2 and T3 therefore
    // lie under T1, which gives the count of 2 at the end.
    const QByteArray document = "<r><ao><o s1=\"\" s2=\"T1\" s3=\"Company\" s4=\"1\"/>"
                                "<o s1=\"T1\" s2=\"T2\" s3=\"Sales\" s4=\"1\"><u s1=\"U00003\" s2=\"Chen\" s3=\"1\"/></o>"
                                "<o s1=\"T1\" s2=\"T3\" s3=\"Lab\" s4=\"2\"/></ao></r>";
    // Replaces the whole organisation, so m_department names nothing in the tree from here on.
    QVERIFY(AppSession::directory()->organizationManager()->populate(document, 1));
    QTRY_VERIFY(m_tab->view()->rootIndex().isValid());
    QCOMPARE(m_tab->view()->rootIndex().data(IdRole).toString(), QStringLiteral("T1"));
    QCOMPARE(m_tab->view()->model()->rowCount(m_tab->view()->rootIndex()), 2);
}

void TestTabWidgetOrg::wideLevelMeasuresRowsShown_data()
{
    QTest::addColumn<int>("departments");
    QTest::addColumn<int>("scrollMode");
    QTest::newRow("a hundred, per pixel") << 100 << int(QAbstractItemView::ScrollPerPixel);
    QTest::newRow("thousands on one level") << 20000 << int(QAbstractItemView::ScrollPerItem);
    // Repeats the first case after the large one, to check that the view returns to scrolling per
    // pixel.
    QTest::newRow("a short tree again") << 100 << int(QAbstractItemView::ScrollPerPixel);
}

// Fills a single level with many departments and checks that the view measures only a small part
// of them, yet can still scroll to the last one and react to a click on it.
void TestTabWidgetOrg::wideLevelMeasuresRowsShown()
{
    QFETCH(int, departments);
    QFETCH(int, scrollMode);
    OrgTreeView *view = m_tab->view();
    QByteArray document = "<r><ao>";
    // Listed backwards: the order shown is the client's.
    for (int i = departments - 1; i >= 0; --i) {
        // Without s1, each department is at the top. The number in s4 gives the order expected:
        // with 20000 of them W19999 must come last, whereas sorting by name as text would put
        // "Department 9999" there.
        const QByteArray n = QByteArray::number(i);
        document += "<o s2=\"W" + n + "\" s3=\"Department " + n + "\" s4=\"" + n + "\"/>";
    }
    document += "</ao></r>";

    QAbstractItemDelegate *own = view->itemDelegate();
    CountingDelegate counting(own);
    view->setItemDelegate(&counting);
    // The deleter deletes nothing: it hands the view its own delegate back, also when a failed
    // check returns early. Declared after counting, it runs before counting is destroyed, so the
    // view is not left with a dangling delegate.
    const std::unique_ptr<QAbstractItemDelegate, std::function<void(QAbstractItemDelegate *)>> restore(
        own, [view](QAbstractItemDelegate *delegate) { view->setItemDelegate(delegate); });
    QVERIFY(AppSession::directory()->organizationManager()->populate(document, 1));
    QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), departments);
    QTRY_COMPARE(int(view->verticalScrollMode()), scrollMode);
    // A point just inside the top left corner, so the row found there is the first one shown.
    QTRY_VERIFY(view->indexAt(QPoint(5, 5)).isValid());
    QCOMPARE(view->indexAt(QPoint(5, 5)).data(IdRole).toString(), QStringLiteral("W0"));
    // Shown, only about a screen of rows is measured, never the level.
    QVERIFY2(counting.sized < 400, qPrintable(QString::number(counting.sized)));

    // Scrolled to the end, the last department opens with a click.
    QScrollBar *bar = view->verticalScrollBar();
    bar->setValue(bar->maximum());
    const QModelIndex last = view->model()->index(departments - 1, 0, view->rootIndex());
    // Waits until the row lies wholly inside the viewport, since a click outside it would not
    // reach the row.
    QTRY_VERIFY(view->viewport()->rect().contains(view->visualRect(last)));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(last).center());
    QTRY_COMPARE(view->currentIndex().data(IdRole).toString(), QStringLiteral("W%1").arg(departments - 1));
    QTRY_VERIFY(m_tab->detailPane()->currentWidget() == m_tab->placeholderPane());
    // The name depends on the count alone, so the third case writes over the picture of the first.
    m_tab->grab().save(screenshotFolder() + QStringLiteral("/org_wide_level_%1.png").arg(departments));
}

VEL_APP_TEST_MAIN(TestTabWidgetOrg)
#include "tst_tabwidget_org.moc"
