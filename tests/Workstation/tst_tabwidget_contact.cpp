// The contacts tab of a client logged in to the test server: the menus of
// categories and contacts, the requests they send, the name dialog's rules,
// and the profile pane that follows the current row.

#include "Chat/Engine/chatmanager.h"
#include "Network/commonsocket.h"
#include "Data/contactsdep.h"
#include "Data/contactsmodel.h"
#include "Tool/PersonInfoWidget/personprofilewidget.h"
#include "Tool/gettextdialog.h"
#include "View/baseproxymodel.h"
#include "View/orgtreeview.h"
#include "Workstation/defaultpicwidget.h"
#include "Workstation/sendfilechooser.h"
#include "Workstation/tabwidget_contact.h"
#include "support/appsession.h"
#include "support/apptestmain.h"

#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryFile>

namespace {

// Separators become "-", so a single list comparison covers the texts, their order and the places
// of the separators.
QStringList entries(const QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Searches the menu's own actions only and does not descend into submenus. It returns null when no
// text matches, and the first match wins when a text occurs twice.
QAction *entry(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and the cases share one login and
// one tab. What a case does to the contacts stays for the next: one contact is moved to the
// default category, two are removed, and the last case deletes the categories. Each case therefore
// looks up its rows anew with someContact() or categoryRow() and selects the row it needs.
class TestTabWidgetContact : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startsOnFirstContact();
    void menus_data();
    void menus();
    void moveToOffersTheOtherCategories();
    void nameDialogRules_data();
    void nameDialogRules();
    void categoryRequests();
    void defaultCategoryIsNotRenamedOrRemoved();
    void removingAContact_data();
    void removingAContact();
    void chatAndSendFile();
    void profileFollowsCurrentRow();
    void noMoveToWithOneCategory();

private:
    // Returns an invalid index when no top-level row has the id. The default category is found
    // with an empty string.
    QModelIndex categoryRow(const QString &id) const;
    // The first contact of a category with contacts, and its category.
    QModelIndex someContact() const;

    AppSession m_session;
    tabWidget_contact *m_tab = nullptr;
    QWidget *m_detail = nullptr;
    QStringList m_dialogs;
};

// The login comes first because the tab is built on the logged-in application. The widget from
// createChild() is kept apart from the tab, and cleanupTestCase() deletes both.
void TestTabWidgetContact::initTestCase()
{
    QVERIFY(m_session.login());
    m_tab = new tabWidget_contact(*AppSession::app());
    m_detail = m_tab->createChild();
    m_tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_tab));
}

// The answer handler and the file chooser are static, so they would outlive this object. They are
// cleared in case a failed check left a case before its own reset.
void TestTabWidgetContact::cleanupTestCase()
{
    GetTextDialog::setAnswerHandler(nullptr);
    SendFileChooser::setChooser(nullptr);
    delete m_detail;
    delete m_tab;
}

QModelIndex TestTabWidgetContact::categoryRow(const QString &id) const
{
    const QAbstractItemModel *model = m_tab->view()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        // Compared as strings, so a row without any IdRole data would also match the empty id.
        if (model->index(row, 0).data(IdRole).toString() == id)
            return model->index(row, 0);
    }
    return QModelIndex();
}

// Skips the default category, whose id is empty, so the contact found can still be moved there.
// Once a contact has been moved to the default category, later calls no longer return it. The
// result is invalid when no other category has contacts.
QModelIndex TestTabWidgetContact::someContact() const
{
    const QAbstractItemModel *model = m_tab->view()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex category = model->index(row, 0);
        if (model->rowCount(category) > 0 && !category.data(IdRole).toString().isEmpty())
            return model->index(0, 0, category);
    }
    return QModelIndex();
}

// Has to run before the cases that select rows themselves, since it checks the selection the tab
// makes on its own.
void TestTabWidgetContact::startsOnFirstContact()
{
    const QAbstractItemModel *model = m_tab->view()->model();
    QModelIndex first;
    // Stops at the first category that has contacts. Each category passed on the way must be
    // expanded or empty; with an empty first category and two contacts in the second, the row
    // expected is the second category's row 0.
    for (int row = 0; row < model->rowCount() && !first.isValid(); ++row) {
        QVERIFY(m_tab->view()->isExpanded(model->index(row, 0)) || model->rowCount(model->index(row, 0)) == 0);
        if (model->rowCount(model->index(row, 0)) > 0)
            first = model->index(0, 0, model->index(row, 0));
    }
    // Polls instead of comparing once, so the tab may make its selection after the window is
    // shown.
    QTRY_COMPARE(m_tab->view()->currentIndex(), first);
    QVERIFY(m_tab->profilePane());
    QCOMPARE(m_tab->detailPane()->currentWidget(), m_tab->profilePane());
}

