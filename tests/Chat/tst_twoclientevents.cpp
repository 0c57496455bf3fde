// Two accounts through the loopback test server: "demo2" in this process,
// "demo" in a child process of this test. A discussion that demo opens with
// demo2 waits behind the chat demo2 is typing in, so the list's highlight,
// the page on screen and where Enter sends agree; demo typing shows on
// demo2's page; demo accepting demo2's friend request makes demo a contact
// of demo2 at once.
#include "Chat/chatcomposer.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/groupchatdialog.h"
#include "Chat/personchatdialog.h"
#include "Chat/verifychatdialog.h"
#include "Data/baserecentnode.h"
#include "Data/contactsmanager.h"
#include "Data/recentmanager.h"
#include "Data/recentmodel.h"
#include "Network/commonsocket.h"
#include "Network/groupkind.h"
#include "Text/inputtextbrowser.h"
#include "Tool/addcontactdialog.h"
#include "support/chatpeer.h"
#include "support/settledclient.h"
#include "support/screenshots.h"
#include "testserver.h"

#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUuid>

namespace {

const QString Lin = QStringLiteral("U00001");   // demo, the child
const QString Anna = QStringLiteral("U00002");  // demo2, this process
const QString Clear = QStringLiteral("U00003"); // clear, not logged in

// --- the child ---------------------------------------------------------------

// "talk <member> <member>": opens a discussion with them as the discussion
// window does; answers "talk <group id>".
void openTalk(const QStringList &words)
{
    QSignalSpy chats(app()->chatManager(), &ChatManager::sgnSetChat);
    QStringList members;
    for (const QString &id : words.mid(1))
        members << id + QLatin1Char(';') + app()->dataManager()->getPersonData(id)->name();
    app()->socket()->addGroupCreatePacket(GroupKind::Discussion, QStringLiteral("Launch"), QString(), QString(),
                                          members.join(QLatin1Char('|')), app()->loginValues().siteId,
                                          members.size() + 1);
    const bool made = QTest::qWaitFor([&chats] { return chats.count() > 0; }, 10000);
    ChatPeer::say(made ? QStringLiteral("talk ") + chats.first().at(1).toString() : QStringLiteral("timeout"));
}

// "type <peer> <text>": types into the page with the peer, key by key.
void typeTo(const QStringList &words)
{
    PersonChatDialog *page = ChatPeer::openPage(words.value(1));
    QTest::keyClicks(page->composer()->input(), words.mid(2).join(QLatin1Char(' ')));
}

// "accept": accepts the newest friend request on the verification page.
void acceptRequest()
{
    VerifyChatDialog *page = nullptr;
    (void)QTest::qWaitFor([&page] {
        // The request may still be on its way.
        SettledClient::openInbox();
        page = recentTab()->getVerifyDialog(VerificationStore::friendKey());
        return page && !page->boxes().isEmpty() && page->boxes().first()->acceptButton();
    }, 10000);
    if (!page || page->boxes().isEmpty() || !page->boxes().first()->acceptButton()) {
        ChatPeer::say(QStringLiteral("failed"));
        return;
    }
    VerifyBox *entry = page->boxes().first();
    QTest::mouseClick(entry->acceptButton(), Qt::LeftButton);
    AddContactDialog *dialog = nullptr;
    (void)QTest::qWaitFor([&] { return (dialog = entry->findChild<AddContactDialog *>()) && dialog->isVisible(); },
                          5000);
    if (dialog)
        dialog->accept();
    ChatPeer::say(dialog ? QStringLiteral("accepted") : QStringLiteral("failed"));
}

void runCommand(const QStringList &words)
{
    const QString command = words.value(0);
    if (command == QLatin1String("talk"))
        openTalk(words);
    else if (command == QLatin1String("type"))
        typeTo(words);
    else if (command == QLatin1String("accept"))
        acceptRequest();
    else
        return ChatPeer::runCommand(words);
    ChatPeer::say(QStringLiteral("end"));
}

} // namespace

// --- the test ------------------------------------------------------------------

class TestTwoClientEvents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void invitationWaitsBehindThePageInUse();
    void peerTypingShows();
    void acceptedRequestAddsTheContact();

private:
    tabWidget_Recent *tab() const { return recentTab(); }
    RecentManager *recent() const { return app()->dataManager()->recentManager(); }
    QModelIndex rowOf(BaseNode::Type type, const QString &id) const
    {
        return recent()->model()->getIndexByNode(recent()->getNode(RecentManager::Type(BaseNode::kindOf(type)), id));
    }
    // The conversation of the list's current row, as its page key.
    QString highlighted() const
    {
        const QModelIndex current = tab()->view()->currentIndex();
        return tabWidget_Recent::getSearchId(BaseNode::Type(current.data(NodeTypeRole).toInt()),
                                             current.data(IdRole).toString());
    }
    void clickRow(const QModelIndex &index)
    {
        QListView *view = tab()->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }

    TestServer m_server;
    QTemporaryDir m_linHome;
    ChatPeer::Process m_lin;
    PersonChatDialog *m_page = nullptr;
};

