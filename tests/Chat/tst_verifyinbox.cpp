// The verification inbox between two accounts on the test server: friend
// requests accepted, rejected and ignored with the conversation's count,
// answers given once, rejection notices seen, and the page's paging.

#include "Chat/Engine/chatmanager.h"
#include "Chat/verifychatdialog.h"
#include "Data/contactsdep.h"
#include "Data/contactsmanager.h"
#include "Data/datamanager.h"
#include "Data/personnode.h"
#include "Data/baserecentnode.h"
#include "Data/recentmanager.h"
#include "Data/recentmodel.h"
#include "Network/commonsocket.h"
#include "Network/messagestate.h"
#include "Tool/addcontactdialog.h"
#include "Workstation/tabwidget_recent.h"
#include "rawclient.h"
#include "support/appsession.h"
#include "support/apptestmain.h"
#include "support/packetfields.h"
#include "support/queryvalue.h"
#include "support/testtime.h"
#include "support/recenttab.h"

#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>
#include <QTranslator>
#include <QWheelEvent>

#include <memory>

namespace {

const QString Demo = QStringLiteral("U00001");
const QString Anna = QStringLiteral("U00002");
// The key of the friend request page. The digit after the # matches the Type column of
// vel_Msg_Verify: friend rows are stored with Type 0, and the group page opened further down as
// "Verify#1" reports verifyType() 1.
const QString Page = QStringLiteral("Verify#0");

// The categories of the user's contacts that list the user, once per listing.
QStringList categoriesOf(const QString &userId)
{
    // A user filed twice in one category adds that category's id twice, so a result of size 1
    // proves a single listing and not merely a single category.
    QStringList found;
    ContactsManager *contacts = AppSession::directory()->contactsManager();
    for (const DepNode *category : contacts->root()->departments()) {
        for (const BaseNode *node : category->persons()) {
            if (static_cast<const PersonNode *>(node)->id() == userId)
                found << static_cast<const ContactsDep *>(category)->id();
        }
    }
    return found;
}

int stateOf(const QString &msgId)
{
    // An invalid QVariant converts to 0, the same number an unanswered request holds. A 0 from
    // here therefore says "still open" only where the test has already seen the row's entry on the
    // page.
    return queryValue("SELECT Msg_State FROM vel_Msg_Verify WHERE Msg_ID = ?", {msgId}).toInt();
}

// Polls for up to five seconds until the parent has a visible child of type T. The tests call it
// after click() or trigger() has returned, so it depends on dialogs that open without blocking
// their caller; a dialog run in a nested loop would hold the test before this lookup.
template <typename T>
T *modalChild(QWidget *parent)
{
    T *found = nullptr;
    (void)QTest::qWaitFor([&] { return (found = parent->findChild<T *>()) && found->isVisible(); }, 5000);
    return found;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and these tests build on each other.
// acceptAnswersOnce makes Anna a contact, which acceptMovesAnExistingContact needs;
// refusedAnswerMayBeGivenAgain leaves R2 open, and rejectWithReason then rejects it. Moving or
// running one slot alone can break its preconditions.
class TestVerifyInbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void acceptAnswersOnce();
    void acceptMovesAnExistingContact();
    void refusedAnswerMayBeGivenAgain();
    void rejectWithReason();
    void ignoreStaysLocal();
    void rejectionNoticesAreSeen();
    void paging();
    void groupEntriesAreReadOnly();
    void hugeTextsAreBounded();
    void burstOfRequestsAtOnce();
    void screenshots();

private:
    RecentManager *recent() const { return AppSession::directory()->recentManager(); }
    // The unread count of the inbox's row in the conversation list, or 0 while that row does not
    // exist. Tests compare it with a value taken beforehand, so they do not depend on what earlier
    // tests left counted.
    int count() const
    {
        BaseNode *node = recent()->getNode(RecentManager::Verify, Page);
        return node ? RecentModel::recentNode(node)->unreadCount : 0;
    }
    // The friend page of the conversations tab, opened from its row.
    VerifyChatDialog *page();
    // A request from that peer reaches the page; its entry.
    VerifyBox *requestFrom(RawClient &peer, const QString &requestId, const QString &text);
    // Looks the entry up by message id among the boxes now on the page; null if it is not among
    // them.
    VerifyBox *box(const QString &msgId);

    // Declared before the two raw clients, so it is destroyed after them and its server outlives
    // their connections.
    AppSession m_session;
    RawClient m_anna;
    RawClient m_clear;
};

// The session logs in first because both raw clients connect to the port of its server. The page
// is opened here as well, so later requests reach a page that already exists. A failure in this
// function makes Qt Test skip the test functions.
void TestVerifyInbox::initTestCase()
{
    QVERIFY(m_session.login());
    QVERIFY(m_anna.connectTo(m_session.server.messagingPort()) && m_anna.login("demo2", "demo123"));
    QVERIFY(m_clear.connectTo(m_session.server.messagingPort()) && m_clear.login("clear", "clear123"));
    QVERIFY(page());
}

// Creates what is missing in two steps: first the conversation row, seeded with an unread count of
// 0 so that count() is not disturbed, then the dialog, by activating that row as a selection in
// the list would. Once the dialog exists, further calls just return it.
VerifyChatDialog *TestVerifyInbox::page()
{
    tabWidget_Recent *tab = recentTab();
    if (!recent()->getNode(RecentManager::Verify, Page))
        recent()->updateItem(QDateTime::currentDateTime(), RecentManager::Verify, "seed", Page, "seed", 0);
    if (!tab->getVerifyDialog(Page)) {
        BaseNode *row = recent()->getNode(RecentManager::Verify, Page);
        tab->onViewItemActive(recent()->model()->getIndexByNode(row), QModelIndex());
    }
    return tab->getVerifyDialog(Page);
}

VerifyBox *TestVerifyInbox::box(const QString &msgId)
{
    for (VerifyBox *entry : page()->boxes()) {
        if (entry->msgId() == msgId)
            return entry;
    }
    return nullptr;
}

// Sends a friend invitation over the peer's own connection and waits until its entry is on the
// page. Returns null if none shows up within five seconds, so callers check the result before
// using it. An empty text is allowed and gives an entry whose message label is hidden.
VerifyBox *TestVerifyInbox::requestFrom(RawClient &peer, const QString &requestId, const QString &text)
{
    Packet invite(Command::FriendInvite);
    invite.setParameters({requestId, Demo, QStringLiteral("0")});
    // The asker's own category, where the asker wants to file the new contact. The answer has to
    // carry it back unchanged, which acceptAnswersOnce checks.
    invite.addProperty("groupid", QStringLiteral("CAT"));
    invite.addProperty("desc", text);
    peer.send(invite);
    (void)QTest::qWaitFor([&] { return box(requestId) != nullptr; }, 5000);
    // Looked up afresh, because the wait reports a timeout only through its discarded result.
    return box(requestId);
}

void TestVerifyInbox::acceptAnswersOnce()
{
    const int before = count();
    VerifyBox *entry = requestFrom(m_anna, QStringLiteral("R1"), QStringLiteral("It's <b>Anna</b>"));
    QVERIFY(entry);
    // Compared without waiting: by the time the entry is on the page, the conversation's count
    // must include it.
    QCOMPARE(count(), before + 1);
    QCOMPARE(page()->entries().first().msgId, QStringLiteral("R1"));
    // The peer's words as written, in our own blue prefix.
    QVERIFY(entry->messageLabel()->text().endsWith(QStringLiteral("It's &lt;b&gt;Anna&lt;/b&gt;")));
    QVERIFY(entry->mainLabel()->text().contains(QStringLiteral("href=\"uid:%1\"").arg(Anna)));

    entry->acceptButton()->click();
    auto *dialog = modalChild<AddContactDialog>(entry);
    QVERIFY(dialog);
    QVERIFY(dialog->requestEdit()->isHidden());
    // Read before the dialog is accepted, as the value expected both in the answer packet and in
    // the server's records.
    const QString category = dialog->getGroupId();
    // Run before the answer is given, so that the checks below concern this answer and not an
    // earlier one.
    m_session.skipPackets(Command::FriendAnswer);
    dialog->accept();
    // A second press while the answer is on its way sends nothing.
    QVERIFY(!entry->acceptButton()->isEnabled());
    QVERIFY(entry->isAnswerPending());
    // Called directly, since a click on a disabled button would be swallowed by Qt and would prove
    // nothing about the handlers. They must themselves refuse to act while an answer is pending.
    entry->onAccept();
    entry->onReject();
    // The accepted dialog may still exist as a hidden child, so either no dialog or an invisible
    // one shows that onAccept() opened no second one.
    QVERIFY(!entry->findChild<AddContactDialog *>() || !entry->findChild<AddContactDialog *>()->isVisible());

    Packet answer;
    QVERIFY(m_session.nextPacket(Command::FriendAnswer, &answer));
    QCOMPARE(answer.parameters(), (QStringList{"R1", Anna, entry->entry().userName}));
    // Two categories travel in one answer: groupid is the asker's, echoed from the request, and
    // invitedgroupid is the one chosen here for the asker. Swapping them would file both contacts
    // in the wrong place.
    QCOMPARE(prop(answer, "groupid"), QStringLiteral("CAT"));
    QCOMPARE(prop(answer, "invitedgroupid"), category);
    // 0 stands for acceptance; rejectWithReason expects 1 for a refusal.
    QCOMPARE(prop(answer, "replystatus"), QStringLiteral("0"));
    QVERIFY(!m_session.nextPacket(Command::FriendAnswer, nullptr, 0));

    // The server's confirmation reaches the page through the engine.
    QTRY_VERIFY(entry->outcomeLabel());
    QCOMPARE(stateOf("R1"), int(VerifyState::Accepted));
    QVERIFY(!entry->acceptButton());
    QCOMPARE(entry->outcomeLabel()->text(), QStringLiteral("Accepted"));
    QCOMPARE(count(), before);
    const Company::Account *demo = m_session.server.company().account("demo");
    // The server's own company data is searched for Anna in the chosen category, so the test
    // covers the stored result and not just the packet.
    bool added = false;
    for (const Company::Category &c : demo->categories)
        added = added || (c.id == category && c.userIds.contains(Anna));
    QVERIFY(added);
    // A later state only records the value.
    page()->updateState(QStringLiteral("R1"), VerifyState::Rejected);
    // The entry left the count when it was accepted. Taking it off again for a second state would
    // make the count too low.
    QCOMPARE(count(), before);
    QCOMPARE(entry->outcomeLabel()->text(), QStringLiteral("Accepted"));
}

void TestVerifyInbox::acceptMovesAnExistingContact()
{
    // Anna is a contact already; accepted into another category she moves there.
    const QStringList before = categoriesOf(Anna);
    // Holds because acceptAnswersOnce has already filed Anna in one category.
    QCOMPARE(before.size(), 1);
    VerifyBox *entry = requestFrom(m_anna, QStringLiteral("R4"), QStringLiteral("once more"));
    QVERIFY(entry);
    QWidget *window = page()->window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // A real mouse click is aimed at the middle of the button, so the window has to be exposed and
    // the button laid out first. With an empty size the click would have no area to hit.
    QTRY_VERIFY(!entry->acceptButton()->size().isEmpty());
    QTest::mouseClick(entry->acceptButton(), Qt::LeftButton);
    auto *dialog = modalChild<AddContactDialog>(entry);
    QVERIFY(dialog);
    QComboBox *combo = dialog->categoryCombo();
    // Picks the first category that is not Anna's present one; the loop stops as soon as other is
    // set. If the combo box offers no second category, the check after the loop fails.
    int other = -1;
    for (int i = 0; i < combo->count() && other < 0; ++i) {
        if (combo->itemData(i).toString() != before.first())
            other = i;
    }
    QVERIFY(other >= 0);
    combo->setCurrentIndex(other);
    const QString moved = dialog->getGroupId();
    dialog->accept();
    QTRY_VERIFY(entry->outcomeLabel());
    // Comparing the whole list shows both halves of the move: the new category is there and the
    // old one is gone.
    QCOMPARE(categoriesOf(Anna), QStringList{moved});
    // The server files her once as well.
    int listings = 0;
    for (const Company::Category &c : m_session.server.company().account("demo")->categories)
        listings += c.userIds.count(Anna);
    QCOMPARE(listings, 1);
}

void TestVerifyInbox::refusedAnswerMayBeGivenAgain()
{
    VerifyBox *entry = requestFrom(m_clear, QStringLiteral("R2"), QString());
    QVERIFY(entry);
    // The request was sent with an empty text, so there is nothing to show under the main line.
    QVERIFY(entry->messageLabel()->isHidden());
    entry->acceptButton()->click();
    auto *dialog = modalChild<AddContactDialog>(entry);
    QVERIFY(dialog);
    // A category the server does not know: it refuses the answer.
    dialog->categoryCombo()->addItem(QStringLiteral("gone"), QStringLiteral("C-gone"));
    // The item just added is the last one, and selecting it makes the dialog answer with an id the
    // server cannot find.
    dialog->categoryCombo()->setCurrentIndex(dialog->categoryCombo()->count() - 1);
    dialog->accept();
    // The button is disabled while the answer is on its way. The server's refusal must enable it
    // again and leave the stored state at 0, otherwise the request could no longer be answered.
    QVERIFY(!entry->acceptButton()->isEnabled());
    QTRY_VERIFY(entry->acceptButton()->isEnabled());
    QVERIFY(!entry->isAnswerPending());
    QCOMPARE(stateOf("R2"), 0);
}

void TestVerifyInbox::rejectWithReason()
{
    // The request that refusedAnswerMayBeGivenAgain left open. It is still counted as unread, so
    // the rejection lowers the count by one.
    VerifyBox *entry = box(QStringLiteral("R2"));
    QVERIFY(entry);
    const int before = count();
    m_session.skipPackets(Command::FriendAnswer);
    // Refusing with a reason is the first action of the ignore button's menu, whereas a plain
    // click on the button ignores the request. Reordering the menu breaks this line.
    entry->ignoreButton()->menu()->actions().first()->trigger();
    auto *ask = modalChild<QInputDialog>(entry);
    QVERIFY(ask);
    QCOMPARE(ask->windowTitle(), QStringLiteral("Refuse friend request"));
    QCOMPARE(ask->labelText(), QStringLiteral("Reasons for refusal:"));
    ask->setTextValue(QStringLiteral("busy <i>now</i>"));
    ask->accept();
    Packet answer;
    QVERIFY(m_session.nextPacket(Command::FriendAnswer, &answer));
    // The reason travels as typed, markup included. Escaping belongs to the display, as
    // rejectionNoticesAreSeen checks on the receiving page; escaping here too would show the
    // entities to the reader.
    QCOMPARE(prop(answer, "reason"), QStringLiteral("busy <i>now</i>"));
    QCOMPARE(prop(answer, "replystatus"), QStringLiteral("1"));
    QVERIFY(!entry->ignoreButton()->isEnabled());
    // The asker hears the rejection with the reason.
    Packet rejected;
    QVERIFY(m_clear.readUntil(Command::Verification, &rejected));
    // Only the first three parameters are compared, so the test does not depend on what follows
    // them.
    QCOMPARE(rejected.parameters().mid(0, 3), (QStringList{"NIVR", "R2", Demo}));
    QCOMPARE(prop(rejected, "reason"), QStringLiteral("busy <i>now</i>"));
    QTRY_VERIFY(entry->outcomeLabel());
    QCOMPARE(stateOf("R2"), int(VerifyState::Rejected));
    QCOMPARE(entry->outcomeLabel()->text(), QStringLiteral("Rejected"));
    QCOMPARE(count(), before - 1);
}

void TestVerifyInbox::ignoreStaysLocal()
{
    VerifyBox *entry = requestFrom(m_anna, QStringLiteral("R3"), QStringLiteral("again"));
    QVERIFY(entry);
    // Taken after the request arrived, so it includes R3 and ignoring must bring it to before - 1.
    // The tests that take it before the arrival expect before + 1 instead.
    const int before = count();
    m_session.skipPackets(Command::FriendAnswer);
    entry->ignoreButton()->click();
    // Checked at once, without waiting for an event loop turn, because ignoring needs no reply
    // from the server.
    QCOMPARE(entry->outcomeLabel()->text(), QStringLiteral("Ignored"));
    QCOMPARE(stateOf("R3"), int(VerifyState::Ignored));
    QCOMPARE(count(), before - 1);
    // R3 has already left the count, so a later state must not lower it a second time.
    page()->updateState(QStringLiteral("R3"), VerifyState::Accepted);
    QCOMPARE(count(), before - 1);
    // Nothing went to the server: a later request arrives first.
    AppSession::app()->socket()->addGetUserInfoPacket(Anna);
    // The user info request works as a marker. It is sent after the click, so once it has arrived,
    // an answer sent by the click would have arrived too, and asking for one with a timeout of 0
    // is enough.
    QVERIFY(m_session.nextPacket(Command::GetUserInfo));
    QVERIFY(!m_session.nextPacket(Command::FriendAnswer, nullptr, 0));
}

void TestVerifyInbox::rejectionNoticesAreSeen()
{
    const int before = count();
    // The direction is reversed here: this user asks, and Anna refuses through her raw connection.
    // The page then holds notices about its own requests, stored with Msg_Sender 1, instead of
    // requests to answer.
    for (const QString id : {"Q1", "Q2"}) {
        AppSession::app()->socket()->addInviteUserPacket(id, Anna, QStringLiteral("Anna"), QString(),
                                                         QStringLiteral("hi"));
        // The answers to Anna's own earlier requests reach her first.
        Packet asked;
        do {
            QVERIFY(m_anna.readUntil(Command::Verification, &asked));
        } while (asked.parameters().value(1) != id);
        Packet answer(Command::FriendAnswer);
        answer.setParameters({id, Demo, QStringLiteral("x")});
        answer.addProperty("groupid", prop(asked, "groupid"));
        // Markup that would load an image if a label rendered it. The notice must show it as
        // escaped text, checked on Q2 below.
        answer.addProperty("reason", QStringLiteral("<img src=\"http://x/y.png\">not now"));
        answer.addProperty("replystatus", QStringLiteral("1"));
        m_anna.send(answer);
        // Waits within the loop until this notice is stored, so Q1 is in the table before Q2 is
        // asked for.
        QTRY_COMPARE(queryValue("SELECT COUNT(*) FROM vel_Msg_Verify WHERE Msg_ID = ? AND Msg_Sender = 1", {id})
                         .toInt(),
                     1);
    }
    // Counted with the others of their turn, like the entries on the page.
    QTRY_COMPARE(count(), before + 2);
    QTRY_VERIFY(box(QStringLiteral("Q2")));
    VerifyBox *notice = box(QStringLiteral("Q2"));
    QVERIFY(!notice->acceptButton());
    // The main line of a notice is plain text, so nothing in it is read as markup. The message
    // label does use markup for its prefix, which is why its text has to be escaped.
    QCOMPARE(notice->mainLabel()->textFormat(), Qt::PlainText);
    QVERIFY(notice->mainLabel()->text().endsWith(QStringLiteral(" rejected your friend request")));
    QVERIFY(notice->messageLabel()->text().endsWith(QStringLiteral("&lt;img src=&quot;http://x/y.png&quot;&gt;not now")));

    page()->cleanUnread();
    QCOMPARE(count(), before);
    QCOMPARE(stateOf("Q1"), int(VerifyState::NoticeSeen));
    QCOMPARE(stateOf("Q2"), int(VerifyState::NoticeSeen));
    // Seeing the notices takes both off the count and marks them NoticeSeen. A second call finds
    // none left and must not lower the count again.
    page()->cleanUnread();
    QCOMPARE(count(), before);
}

void TestVerifyInbox::paging()
{
    // Removes the friend rows of earlier tests, so that the 23 rows inserted below are the whole
    // inbox and the page sizes come out exactly.
    queryValue("DELETE FROM vel_Msg_Verify WHERE Type = 0");
    const QDateTime base(QDate(2024, 6, 3), QTime(9, 0));
    // P00 the oldest; P11 and P10 share one time across the second page's boundary.
    QStringList expected;
    for (int i = 0; i < 23; ++i) {
        const QString id = QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0'));
        // From i = 11 on, the offset is one second less than the index: P10 and P11 are both sent
        // at 09:00:10, P12 at 09:00:11 and P22 at 09:00:21. With equal times the row inserted
        // later is expected first, so P11 comes before P10.
        queryValue("INSERT INTO vel_Msg_Verify (User_ID, User_Name, Msg_ID, Send_Time, Msg_Content, Msg_State, "
                   "Group_ID, Type, Msg_Sender) VALUES ('U00002', 'Anna', ?, ?, '', 0, '', 0, 0)",
                   {id, base.addSecs(i >= 11 ? i - 1 : i).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))});
        // The page lists the newest first, so each later row goes to the front: P22 leads and P00
        // ends the list.
        expected.prepend(id);
    }
    // A dialog of its own, because the rows were written directly with SQL and the tab's page was
    // not told of them. The new dialog reads them from the table when it is constructed.
    auto inbox = std::make_unique<VerifyChatDialog>(Page, *AppSession::app()->chatManager());
    inbox->resize(460, 500);
    inbox->show();
    QVERIFY(QTest::qWaitForWindowExposed(inbox.get()));
    const auto shown = [&inbox] {
        QStringList ids;
        for (const VerifyChatDialog::Entry &entry : inbox->entries())
            ids << entry.msgId;
        return ids;
    };
    // Puts the scroll bar at its end and then turns the wheel one notch down. The bar cannot move
    // further, so the wheel event itself has to fetch the next page. sendEvent() delivers it
    // synchronously, which lets the lists be compared right after the call.
    const auto wheelDownAtEnd = [&inbox] {
        QScrollBar *bar = inbox->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QWidget *viewport = inbox->scrollArea()->viewport();
        QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    };
    QCOMPARE(shown(), expected.mid(0, 10));
    wheelDownAtEnd();
    QCOMPARE(shown(), expected.mid(0, 20));
    wheelDownAtEnd();
    // 23 rows come as 10, 10 and 3. The short last page must clear hasMore(), and one more turn of
    // the wheel must add nothing.
    QCOMPARE(shown(), expected);
    QVERIFY(!inbox->hasMore());
    wheelDownAtEnd();
    QCOMPARE(shown().size(), 23);
    // Unknown ids change nothing.
    inbox->updateState(QStringLiteral("nowhere"), VerifyState::Accepted);
    // An update for an id that is not on the page must not fall back on another entry, such as the
    // first.
    QCOMPARE(inbox->boxes().first()->state(), int(VerifyState::New));
}