void TestTabWidgetContact::menus_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("no row") << "none" << QStringList{"Create a category"};
    QTest::newRow("category") << "category"
                              << QStringList{"Create a category", "Rename Friend Group", "Remove Friend Group"};
    // The default category offers the same entries as the others. That renaming and removing do
    // nothing there is checked in defaultCategoryIsNotRenamedOrRemoved().
    QTest::newRow("default category") << "default"
                                      << QStringList{"Create a category", "Rename Friend Group",
                                                     "Remove Friend Group"};
    QTest::newRow("contact") << "contact"
                             << QStringList{"Send message", "Send file", "-", "Remove contact", "Move to"};
}

void TestTabWidgetContact::menus()
{
    QFETCH(QString, row);
    QFETCH(QStringList, expected);

    QModelIndex index;
    if (row == QLatin1String("category"))
        index = someContact().parent();
    else if (row == QLatin1String("default"))
        index = categoryRow(QString());
    else if (row == QLatin1String("contact"))
        index = someContact();
    // Makes sure the wanted row was found. Without this, a missing contact would give an invalid
    // index and the case would be testing the menu for no row.
    QCOMPARE(index.isValid(), row != QLatin1String("none"));
    QMenu *menu = m_tab->buildContextMenu(index);
    QCOMPARE(entries(menu), expected);
    delete menu;
}

// Checks the submenu's entries first, then triggers the first one and follows the move to the
// server and back into the directory.
void TestTabWidgetContact::moveToOffersTheOtherCategories()
{
    const QModelIndex contact = someContact();
    const QString holder = contact.parent().data(IdRole).toString();
    const QString userId = contact.data(IdRole).toString();
    QMenu *menu = m_tab->buildContextMenu(contact);
    QMenu *move = entry(menu, QStringLiteral("Move to"))->menu();
    QStringList ids;
    QStringList names;
    for (QAction *action : move->actions()) {
        ids << action->data().toString();
        names << action->text();
    }
    // The comparison covers the order as well: the entries must follow the keys of categoryMap(),
    // with only the contact's present category left out.
    QStringList expected = AppSession::directory()->contactsManager()->categoryMap().keys();
    expected.removeAll(holder);
    QCOMPARE(ids, expected);
    QVERIFY(!ids.contains(holder));
    QCOMPARE(names.first(), QStringLiteral("Default group"));

    // The default category is the empty id.
    m_tab->view()->setCurrentIndex(contact);
    // Done before the trigger, so that the packet read below is the one this action sends and not
    // one left from before.
    m_session.skipPackets(Command::ContactMove);
    move->actions().first()->trigger();
    // The menu owns the actions, so it can go only after the trigger. The ids and names compared
    // above are copies.
    delete menu;
    Packet request;
    QVERIFY(m_session.nextPacket(Command::ContactMove, &request));
    QCOMPARE(request.parameters(), QStringList{userId});
    // The target is the default category, so its id is empty. Qt treats a null and an empty
    // QByteArray as equal here.
    QCOMPARE(request.property(QStringLiteral("newgroupid")), QByteArray());
    QCOMPARE(QString::fromUtf8(request.property(QStringLiteral("oldgroupid"))), holder);
    // Waits until the directory has taken over the move, so that the next case does not start with
    // this contact still in its old category.
    QTRY_VERIFY(AppSession::directory()->contactsManager()->members(QString()).contains(userId));
}

// "entered" is what ask() should hand over, and it counts only where "acceptable" is true; for a
// refused text no name is expected at all.
void TestTabWidgetContact::nameDialogRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("acceptable");
    QTest::addColumn<QString>("entered");

    QTest::newRow("new name") << "Partners" << true << "Partners";
    QTest::newRow("spaces made single") << "  New   team " << true << "New team";
    QTest::newRow("taken") << "同事" << false << "同事";
    QTest::newRow("taken after simplifying") << " 同事 " << false << "同事";
    QTest::newRow("case counts") << "partners" << true << "partners";
    QTest::newRow("blank") << "   " << false << "";
    // 26 letters go in and the first 20, a to t, remain. The length is cut rather than refused, so
    // the text stays acceptable.
    QTest::newRow("cut at 20") << "abcdefghijklmnopqrstuvwxyz" << true << "abcdefghijklmnopqrst";
}