void TestTwoClientEvents::initTestCase()
{
    QBaseMessageBox::setAnswerHandler([](QBaseMessageBox *) { return int(QDialog::Accepted); });
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    // Lin is no contact of Anna's yet: her page with him offers "Add to friend".
    for (Company::Category &category : m_server.company().account(QStringLiteral("demo2"))->categories)
        category.userIds.removeAll(Lin);
    m_lin.launch(m_linHome.path(), m_server.messagingPort(), QStringLiteral("demo"), QStringLiteral("demo123"));
    QVERIFY(logInToConversations(m_server, QStringLiteral("demo2")));
    QVERIFY(m_lin.waitReady());
    app()->mainDialog()->resize(800, 525);
    m_page = ChatPeer::openPage(Lin);
    QVERIFY(m_page);
    QVERIFY(m_lin.ask(QStringLiteral("open ") + Anna));
}

void TestTwoClientEvents::cleanupTestCase()
{
    QVERIFY(m_lin.quit());
    QBaseMessageBox::setAnswerHandler({});
}

void TestTwoClientEvents::invitationWaitsBehindThePageInUse()
{
    QCOMPARE(tab()->getCurrentChatId(), QStringLiteral("Person@") + Lin);
    QCOMPARE(highlighted(), QStringLiteral("Person@") + Lin);
    InPutTextBrowser *input = m_page->composer()->input();
    QTest::mouseClick(input->viewport(), Qt::LeftButton);
    QTest::keyClicks(input, QStringLiteral("for Lin only"));

    const QString talk = m_lin.value(QStringLiteral("talk %1 %2").arg(Anna, Clear), QStringLiteral("talk"));
    QVERIFY(!talk.isEmpty());
    // The discussion is listed with its tip unread, its page made behind.
    QTRY_VERIFY(recent()->getNode(RecentManager::Group, talk));
    QTRY_VERIFY(tab()->getGroupDialog(talk));
    BaseRecentNode *listed = RecentModel::recentNode(recent()->getNode(RecentManager::Group, talk));
    QTRY_COMPARE(listed->unreadCount, 1);
    QCOMPARE(tab()->getGroupDialog(talk)->messages().size(), 1);
    QVERIFY(!tab()->getGroupDialog(talk)->messages().first().tip.isEmpty());

    // What the user works in stays: page, highlight and draft agree.
    QCOMPARE(tab()->getCurrentChatId(), QStringLiteral("Person@") + Lin);
    QCOMPARE(tab()->pageStack()->currentWidget(), m_page);
    QCOMPARE(highlighted(), QStringLiteral("Person@") + Lin);
    QCOMPARE(input->toPlainText(), QStringLiteral("for Lin only"));
    app()->mainDialog()->grab().save(screenshotFolder() + QStringLiteral("/invitation-behind-chat.png"));

    // Enter sends to Lin, not into the discussion.
    QTest::keyClick(input, Qt::Key_Return);
    QTRY_VERIFY(!m_page->messages().isEmpty() && m_page->messages().last().body.contains(QStringLiteral("for Lin only")));
    const QString sent = m_page->messages().last().msgId;
    QTRY_VERIFY(m_server.relay().message(sent));
    QCOMPARE(m_server.relay().message(sent)->receiverIds, QStringList{Lin});
    QCOMPARE(tab()->getGroupDialog(talk)->messages().size(), 1);

    // A click shows the row's conversation, the highlighted row included.
    clickRow(rowOf(BaseNode::Group, talk));
    QCOMPARE(tab()->getCurrentChatId(), QStringLiteral("Group@") + talk);
    QCOMPARE(highlighted(), QStringLiteral("Group@") + talk);
    QCOMPARE(listed->unreadCount, 0);
    clickRow(rowOf(BaseNode::Person, Lin));
    QCOMPARE(tab()->getCurrentChatId(), QStringLiteral("Person@") + Lin);
    QCOMPARE(highlighted(), QStringLiteral("Person@") + Lin);
    clickRow(rowOf(BaseNode::Person, Lin));
    QCOMPARE(tab()->pageStack()->currentWidget(), m_page);
}

void TestTwoClientEvents::peerTypingShows()
{
    QVERIFY(!m_page->isPeerTyping());
    QVERIFY(m_lin.ask(QStringLiteral("type %1 almost done").arg(Anna)));
    QTRY_VERIFY(m_page->isPeerTyping());
    QVERIFY(m_page->typingLabel()->isVisible());
}

void TestTwoClientEvents::acceptedRequestAddsTheContact()
{
    ContactsManager *contacts = app()->dataManager()->contactsManager();
    QVERIFY(!contacts->userMap().contains(Lin));
    QVERIFY(!m_page->addContactButton()->isHidden());
    const QString category = contacts->categoryMap().firstKey();
    app()->socket()->addInviteUserPacket(QUuid::createUuid().toString(QUuid::WithoutBraces), Lin,
                                         QStringLiteral("林晓明"), category, QStringLiteral("Anna here"));
    QStringList answer;
    QVERIFY(m_lin.ask(QStringLiteral("accept"), &answer));
    QCOMPARE(answer, QStringList{"accepted"});
    // Without logging in again.
    QTRY_VERIFY(contacts->userMap().contains(Lin));
    QTRY_VERIFY(m_page->addContactButton()->isHidden());
}

VEL_PEER_MAIN(TestTwoClientEvents, , runCommand)

#include "tst_twoclientevents.moc"
