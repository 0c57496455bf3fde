// The message engine's pages through the application's conversations tab:
// none before the tab exists, the user's own account never opened, and
// person and bulk pages found and opened by id.
#include "support/runningapp.h"
#include "Chat/Bulk/bulkchatwidget.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/personchatdialog.h"
#include "Workstation/maindialog.h"
#include "Workstation/tabwidget_recent.h"
#include "support/apptestmain.h"
#include "support/directoryfixture.h"
#include "support/recenttab.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Qt Test runs the slots in the order declared here, and the application object outlives each of
// them. The test that needs the tab absent must therefore stay first; the second shows the main
// dialog, which the third uses without showing it.
class TestChatPages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pagesNeedConversationsTab();
    void currentChatSkipsOwnAccount();
    void pagesThroughConversationsTab();

private:
    std::unique_ptr<DirectoryFixture> m_fixture;
    // Declared after the fixture, so it is destroyed first: it is built on the fixture's login and
    // manager.
    std::unique_ptr<ChatManager> m_chat;
};

void TestChatPages::init()
{
    m_fixture.reset(new DirectoryFixture);
    m_chat.reset(new ChatManager(m_fixture->login, runningApp()->socket(), *m_fixture->manager));
    // A fresh manager takes over the application's host, so its page requests reach the real
    // conversations tab while its data stays with the fixture.
    m_chat->setHost(runningApp()->chatManager()->host());
    QVERIFY(m_chat->openDatabase());
}

void TestChatPages::cleanup()
{
    m_chat.reset();
    m_fixture.reset();
}

void TestChatPages::currentChatSkipsOwnAccount()
{
    VelApplication *app = runningApp();
    app->showMainDialog();
    MainDialog *panel = app->mainDialog();
    QVERIFY(panel);
    // Starts away from the conversations tab, so that a switch, or the lack of one, shows in
    // currentTab().
    panel->setCurrentTab(MainDialog::OrgTab);

    QSignalSpy chats(m_chat.get(), &ChatManager::sgnSetChat);
    // The user's own id must neither emit the signal nor change the tab.
    m_chat->setCurrentChat(BaseNode::Person, m_fixture->login.userId);
    QCOMPARE(chats.count(), 0);
    QCOMPARE(panel->currentTab(), int(MainDialog::OrgTab));

    // Any other conversation does both: one signal with type and id, and a move to the
    // conversations tab.
    m_chat->setCurrentChat(BaseNode::Group, QStringLiteral("g1"));
    QCOMPARE(chats.count(), 1);
    QCOMPARE(chats.at(0), (QVariantList{int(BaseNode::Group), QStringLiteral("g1")}));
    QCOMPARE(panel->currentTab(), int(MainDialog::RecentTab));
    QVERIFY(recentTab());
}

void TestChatPages::pagesNeedConversationsTab()
{
    // Before the main panel first shows the conversations tab.
    QVERIFY(!recentTab());
    QSignalSpy chats(m_chat.get(), &ChatManager::sgnSetChat);
    m_chat->createBulk(QStringLiteral("u1;u2"));
    // Both overloads, by id string and by model indexes, must stay silent without the tab.
    m_chat->createBulk(QList<QModelIndex>());
    QCOMPARE(chats.count(), 0);
    QVERIFY(!m_chat->getPersonChatWidget("u1"));
    QVERIFY(!m_chat->openPersonChatWidget("u1"));
    QVERIFY(!m_chat->openGroupChatWidget("g1"));
    QVERIFY(!m_chat->getBulkChatWidget("b1"));
}

void TestChatPages::pagesThroughConversationsTab()
{
    runningApp()->mainDialog()->setCurrentTab(1);
    QVERIFY(recentTab());

    // The get call only looks a page up, so it is null until the open call creates one. After that
    // both return the same page, and opening again makes no second one.
    QVERIFY(!m_chat->getPersonChatWidget("u1"));
    PersonChatDialog *page = m_chat->openPersonChatWidget("u1");
    QVERIFY(page);
    QCOMPARE(page->chatId(), QStringLiteral("u1"));
    QCOMPARE(m_chat->getPersonChatWidget("u1"), page);
    QCOMPARE(m_chat->openPersonChatWidget("u1"), page);
    // Groups need a known group.
    QVERIFY(!m_chat->openGroupChatWidget("unknown"));

    // Each new bulk message gets a page of its own, addressed as asked.
    QSignalSpy chats(m_chat.get(), &ChatManager::sgnSetChat);
    m_chat->createBulk(QStringLiteral("u1;u2"));
    m_chat->createBulk(QStringLiteral("u1;u2"));
    // Equal receiver lists are not merged: two calls give two signals, each carrying the type
    // first and the new id second.
    QCOMPARE(chats.count(), 2);
    const QString first = chats.at(0).at(1).toString();
    const QString second = chats.at(1).at(1).toString();
    QCOMPARE(chats.at(0).at(0).toInt(), int(BaseNode::Bulk));
    QVERIFY(first != second);
    QCOMPARE(first.size(), 36);
    QCOMPARE(first, first.toUpper());
    BulkChatWidget *bulk = m_chat->getBulkChatWidget(first);
    QVERIFY(bulk);
    QVERIFY(m_chat->getBulkChatWidget(second) != bulk);
    // The string "u1;u2" is split at the semicolon, and the order of the receivers is kept.
    QCOMPARE(bulk->receivers(), (QStringList{"u1", "u2"}));
}

VEL_APP_TEST_MAIN(TestChatPages)
#include "tst_chatpages.moc"