void TestTabWidgetContact::nameDialogRules()
{
    QFETCH(QString, text);
    QFETCH(bool, acceptable);
    QFETCH(QString, entered);

    GetTextDialog dialog(QStringLiteral("t"), {QStringLiteral("同事"), QStringLiteral("Partner")}, QString());
    dialog.setText(text);
    QCOMPARE(dialog.isAcceptable(), acceptable);
    // text() gives the field as typed, cut at 20 characters but with its spaces. "  New   team "
    // comes back unchanged here, while the callback of ask() below receives "New team".
    QCOMPARE(dialog.text(), text.left(20));

    // Opened without waiting, the name comes only when OK could be pressed.
    GetTextDialog::setAnswerHandler([&text](GetTextDialog *opened) {
        opened->setText(text);
        return int(QDialog::Accepted);
    });
    // A failing QCOMPARE returns from the function at once. The guard still clears the handler,
    // which holds a reference to the local text.
    auto reset = qScopeGuard([] { GetTextDialog::setAnswerHandler(nullptr); });
    QStringList names;
    QObject context;
    GetTextDialog::ask(QStringLiteral("t"), dialog.takenNames(), QString(), nullptr, &context,
                       [&names](const QString &name) { names << name; });
    // The handler answers Accepted for every text, so an empty list shows that ask() itself held
    // back a name that was not acceptable.
    QCOMPARE(names, acceptable ? QStringList{entered} : QStringList());
}

// Takes one category through its life: created from the menu, renamed, then deleted. Renaming and
// deleting work on the current row, so the selection made before the rename also serves both
// attempts to delete.
void TestTabWidgetContact::categoryRequests()
{
    QStringList titles;
    QStringList taken;
    GetTextDialog::setAnswerHandler([&](GetTextDialog *dialog) {
        titles << dialog->windowTitle();
        taken = dialog->takenNames();
        dialog->setText(QStringLiteral("Partners"));
        return int(QDialog::Accepted);
    });

    m_session.skipPackets(Command::CategoryCreate);
    QMenu *menu = m_tab->buildContextMenu(QModelIndex());
    menu->actions().first()->trigger();
    delete menu;
    Packet request;
    QVERIFY(m_session.nextPacket(Command::CategoryCreate, &request));
    QCOMPARE(request.parameterAt(0), QStringLiteral("Partners"));
    QCOMPARE(taken, m_tab->categoryNames());
    QVERIFY(taken.contains(QStringLiteral("同事")));

    // The server's reply adds the category; renaming it sends its id.
    QTRY_VERIFY(m_tab->categoryNames().contains(QStringLiteral("Partners")));
    // The test knows the new category only by name, so its id is looked up in the directory. The
    // rename and delete requests are then compared with this id.
    QString partners;
    for (auto it = AppSession::directory()->contactsManager()->categoryMap().cbegin();
         it != AppSession::directory()->contactsManager()->categoryMap().cend(); ++it) {
        if (it.value()->name() == QLatin1String("Partners"))
            partners = it.key();
    }
    GetTextDialog::setAnswerHandler([&](GetTextDialog *dialog) {
        titles << dialog->windowTitle();
        dialog->setText(QStringLiteral("Suppliers"));
        return int(QDialog::Accepted);
    });
    m_tab->view()->setCurrentIndex(categoryRow(partners));
    m_session.skipPackets(Command::CategoryRename);
    m_tab->onRenameGroup();
    QVERIFY(m_session.nextPacket(Command::CategoryRename, &request));
    QCOMPARE(request.parameters(), (QStringList{partners, QStringLiteral("Suppliers")}));
    // Both handlers append to the same list: the first title is from the dialog for creating, the
    // second from the one for renaming.
    QCOMPARE(titles, (QStringList{"Rename friend group", "Please enter a new name"}));

    // Removing asks first; declining sends nothing.
    m_session.boxAnswer = QDialog::Rejected;
    m_session.boxes.clear();
    m_session.skipPackets(Command::CategoryDelete);
    m_tab->onDeleteGroup();
    QCOMPARE(m_session.boxes.size(), 1);
    QVERIFY(m_session.boxes.first().startsWith(QStringLiteral("Are you sure you want to delete the group?")));
    // The packet must not come, so the wait is kept short with 300; the check would pass at once
    // only if it did not wait at all.
    QVERIFY(!m_session.nextPacket(Command::CategoryDelete, nullptr, 300));
    m_session.boxAnswer = QDialog::Accepted;
    m_tab->onDeleteGroup();
    QVERIFY(m_session.nextPacket(Command::CategoryDelete, &request));
    // The id is still the one found before the rename, since renaming changes only the name.
    QCOMPARE(request.parameterAt(0), partners);
    GetTextDialog::setAnswerHandler(nullptr);
}