void TestVerifyInbox::groupEntriesAreReadOnly()
{
    queryValue("INSERT INTO vel_Msg_Verify (User_ID, User_Name, Msg_ID, Send_Time, Msg_Content, Msg_State, "
               "Group_ID, Type, Msg_Sender) VALUES ('U00002', 'Anna', 'G1', '2024-06-03 09:00:00.000', 'let me in', "
               "0, 'grp', 1, 0)");
    // The group page reads rows with Type 1. Its entry has no buttons and shows an outcome label
    // although the stored state is still 0.
    VerifyChatDialog groups(QStringLiteral("Verify#1"), *AppSession::app()->chatManager());
    QCOMPARE(groups.verifyType(), 1);
    QCOMPARE(groups.boxes().size(), 1);
    VerifyBox *entry = groups.boxes().first();
    QVERIFY(!entry->acceptButton());
    QVERIFY(!entry->ignoreButton());
    QVERIFY(entry->outcomeLabel());
    // Called directly because there is no button to press; the handler must leave the stored state
    // alone.
    entry->onIgnore();
    QCOMPARE(stateOf("G1"), 0);
}

void TestVerifyInbox::hugeTextsAreBounded()
{
    // A megabyte of request text, as a peer may send and the server relays.
    const QString huge = QString(1 << 20, QLatin1Char('w'));
    VerifyBox *entry = requestFrom(m_anna, QStringLiteral("H1"), huge);
    QVERIFY(entry);
    const QString stored = queryValue("SELECT Msg_Content FROM vel_Msg_Verify WHERE Msg_ID = 'H1'").toString();
    // The ellipsis counts towards the limit: the shortened text is exactly MaxTextChars long with
    // U+2026 as its last character.
    QCOMPARE(stored.size(), VerificationStore::MaxTextChars);
    QVERIFY(stored.endsWith(QChar(0x2026)));
    // The label also holds the markup of the coloured prefix; the 100 extra characters leave room
    // for that.
    QVERIFY(entry->messageLabel()->text().size() < VerificationStore::MaxTextChars + 100);

    // A row kept whole by an older version: the page opened at the next
    // start shows no more of it.
    queryValue("INSERT INTO vel_Msg_Verify (User_ID, User_Name, Msg_ID, Send_Time, Msg_Content, Msg_State, "
               "Group_ID, Type, Msg_Sender) VALUES ('U00002', ?, 'H2', '2099-01-01 09:00:00.000', ?, 0, '', 0, 0)",
               {huge, huge});
    // The row's date in 2099 puts it ahead of the others, so it is the first entry. It went into
    // the table uncut, so the limits on text and name must also be applied when rows are read.
    VerifyChatDialog restored(Page, *AppSession::app()->chatManager());
    const VerifyChatDialog::Entry newest = restored.entries().first();
    QCOMPARE(newest.msgId, QStringLiteral("H2"));
    QCOMPARE(newest.content.size(), VerificationStore::MaxTextChars);
    QCOMPARE(newest.userName.size(), VerificationStore::MaxNameChars);
    // Left in place, this row would stay ahead of the requests sent in burstOfRequestsAtOnce,
    // which expects its own last request on top.
    queryValue("DELETE FROM vel_Msg_Verify WHERE Msg_ID = 'H2'");
}