// Both methods must return before asking anything. A rename would show up in the dialog counter, a
// removal in the session's list of message boxes.
void TestTabWidgetContact::defaultCategoryIsNotRenamedOrRemoved()
{
    int dialogs = 0;
    GetTextDialog::setAnswerHandler([&dialogs](GetTextDialog *) {
        ++dialogs;
        return int(QDialog::Accepted);
    });
    m_session.boxes.clear();
    m_tab->view()->setCurrentIndex(categoryRow(QString()));
    m_tab->onRenameGroup();
    m_tab->onDeleteGroup();
    QCOMPARE(dialogs, 0);
    QVERIFY(m_session.boxes.isEmpty());
    GetTextDialog::setAnswerHandler(nullptr);
}

// The commands are stored as int, a type QVariant knows without registration, and are cast back
// where they are used.
void TestTabWidgetContact::removingAContact_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("command");

    QTest::newRow("plain") << 0 << int(Command::ContactRemove);
    QTest::newRow("by verification") << 0x400 << int(Command::ContactRemoveNamed);
}

void TestTabWidgetContact::removingAContact()
{
    QFETCH(int, flags);
    QFETCH(int, command);

    // loginValues() is const, so the cast is needed to switch the flags of the running session for
    // this one call.
    auto &login = const_cast<LoginValues &>(AppSession::app()->loginValues());
    const int kept = login.featureFlags;
    login.featureFlags = flags;
    const QModelIndex contact = someContact();
    // The ids and the name are copied out now, because the server's answer removes the row and the
    // index can then no longer be read.
    const QString userId = contact.data(IdRole).toString();
    const QString categoryId = contact.parent().data(IdRole).toString();
    const QString name = contact.data().toString();
    m_tab->view()->setCurrentIndex(contact);
    m_session.boxes.clear();
    m_session.skipPackets(quint16(command));
    m_tab->OnRemoveContact();
    // Put back before the first check, since a failing check returns early and would leave the
    // changed flags to the later cases.
    login.featureFlags = kept;
    Packet request;
    QVERIFY(m_session.nextPacket(quint16(command), &request));
    // ContactRemove carries only the user's id, ContactRemoveNamed the id and the displayed name.
    // In both cases the category travels as the "groupid" property.
    const QStringList expected = Command(command) == Command::ContactRemove ? QStringList{userId} : QStringList{userId, name};
    QCOMPARE(request.parameters(), expected);
    QCOMPARE(QString::fromUtf8(request.property(QStringLiteral("groupid"))), categoryId);
    QVERIFY(m_session.boxes.isEmpty());
    // The server's answer takes the row away; had it come later, it would
    // have removed the row a later case selected.
    QTRY_VERIFY(!AppSession::directory()->contactsManager()->members(categoryId).contains(userId));
}