// Checks that a flood of requests is handled in batches. Each request must be stored and counted,
// while the entries built, the layouts run and the list updates sent stay far below one per
// request.
void TestVerifyInbox::burstOfRequestsAtOnce()
{
    const int Burst = 3000;
    VerifyChatDialog *inbox = page();
    const int before = count();
    // Layout passes of the column: each one lays out every entry in it.
    int layoutPasses = 0;
    // Counts the layout requests sent to the widget that holds the entries. It returns false, so
    // the events still reach the widget and the layout runs as usual.
    struct Filter : QObject
    {
        int *passes;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::LayoutRequest)
                ++*passes;
            return false;
        }
    } filter;
    filter.passes = &layoutPasses;
    inbox->scrollArea()->widget()->installEventFilter(&filter);
    // Counts the changes the conversation list announces; updating the unread count separately for
    // each request would give about 3000 of them.
    QSignalSpy rowUpdates(recent()->model(), &QAbstractItemModel::dataChanged);

    for (int i = 0; i < Burst; ++i) {
        Packet invite(Command::FriendInvite);
        // The number is padded to four digits, giving B0000 to B2999. The last one sent must end
        // up as the newest entry.
        invite.setParameters({QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0')), Demo, QStringLiteral("0")});
        invite.addProperty("groupid", QStringLiteral("CAT"));
        invite.addProperty("desc", QStringLiteral("request %1").arg(i));
        m_anna.send(invite);
    }
    QTRY_COMPARE_WITH_TIMEOUT(queryValue("SELECT COUNT(*) FROM vel_Msg_Verify WHERE Msg_ID LIKE 'B%'").toInt(), Burst,
                              scaledMsecs(60000));
    QTRY_COMPARE(count(), before + Burst);
    // Being stored and counted is not enough: arrivals can still be waiting to be put on the page.
    // The entries are compared only once that queue is empty.
    QTRY_COMPARE(inbox->pendingArrivals(), 0);
    // The newest page of them, in a few batches: not an entry, a layout and
    // a conversation update for each request.
    QCOMPARE(inbox->entries().first().msgId, QStringLiteral("B%1").arg(Burst - 1, 4, 10, QLatin1Char('0')));
    // Entries dropped with deleteLater() remain children until their deferred deletion is handled.
    // It is forced here, so that findChildren() counts the entries kept and not those about to go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int boxes = inbox->findChildren<VerifyBox *>().size();
    qInfo("entries kept %d, layout passes %d, conversation updates %d", boxes, layoutPasses, int(rowUpdates.count()));
    // The page read last, and at most a page more that arrived on top of it
    // after (how many depends on how the burst fell into turns).
    QVERIFY2(boxes <= 2 * VerifyChatDialog::EntryRows, qPrintable(QString::number(boxes)));
    // One of each per request would be Burst; a slow (sanitized) run spreads
    // the burst over more turns of the loop, so more batches than a quick one.
    QVERIFY2(layoutPasses <= Burst / 4, qPrintable(QString::number(layoutPasses)));
    QVERIFY2(rowUpdates.count() <= Burst / 4, qPrintable(QString::number(rowUpdates.count())));
    // The page lives on after this function, while the filter and the counter it writes to are
    // local.
    inbox->scrollArea()->widget()->removeEventFilter(&filter);
}

void TestVerifyInbox::screenshots()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QVERIFY(QDir().mkpath(folder));
    queryValue("DELETE FROM vel_Msg_Verify WHERE Type = 0");
    // The columns are id, time, text, state and sender, in the order of the placeholders below.
    // State and sender are written as text here and converted to numbers when bound.
    const QStringList rows[] = {
        {"S1", "2024-06-03 09:00:00.000", "Hello, we met at the fair", "0", "0"},
        {"S2", "2024-06-03 09:05:00.000", "", "1", "0"},
        {"S3", "2024-06-03 09:10:00.000", "Not now", "0", "1"},
        {"S4", "2024-06-03 09:15:00.000", "Project X", "2", "0"},
    };
    for (const QStringList &row : rows) {
        queryValue("INSERT INTO vel_Msg_Verify (User_ID, User_Name, Msg_ID, Send_Time, Msg_Content, Msg_State, "
                   "Group_ID, Type, Msg_Sender) VALUES ('U00002', 'Anna', ?, ?, ?, ?, '', 0, ?)",
                   {row.at(0), row.at(1), row.at(2), row.at(3).toInt(), row.at(4).toInt()});
    }
    // The string is both the switch and the file suffix: an empty one gives verifyinbox.png in the
    // source language, "-zh" gives verifyinbox-zh.png with the translation loaded.
    for (const char *language : {"", "-zh"}) {
        QTranslator chinese;
        if (*language) {
            QVERIFY(chinese.load(QStringLiteral(":/Velmor5.qm")));
            QCoreApplication::installTranslator(&chinese);
        }
        // Built while the translator is installed, so its texts are looked up in Chinese. The
        // translator is removed straight afterwards, which keeps it from reaching later widgets
        // even if a check below ends the test early.
        VerifyChatDialog page(Page, *AppSession::app()->chatManager());
        QCoreApplication::removeTranslator(&chinese);
        page.resize(460, 520);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The last box is the oldest row, S1. It is still unanswered and therefore has an accept
        // button to read the translation from.
        if (*language)
            QCOMPARE(page.boxes().last()->acceptButton()->text(), QStringLiteral("接受"));
        QVERIFY(page.grab().save(folder + QStringLiteral("/verifyinbox%1.png").arg(language)));
    }
}

VEL_APP_TEST_MAIN(TestVerifyInbox)
#include "tst_verifyinbox.moc"