// Both actions work on the current row and are observed through sgnSetChat, which carries 2 and
// the user's id for a contact. For the file, the test checks that the conversation opens, not the
// transfer.
void TestTabWidgetContact::chatAndSendFile()
{
    const QModelIndex contact = someContact();
    const QString userId = contact.data(IdRole).toString();
    m_tab->view()->setCurrentIndex(contact);
    QSignalSpy chats(AppSession::app()->chatManager(), &ChatManager::sgnSetChat);
    m_tab->OnChat();
    QCOMPARE(chats.count(), 1);
    QCOMPARE(chats.at(0), (QVariantList{2, userId}));

    // A cancelled choice sends nothing.
    int asked = 0;
    // An empty name stands for a cancelled choice. The counter shows that the chooser was reached,
    // so the missing signal is due to the cancel.
    SendFileChooser::setChooser([&asked](QWidget *) {
        ++asked;
        return QString();
    });
    m_tab->onSendFile();
    QCOMPARE(asked, 1);
    QCOMPARE(chats.count(), 1);
    // A chosen file goes to the colleague's conversation.
    QTemporaryFile file;
    // A QTemporaryFile has a name only once it has been opened. The file exists until this
    // function ends, so it is there when onSendFile() runs.
    QVERIFY(file.open());
    SendFileChooser::setChooser([&asked, &file](QWidget *) {
        ++asked;
        return file.fileName();
    });
    m_tab->onSendFile();
    QCOMPARE(asked, 2);
    QCOMPARE(chats.count(), 2);
    QCOMPARE(chats.at(1), (QVariantList{2, userId}));
    // On a category nothing is asked.
    m_tab->view()->setCurrentIndex(contact.parent());
    m_tab->onSendFile();
    QCOMPARE(asked, 2);
    // The chooser refers to the locals asked and file, so it must be cleared before they go out of
    // scope.
    SendFileChooser::setChooser(nullptr);
}

void TestTabWidgetContact::profileFollowsCurrentRow()
{
    // Rows may move while the server answers.
    const QPersistentModelIndex contact = someContact();
    const QPersistentModelIndex category = contact.parent();
    const QString userId = contact.data(IdRole).toString();

    // Starts on the category, so that selecting the contact below is a real change of the current
    // row.
    m_tab->view()->setCurrentIndex(category);
    QVERIFY(qobject_cast<DefaultPicWidget *>(m_tab->detailPane()->currentWidget()));
    // Earlier cases may have asked for the same profile, and their requests
    // may not have reached the server yet: a request sent after them marks
    // where they end, so none is taken for one of ours.
    AppSession::app()->socket()->addGetUserConfig(QStringLiteral("end-of-earlier-cases"));
    QVERIFY(m_session.nextPacketFor(Command::GetUserConfig, QStringLiteral("end-of-earlier-cases")));
    m_session.skipPackets(Command::GetUserInfo);
    m_tab->view()->setCurrentIndex(contact);
    QVERIFY(m_session.nextPacketFor(Command::GetUserInfo, userId));
    QCOMPARE(m_tab->detailPane()->currentWidget(), m_tab->profilePane());
    QCOMPARE(m_tab->profilePane()->currentUserId(), userId);
    // Clicking the current row again asks nothing; returning to it does.
    m_tab->view()->setCurrentIndex(contact);
    QVERIFY(!m_session.nextPacketFor(Command::GetUserInfo, userId, nullptr, 300));
    m_tab->view()->setCurrentIndex(category);
    m_tab->view()->setCurrentIndex(contact);
    QVERIFY(m_session.nextPacketFor(Command::GetUserInfo, userId));

    // A category click toggles it.
    const bool expanded = m_tab->view()->isExpanded(category);
    // Two clicks, so the category ends in the state it started in.
    m_tab->onItemClicked(category);
    QCOMPARE(m_tab->view()->isExpanded(category), !expanded);
    m_tab->onItemClicked(category);
    QCOMPARE(m_tab->view()->isExpanded(category), expanded);
}

// Must stay the last case, because it leaves the directory with the default category alone. The
// categories are removed in the local directory, without requests to the server.
void TestTabWidgetContact::noMoveToWithOneCategory()
{
    ContactsManager *contacts = AppSession::directory()->contactsManager();
    // A copy of the keys, as removeGroup() changes the map while the loop runs.
    const QStringList ids = contacts->categoryMap().keys();
    for (const QString &id : ids) {
        if (!id.isEmpty())
            contacts->removeGroup(id);
    }
    QCOMPARE(contacts->categoryMap().size(), 1);
    // In a full run the default category has at least the contact that
    // moveToOffersTheOtherCategories() put there.
    const QModelIndex contact = m_tab->view()->model()->index(0, 0, categoryRow(QString()));
    QVERIFY(contact.isValid());
    QMenu *menu = m_tab->buildContextMenu(contact);
    // With no other category to offer, "Move to" is left out altogether instead of opening an
    // empty submenu.
    QCOMPARE(entries(menu), (QStringList{"Send message", "Send file", "-", "Remove contact"}));
    delete menu;
}

// The .moc file is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
VEL_APP_TEST_MAIN(TestTabWidgetContact)
#include "tst_tabwidget_contact.moc"
