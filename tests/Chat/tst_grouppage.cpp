// The group chat page against the loopback test server: the client under test
// ("demo") owns a group with two scripted members ("demo2" and "clear") and
// types into a real page; the members answer through the server's relay.
#include "Chat/chatatwidget.h"
#include "Chat/chatcomposer.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/groupchatdialog.h"
#include "Chat/groupmemberpanel.h"
#include "Chat/personchatdialog.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Data/persondata.h"
#include "Data/soundfile.h"
#include "Group/Engine/groupmanager.h"
#include "Group/groupsettingwidget.h"
#include "Network/fieldbounds.h"
#include "Network/commonsocket.h"
#include "Text/inputtextbrowser.h"
#include "Text/styletextbrowser.h"
#include "Tool/audiorecordwidget.h"
#include "Tool/fontcolordialog.h"
#include "Tool/qbasemessagebox.h"
#include "Tool/searchlineedit.h"
#include "Tool/urlview.h"
#include "Tool/basetoolbutton.h"
#include "Tool/elidinglabel.h"
#include "Workstation/maindialog.h"
#include "Workstation/tabwidget_recent.h"
#include "grouprelay.h"
#include "messagerelay.h"
#include "rawclient.h"
#include "support/apptestmain.h"
#include "support/besidepanel.h"
#include "support/textrecorder.h"
#include "support/conversationlogin.h"
#include "support/menuentries.h"
#include "support/packetfields.h"
#include "support/paintsettled.h"
#include "support/queryvalue.h"
#include "support/resendscenario.h"
#include "support/screenshots.h"
#include "support/roundtrip.h"
#include "support/runningapp.h"
#include "support/sendchecks.h"
#include "support/wheelattop.h"
#include "support/whenmodal.h"
#include "support/recenttab.h"
#include "testserver.h"
#include "Data/Store/messagestore.h"
#include "Data/Store/userdatabase.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {

// The signed-in user's id. Rows the client sends are checked against it as Sender_ID, and a group
// is the user's own here when its owner id equals it.
const QString Me = QStringLiteral("U00001");
const QString Anna = QStringLiteral("U00002");  // demo2
const QString Clear = QStringLiteral("U00003"); // clear

// Wraps plain words in the message markup the pages display. The text goes in as it stands, so a
// caller must not pass characters such as < or & that would change the markup; the callers here
// pass plain words and ids.
QString body(const QString &text)
{
    return QStringLiteral("<VMF><Font name=\"Sans\" size=\"15\" clr=\"0\" flags=\"1\" /><Text>%1</Text></VMF>").arg(text);
}

// Reads the state from the message table and not from the page, so a case can check the stored
// state and the shown state separately, as sendTyped() does.
int stateOf(const QString &msgId)
{
    return queryValue("SELECT Msg_State FROM vel_Msg_Group WHERE Msg_ID = ?", {msgId}).toInt();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and the cases share one server,
// one signed-in client and the group "Trio". What a case leaves on that group's page or record is
// what the next one finds, so cases put back text, pins, names and flags. Cases that need a known
// history or another kind of group make their own with localGroup().
class TestGroupPage : public QObject
{
    Q_OBJECT

private slots:
    // These four names are special to Qt Test: initTestCase() and cleanupTestCase() run once
    // around the whole class, init() and cleanup() around every single test run, which means
    // around each data row too.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // A slot ending in _data fills the table for the slot of the same name, which then runs once
    // per row and reads its values with QFETCH.
    void sendTyped_data();
    void sendTyped();
    void blankAndOfflineAreRefused();
    void membersMessagesShowWithReceipts();
    void unknownSenderGetsItsName();
    void openingMarksOnlyOthersUnreadRead();
    void historyPagesNeverRepeatOrSkip();
    void exactlyOnePageLeavesOneEmptyWheel();
    void mentionBarLoadsOlderHistory();
    void resendGetsItsOwnDeadline();
    void withdrawFavouriteAndClear();
    void alertMenu_data();
    void alertMenu();
    void alertMenuRunsOnTheButton();
    void tailoredToKindAndOwner_data();
    void tailoredToKindAndOwner();
    void groupNameEditor_data();
    void groupNameEditor();
    void hostileGroupNames_data();
    void hostileGroupNames();
    void memberPanelOverlay();
    void discussionTipsStayBesideTheMemberPanel();
    void everyBubbleStaysBesideTheMemberPanel_data();
    void everyBubbleStaysBesideTheMemberPanel();
    void clickThatClosesThePanelReachesTheInput();
    void inputHasTheChatFont();
    void recordComingLaterTailorsThePage();
    void memberColumnShowsOneSearchAndInvitation();
    void buttonsFollowRole_data();
    void buttonsFollowRole();
    void dissolvedGroupDisablesInput();
    void barsOpenAboveTheToolbar_data();
    void barsOpenAboveTheToolbar();
    void keysLeaveTheInput_data();
    void keysLeaveTheInput();
    void pinAndMentionBarsDiffer();
    void chatLogsShareOneWindowInChinese();
    void withdrawalLinesInTheLanguageInUse();
    void screenshotOptionsFollowTheirButton();

private:
    // An empty id stands for the shared group in m_group.
    GroupChatDialog *page(const QString &groupId = QString());
    QString localGroup(int kind, const QString &ownerId);
    bool take(RawClient &peer, quint16 command, Packet *push);
    QString memberSends(RawClient &peer, const QString &text);
    void storeRow(const QString &msgId, const QDateTime &time, bool own, int state, int type = 0,
                  const QString &groupId = QString());

    // Declared before the two raw clients: members are destroyed in reverse order, so the clients
    // go first and the server outlives them.
    TestServer m_server;
    RawClient m_anna;
    RawClient m_clear;
    // Empty until initTestCase() has created the group; the id comes out of that exchange and is
    // not fixed in advance.
    QString m_group;
    // Texts of the message boxes, filled through the pointer handed to collectBoxTexts(). init()
    // empties it, so a case sees only the boxes of its own run.
    QStringList m_warnings;
    // Milliseconds added to the real time in the chat manager's clock. Raising it lets a deadline
    // pass without waiting for it; init() sets it back to 0.
    qint64 m_clockShift = 0;
    // Numbers the groups made on the client alone. localGroup() and
    // recordComingLaterTailorsThePage() both raise it, so no id is used twice in one run.
    int m_localGroups = 0;
};

// The order matters: the server must run before anyone logs in, and both peers must be logged in
// before the group is created, because they are then asked for the push that tells them of it. Any
// check that fails here ends the set-up, and Qt Test then skips the cases.
void TestGroupPage::initTestCase()
{
    collectBoxTexts(&m_warnings);
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    QVERIFY(logInToConversations(m_server));
    QVERIFY(logInPeer(m_anna, m_server));
    QVERIFY(logInPeer(m_clear, m_server, QStringLiteral("clear"), QStringLiteral("clear123")));
    // The function reads m_clockShift anew at each call, so a case that changes the member moves
    // the client's time at once.
    chat()->setClock([this] { return QDateTime::currentDateTime().addMSecs(m_clockShift); });
    chat()->setSendCheckInterval(20);

    // The client creates a group of three; it owns it.
    QSignalSpy chats(chat(), &ChatManager::sgnSetChat);
    // The list names the two other members as id;name pairs joined by "|". The creator is not in
    // it, while the closing 3 is the size of the whole group: those two and the creator.
    app()->socket()->addGroupCreatePacket(0, "Trio", "", "", Anna + ";Anna Becker|" + Clear + ";陈静", "S10001", 3);
    QTRY_COMPARE(chats.count(), 1);
    // The second argument of the signal carries the new group's id, which the other cases use
    // through page().
    m_group = chats.first().at(1).toString();
    // The record is waited for separately, since the cases read and change it through the group
    // manager without checking that it exists.
    QTRY_VERIFY(app()->dataManager()->groupManager()->groupData(m_group));
    Packet joined;
    // Both peers take and acknowledge this push now, so it does not turn up among the packets of
    // the first case.
    QVERIFY(take(m_anna, 803, &joined));
    QVERIFY(take(m_clear, 803, &joined));
    // Waits until the server has nothing left to deliver to the user, so that the first case
    // starts with no group push still on its way.
    QTRY_COMPARE(m_server.groups().pendingFor(Me), 0);
}

// Takes back what a run may leave behind even when it stops at a failed check: a moved clock,
// collected box texts, and the offline state that blankAndOfflineAreRefused() sets.
void TestGroupPage::init()
{
    m_clockShift = 0;
    m_warnings.clear();
    app()->setUserState(VelApplication::StateOnline);
}

// Empties both peers' connections, reading each until 20 ms bring no further packet. When Anna
// sends a message, for example, the relay's copy for the other member is not read by the case;
// left there, it could be taken for the 804 notice that a later case expects.
void TestGroupPage::cleanup()
{
    Packet stray;
    for (RawClient *peer : {&m_anna, &m_clear}) {
        while (peer->read(&stray, 20)) {
        }
    }
}

// The handler writes into m_warnings, a member of this object, so it is removed before the object
// goes away.
void TestGroupPage::cleanupTestCase()
{
    QBaseMessageBox::setAnswerHandler({});
}

// Opens the conversation through the recent tab and then looks the dialog up there by id. The
// dialog belongs to the application and not to the caller, who may hide it but must not delete it.
GroupChatDialog *TestGroupPage::page(const QString &groupId)
{
    const QString id = groupId.isEmpty() ? m_group : groupId;
    recentTab()->CreateChat(BaseNode::Group, id);
    return recentTab()->getGroupDialog(id);
}

// Makes a group known to the client's group manager only; the server is not told of it. The tables
// below use kind 0 for a group, 1 for a team and 2 for a discussion. The record has to be in place
// before page() opens the group, because a page without a record takes its group for a discussion.
QString TestGroupPage::localGroup(int kind, const QString &ownerId)
{
    // The counter goes up here and is read again for the name, so id and name share a number: the
    // first call gives LOCAL1 and "Local 1".
    const QString id = QStringLiteral("LOCAL%1").arg(++m_localGroups);
    auto *record = new GroupData(kind, QStringLiteral("Local %1").arg(m_localGroups), id);
    record->setOwnerId(ownerId);
    app()->dataManager()->groupManager()->AddGroupData(id, record);
    return id;
}

// Waits for a push with the given command and acknowledges it, as a real client would. If none
// comes, nothing is sent and the result is false. The packet is handed back, so the caller can
// check its fields.
bool TestGroupPage::take(RawClient &peer, quint16 command, Packet *push)
{
    if (!peer.readUntil(command, push))
        return false;
    peer.send(groupAck(*push));
    return true;
}

// Returns the new message's id once the server has confirmed that very message to the sender, or
// an empty string on failure, which callers check with isEmpty(). The confirmation says nothing
// about the client under test: its page may show the message later, so callers go on to wait for
// it there.
QString TestGroupPage::memberSends(RawClient &peer, const QString &text)
{
    const QString msgId = VelApplication::createUuid();
    peer.send(groupMessage(m_group, msgId, text, body(text).toUtf8()));
    Packet ack;
    if (!peer.readUntil(Command::GroupSend, &ack) || ack.parameterAt(0) != msgId)
        return QString();
    return msgId;
}

// Writes a row into the local log through the chat manager, without the server. The id doubles as
// the text, so rows with different ids can also be told apart by what they show. The own argument
// picks the sender: true stores the user as "Demo", false stores Anna.
void TestGroupPage::storeRow(const QString &msgId, const QDateTime &time, bool own, int state, int type,
                             const QString &groupId)
{
    chat()->addGroupLog(groupId.isEmpty() ? m_group : groupId, "Trio", msgId, time, body(msgId), msgId, own,
                        ChatManager::msg_state(state), own ? Me : Anna, own ? "Demo" : "Anna Becker", 0, type, 0);
}

void TestGroupPage::sendTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("sticky");
    QTest::addColumn<int>("flag");
    QTest::newRow("text") << "hello all" << false << 0;
    // One blank is a message and is sent, whereas an empty input is refused, which
    // blankAndOfflineAreRefused() checks.
    QTest::newRow("a space is content") << " " << false << 0;
    QTest::newRow("sticky on top") << "read this first" << true << GroupChatDialog::StickyFlag;
}

// Follows one message along its whole way: from the input box to the page, into the local table,
// to the server and on to both members. The first checks need no waiting, since the page and the
// table have the message as soon as the click returns; the rest wait for network answers.
void TestGroupPage::sendTyped()
{
    QFETCH(QString, typed);
    QFETCH(bool, sticky);
    QFETCH(int, flag);
    GroupChatDialog *group = page();
    QVERIFY(group);
    group->composer()->input()->setPlainText(typed);
    group->stickyButton()->setChecked(sticky);
    QTest::mouseClick(group->sendButton(), Qt::LeftButton);
    QVERIFY(m_warnings.isEmpty());
    // The input is emptied by a successful send only; a refused one keeps its text.
    QVERIFY(group->composer()->input()->document()->isEmpty());
    // The pin goes with one message only.
    QVERIFY(!group->stickyButton()->isChecked());

    // A copy, so its state stays as it was right after sending. The wait further down therefore
    // asks the page again for the current entry.
    const PageMessage shown = group->messages().last();
    // Exactly 2, the bit of the user's own messages, and nothing else. That holds for the sticky
    // row too: the pin is kept in the Msg_Flag column and in the server's flags, not among these
    // bits.
    QCOMPARE(shown.flags, 2);
    QCOMPARE(queryValue("SELECT Msg_Flag FROM vel_Msg_Group WHERE Msg_ID = ?", {shown.msgId}).toInt(), flag);
    QCOMPARE(queryValue("SELECT Sender_ID FROM vel_Msg_Group WHERE Msg_ID = ?", {shown.msgId}).toString(), Me);
    // This is the state an own message reaches once the server has answered. The table is asked
    // first and the page after it, because the two keep the state separately.
    QTRY_COMPARE(stateOf(shown.msgId), int(ChatManager::ReadElsewhere));
    QTRY_COMPARE(group->messages().last().state, int(ChatManager::ReadElsewhere));
    QVERIFY(m_server.groups().message(shown.msgId));
    QCOMPARE(m_server.groups().message(shown.msgId)->flags, flag);

    // Both other members are told.
    for (RawClient *peer : {&m_anna, &m_clear}) {
        Packet notice;
        QVERIFY(take(*peer, 804, &notice));
        QCOMPARE(notice.parameterAt(2), shown.msgId);
    }
}

// Two refusals in turn: an empty input while online, then a filled one while offline. Neither adds
// a message to the page, and the second leaves text and pin in place, so the user can send them
// later.
void TestGroupPage::blankAndOfflineAreRefused()
{
    GroupChatDialog *group = page();
    const int shown = group->messages().size();
    group->composer()->input()->clear();
    group->onSendMessageButtonClicked();
    // The whole list is compared, so this also shows that a single box came up. After the second
    // refusal only the last entry is looked at.
    QCOMPARE(m_warnings, QStringList{"Your message cannot be blank."});

    app()->setUserState(VelApplication::StateOffline);
    group->composer()->input()->setPlainText(QStringLiteral("kept"));
    group->stickyButton()->setChecked(true);
    group->onSendMessageButtonClicked();
    QCOMPARE(m_warnings.last(), QStringLiteral("You are offline, can not send messages."));
    QCOMPARE(group->composer()->input()->toPlainText(), QStringLiteral("kept"));
    QVERIFY(group->stickyButton()->isChecked());
    QCOMPARE(group->messages().size(), shown);
    // The page is shared with later cases, so the leftover text and the pin are removed by hand;
    // no send has cleared them.
    group->composer()->input()->clear();
    group->stickyButton()->setChecked(false);
}

// The message takes the real route: Anna's connection, the server's relay, the client's socket,
// the open page, and from there a read receipt back to the server.
void TestGroupPage::membersMessagesShowWithReceipts()
{
    GroupChatDialog *group = page();
    const QString msgId = memberSends(m_anna, QStringLiteral("from Anna"));
    QVERIFY(!msgId.isEmpty());
    QTRY_COMPARE(group->messages().last().msgId, msgId);
    QCOMPARE(group->messages().last().senderId, Anna);
    // Bit 2 marks the user's own messages, so it must be missing on Anna's.
    QCOMPARE(group->messages().last().flags & 2, 0);
    // The position is negative for a message that is not in the view, as
    // mentionBarLoadsOlderHistory() relies on.
    QVERIFY(group->view()->getPosByMsgid(msgId) >= 0);
    QVERIFY(group->view()->toPlainText().contains(QStringLiteral("from Anna")));
    // The open page reads it at once.
    QTRY_VERIFY(m_server.groups().message(msgId)->readBy.contains(Me));
}

// Shows a message from a sender without a record. Three things must follow: a record exists at
// once, one profile request goes to the server, and the bubble is painted again when the record
// changes.
void TestGroupPage::unknownSenderGetsItsName()
{
    // Nobody the client's directory has loaded: it asks the server.
    const QString stranger = QStringLiteral("U77777");
    QVERIFY(!app()->dataManager()->findPersonData(stranger));
    // Uses up profile requests from earlier cases; otherwise the one read below could be about
    // somebody else.
    while (m_server.waitForCommand(Command::GetUserInfo, 10)) {
    }
    GroupChatDialog *group = page();
    group->resize(600, 500);
    group->show();
    QVERIFY(QTest::qWaitForWindowExposed(group));
    const QString msgId = VelApplication::createUuid();
    // Handed straight to the page, so neither the server nor the chat manager's receiving side has
    // had a chance to create the sender's record first.
    group->displayReceivedMessage(QDateTime::currentDateTime(), stranger, msgId, body(QStringLiteral("hello")),
                                  ChatManager::Unread, true, false);
    QCOMPARE(group->messages().last().senderId, stranger);
    // The same lookup gave nothing at the start of the case, so the record found now was made
    // while the message was being displayed.
    PersonData *record = app()->dataManager()->findPersonData(stranger);
    QVERIFY(record);
    Packet asked;
    QVERIFY(m_server.waitForCommand(Command::GetUserInfo, 5000, &asked));
    QCOMPARE(asked.parameterAt(0), stranger);

    // The bubble is drawn again once the profile has filled the record in:
    // only paints that reach across its middle count.
    struct PaintCounter : QObject
    {
        StyleTextBrowser *view = nullptr;
        QString msgId;
        int paints = 0;
        // Only watches: it returns false in all cases, so the viewport still gets its events and
        // paints as usual.
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() != QEvent::Paint)
                return false;
            // Turns a position in the document into one in the viewport. With the message at 900
            // and the view scrolled to 700, the line tested lies at 200. It is one pixel high and
            // as wide as the viewport, so a repaint elsewhere in the view does not count.
            const int middle = view->getPosByMsgid(msgId) - view->verticalScrollBar()->value();
            paints += static_cast<QPaintEvent *>(event)->region().intersects(
                QRect(0, middle, view->viewport()->width(), 1));
            return false;
        }
    } counter;
    counter.view = group->view();
    counter.msgId = msgId;
    // Paints still due from showing the window and adding the bubble must be over before counting
    // starts, or they would pass for the repaint being tested.
    settlePaints(group->view()->viewport());
    group->view()->viewport()->installEventFilter(&counter);
    // The test plays the arrival of the profile itself: setting the name and emitting the signal
    // is what the page has to react to.
    record->setName(QStringLiteral("Late Comer"));
    emit record->dataChanged({});
    QTRY_VERIFY(counter.paints > 0);
    group->view()->viewport()->removeEventFilter(&counter);
    group->hide();
}

// Stores one row for each combination that matters and opens the page. Just one row may cause a
// receipt and change its state: the one that is both from somebody else and unread.
void TestGroupPage::openingMarksOnlyOthersUnreadRead()
{
    const QString groupId = localGroup(0, Me);
    const QDateTime base = QDateTime::currentDateTime().addDays(-2);
    // Each entry is an id suffix, whether the user sent it, and its state. "own-delivered" has the
    // same state as "others-unread" and differs only in the sender; "others-withdrawn" has the
    // same sender and differs only in the state. So neither condition is enough by itself.
    const QList<QPair<QString, QPair<bool, int>>> rows = {
        {"others-unread", {false, ChatManager::Unread}},
        {"own-sending", {true, ChatManager::Sending}},
        {"own-failed", {true, ChatManager::Failed}},
        {"own-delivered", {true, ChatManager::Unread}},
        {"others-withdrawn", {false, ChatManager::Withdrawn}},
    };
    // The group id in front keeps the message ids unique in the table, and one second between rows
    // fixes their order.
    for (int n = 0; n < rows.size(); ++n)
        storeRow(groupId + rows.at(n).first, base.addSecs(n), rows.at(n).second.first, rows.at(n).second.second, 0,
                 groupId);
    // Receipts caused by earlier cases are used up here, so the next one to arrive belongs to this
    // group.
    while (m_server.waitForCommand(Command::GroupMarkRead, 10)) {
    }
    GroupChatDialog *group = page(groupId);
    group->cleanUnread();

    Packet receipt;
    QVERIFY(m_server.waitForCommand(Command::GroupMarkRead, 5000, &receipt));
    QCOMPARE(receipt.parameterAt(1), groupId + "others-unread");
    // There must be no second receipt. The wait is short because in the good case it runs to its
    // end.
    QVERIFY(!m_server.waitForCommand(Command::GroupMarkRead, 100));
    QCOMPARE(stateOf(groupId + "others-unread"), int(ChatManager::ReadElsewhere));
    // Starts at 1, since row 0 is the one that was marked read; the others must have kept the
    // state they were stored with.
    for (int n = 1; n < rows.size(); ++n)
        QCOMPARE(stateOf(groupId + rows.at(n).first), rows.at(n).second.second);
}

// Checks that paging loses and repeats nothing when the send time alone cannot tell rows apart.
// Thirty rows are two full pages and a short third one as long as PageRows is between 11 and 14; a
// change of that constant beyond this calls for another number of rows.
void TestGroupPage::historyPagesNeverRepeatOrSkip()
{
    // 30 stored rows, most sharing one send time, with tip lines that have no id.
    const QString groupId = localGroup(0, Me);
    const QDateTime same = QDateTime::currentDateTime().addDays(-1);
    for (int n = 0; n < 30; ++n) {
        // Rows 0 to 2 lie 15 to 13 seconds before the common time and rows 27 to 29 lie 12 to 14
        // seconds after it. The 24 rows between share one time, so page borders fall among equals.
        const QDateTime time = n < 3 || n > 26 ? same.addSecs(n - 15) : same;
        // True for n = 3, 10, 17 and 24: four tip lines without an id, all of them inside the run
        // of equal times.
        if (n % 7 == 3) {
            chat()->addGroupLog(groupId, "Local", QString(), time, QStringLiteral("tip %1").arg(n),
                                QStringLiteral("tip"), false, ChatManager::ReadElsewhere, QString(), QString(), 0, 0, 0);
        } else {
            // Odd rows are the user's own. Row 1 gets type 5, and its flags are checked at the end
            // as those of the app card. The two-digit number keeps the ids sorted like the rows.
            storeRow(QStringLiteral("%1-hist-%2").arg(groupId).arg(n, 2, 10, QLatin1Char('0')), time, n % 2,
                     ChatManager::ReadElsewhere, n == 1 ? 5 : 0, groupId);
        }
    }
    // Older rows from another platform keep no platform bit.
    QSqlQuery platform(UserDatabase::connection());
    platform.prepare("UPDATE vel_Msg_Group SET PlatForm = 1 WHERE Group_ID = ?");
    platform.addBindValue(groupId);
    QVERIFY(platform.exec());

    GroupChatDialog *group = page(groupId);
    QCOMPARE(group->messages().size(), GroupChatDialog::PageRows);
    QVERIFY(group->hasMoreHistory());
    group->loadMore();
    QCOMPARE(group->messages().size(), 2 * GroupChatDialog::PageRows);
    QVERIFY(group->hasMoreHistory());

    // The last page comes through the wheel at the top of the view.
    QVERIFY(wheelUpAtTop(group));
    // The wheel brought the short last page, after which the page knows that nothing older is
    // left.
    QVERIFY(!group->hasMoreHistory());
    group->hide();

    const QList<PageMessage> &shown = group->messages();
    QCOMPARE(shown.size(), 30);
    QStringList tips;
    QSet<QString> ids;
    for (int n = 0; n < shown.size(); ++n) {
        if (shown.at(n).msgId.isEmpty())
            tips << shown.at(n).tip;
        else
            ids.insert(shown.at(n).msgId);
        // Equal times are allowed, because most rows share one; only a step back in time would be
        // wrong.
        if (n > 0)
            QVERIFY(shown.at(n - 1).time <= shown.at(n).time);
    }
    // A set drops repeats, so 26 different ids and 4 tips among 30 entries mean that each stored
    // row is shown exactly once.
    QCOMPARE(ids.size(), 26);
    QCOMPARE(tips.size(), 4);
    // Older pages: already read, never the platform bit; an app card stays one.
    const PageMessage &card = shown.at(1);
    QCOMPARE(card.msgId, groupId + "-hist-01");
    // Row 1 is read (1), the user's own (2) and an app card (16), which makes 19. Bit 4 is absent
    // because the row came with an older page.
    QCOMPARE(card.flags, 1 | 2 | 16);
    // The newest row came with the first page, and there bit 4 is set.
    QCOMPARE(shown.last().flags & 4, 4);
}

// A full page cannot tell whether more rows exist, so hasMoreHistory() stays true when exactly
// PageRows rows are stored. One more load finds nothing, adds nothing and settles it.
void TestGroupPage::exactlyOnePageLeavesOneEmptyWheel()
{
    const QString groupId = localGroup(0, Me);
    const QDateTime base = QDateTime::currentDateTime().addDays(-3);
    for (int n = 0; n < GroupChatDialog::PageRows; ++n)
        storeRow(QStringLiteral("%1-twelve-%2").arg(groupId).arg(n), base.addSecs(n), false, ChatManager::Read, 0,
                 groupId);
    GroupChatDialog *group = page(groupId);
    QVERIFY(group->hasMoreHistory());
    group->loadMore();
    QCOMPARE(group->messages().size(), GroupChatDialog::PageRows);
    QVERIFY(!group->hasMoreHistory());
}

// Clicking the bar of a mention that is not loaded yet must fetch history down to that message,
// scroll to it, and leave paging in a state from which it goes on without a gap.
void TestGroupPage::mentionBarLoadsOlderHistory()
{
    // 30 stored rows; the mention is the fourth oldest, far below the first page.
    const QString groupId = localGroup(0, Me);
    const QDateTime base = QDateTime::currentDateTime().addDays(-4);
    QStringList stored;
    for (int n = 0; n < 30; ++n) {
        // Kept in the order of storing, oldest first, which is also the order of the page, so the
        // two lists can be compared directly.
        stored << QStringLiteral("%1-at-%2").arg(groupId).arg(n, 2, 10, QLatin1Char('0'));
        storeRow(stored.last(), base.addSecs(n), false, ChatManager::Read, 0, groupId);
    }
    GroupChatDialog *group = page(groupId);
    group->resize(600, 500);
    group->show();
    QVERIFY(QTest::qWaitForWindowExposed(group));
    QCOMPARE(group->messages().size(), GroupChatDialog::PageRows);
    const QString mentioned = stored.at(3);
    QVERIFY(group->view()->getPosByMsgid(mentioned) < 0);

    // Id and time both belong to row 3, which was stored at base plus 3 seconds.
    group->addAtWidget(mentioned, base.addSecs(3), QStringLiteral("@Demo look"));
    QCOMPARE(group->bars().size(), 1);
    // The signal is emitted directly, so the case does not depend on where the bar is placed. The
    // bar is gone after it, as one that has served its purpose.
    emit group->bars().first()->clicked();
    QVERIFY(group->bars().isEmpty());
    // Everything from the mention up to the first page, in order, once each.
    QStringList shown;
    for (const PageMessage &message : group->messages())
        shown << message.msgId;
    // Rows 3 to 29, which is 27 entries: loading stops at the mention itself and does not bring in
    // the three rows before it.
    QCOMPARE(shown, stored.mid(3));
    const int position = group->view()->getPosByMsgid(mentioned);
    QVERIFY(position >= 0);
    // In sight.
    QScrollBar *bar = group->view()->verticalScrollBar();
    // Position and scroll value are both in document coordinates, so the message is in sight when
    // it lies between the scroll value and that value plus the viewport's height.
    QVERIFY(position >= bar->value());
    QVERIFY(position <= bar->value() + group->view()->viewport()->height());

    // Paging goes on below the mention: the three oldest, then nothing more.
    QVERIFY(group->hasMoreHistory());
    // Three rows are left, fewer than a page, so this single load brings them and also ends the
    // history.
    group->loadMore();
    shown.clear();
    for (const PageMessage &message : group->messages())
        shown << message.msgId;
    QCOMPARE(shown, stored);
    QVERIFY(!group->hasMoreHistory());
    group->hide();
}

void TestGroupPage::resendGetsItsOwnDeadline()
{
    GroupChatDialog *group = page();
    const QString msgId = VelApplication::createUuid();
    // Set before sending, because the server has to know which acknowledgements to hold back when
    // the message arrives.
    m_server.groups().withholdAck(msgId, 2);
    group->onSendMessageTriggered(msgId, QStringLiteral("lost"), body(QStringLiteral("lost")),
                                  GroupChatDialog::StickyFlag);
    // The server has the message although the client gets no acknowledgement for it. It is the
    // answer that is missing, not the message, and that is the point from which the deadlines are
    // checked.
    QTRY_VERIFY(m_server.groups().message(msgId));
    checkResendDeadlines(group, msgId,
                         {m_server, m_clockShift, Command::GroupSend, QStringLiteral("vel_Msg_Group"),
                          int(ChatManager::ReadElsewhere)});
}

// Runs one message through favourite, withdrawal and clearing. The last step empties the shared
// group's history, so later cases on that group cannot count on earlier messages.
void TestGroupPage::withdrawFavouriteAndClear()
{
    GroupChatDialog *group = page();
    group->composer()->input()->setPlainText(QStringLiteral("keep and take back"));
    group->onSendMessageButtonClicked();
    const QString msgId = group->messages().last().msgId;
    // Waits for the send to finish, so that the server has the message before it is asked to store
    // or withdraw it.
    QTRY_COMPARE(stateOf(msgId), int(ChatManager::ReadElsewhere));

    // Taken as a starting point: the case checks for one more favourite, not for a fixed number in
    // the account.
    const int before = m_server.relay().favourites(QStringLiteral("demo")).size();
    group->addCollectionMsg(msgId);
    QTRY_COMPARE(m_server.relay().favourites(QStringLiteral("demo")).size(), before + 1);
    // The source is "Group-" followed by the group's name, here the "Trio" given in
    // initTestCase().
    QCOMPARE(m_server.relay().favourites(QStringLiteral("demo")).last().source, QStringLiteral("Group-Trio"));

    group->onWithdraw(msgId);
    // The withdrawn message stays the last entry of the page and now carries a tip line.
    QTRY_COMPARE(group->messages().last().tip, QStringLiteral("You withdrew a message."));
    QTRY_VERIFY(m_server.groups().message(msgId)->withdrawn);

    // Clearing leaves no rows, no stored bars and nothing older to load.
    chat()->addGroupTop(m_group, msgId, QStringLiteral("pinned"), QDateTime::currentDateTime(), 1);
    // At this point the group has a stored message and a stored pin, so the two counts of 0 below
    // show that clearing removed both.
    group->onClearChat();
    QVERIFY(group->messages().isEmpty());
    QVERIFY(!group->hasMoreHistory());
    QCOMPARE(queryValue("SELECT COUNT(*) FROM vel_Msg_Group WHERE Group_ID = ?", {m_group}).toInt(), 0);
    QCOMPARE(queryValue("SELECT COUNT(*) FROM vel_Group_Top WHERE Group_ID = ?", {m_group}).toInt(), 0);
    QVERIFY(group->view()->toPlainText().trimmed().isEmpty());
}

// Each start setting meets each choice. Two rows change the setting; the other two choose what is
// already in force, which must stay without effect.
void TestGroupPage::alertMenu_data()
{
    QTest::addColumn<bool>("shielded");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("shieldedAfter");
    QTest::newRow("alerts off") << false << "Receive without Alerts" << true;
    QTest::newRow("alerts on") << true << "Receive with Alerts" << false;
    QTest::newRow("the setting in force, on") << false << "Receive with Alerts" << false;
    QTest::newRow("the setting in force, off") << true << "Receive without Alerts" << true;
}

// The choice is kept on the group and the next member's message follows it.
void TestGroupPage::alertMenu()
{
    QFETCH(bool, shielded);
    QFETCH(QString, chosen);
    QFETCH(bool, shieldedAfter);
    GroupData *record = app()->dataManager()->groupManager()->groupData(m_group);
    record->updateShieldFlag(shielded);
    GroupChatDialog *group = page();
    // The menu is built but not opened, so its actions can be triggered without a popup running.
    // The caller owns it, hence the smart pointer.
    std::unique_ptr<QMenu> menu(group->buildAlertMenu());
    QCOMPARE(menuEntries(menu.get()), (QStringList{"Receive with Alerts", "Receive without Alerts"}));
    QCOMPARE(menu->actions().at(0)->isChecked(), !shielded);
    QCOMPARE(menu->actions().at(1)->isChecked(), shielded);
    // Created after the start value is set, so it counts only the signal from the choice: 0 when
    // the setting stays the same, 1 when it changes.
    QSignalSpy repaints(record, &GroupData::dataChanged);
    for (QAction *action : menu->actions()) {
        if (action->text() == chosen)
            action->trigger();
    }
    QCOMPARE(record->shieldFlag(), shieldedAfter);
    QCOMPARE(repaints.count(), shielded == shieldedAfter ? 0 : 1);

    QStringList sounds;
    AppSettings *settings = app()->settings();
    const auto keptSounds = settings->soundMap();
    // Whatever check fails, the player capturing sounds goes with the case.
    const auto restore = qScopeGuard([settings, keptSounds] {
        chat()->setSoundPlayer({});
        settings->setSoundMap(keptSounds);
    });
    // Gives the new-message sound a known file and switches it on, so the path expected below does
    // not depend on the settings the run started with.
    settings->setSoundMapData(QStringLiteral("NewMsg"), SoundFile::builtIn(QStringLiteral("NewMsg")), true);
    // The player refers to the local list. The guard above is declared after that list and
    // therefore runs before the list is destroyed, so the player never outlives it.
    chat()->setSoundPlayer([&sounds](const QString &path) { sounds << path; });
    const QString msgId = memberSends(m_anna, QStringLiteral("after the alert choice"));
    QVERIFY(!msgId.isEmpty());
    QTRY_VERIFY(group->view()->getPosByMsgid(msgId) >= 0);
    // A shielded group plays nothing; otherwise exactly one sound is played, the built-in one for
    // new messages.
    QCOMPARE(sounds, shieldedAfter ? QStringList() : QStringList{SoundFile::builtIn(QStringLiteral("NewMsg"))});
    record->updateShieldFlag(false);
}

// Here the menu really opens from its button, unlike in alertMenu(), which triggers the actions of
// a menu that is never shown.
void TestGroupPage::alertMenuRunsOnTheButton()
{
    GroupData *record = app()->dataManager()->groupManager()->groupData(m_group);
    record->updateShieldFlag(false);
    GroupChatDialog *group = page();
    group->resize(600, 500);
    group->show();
    QVERIFY(QTest::qWaitForWindowExposed(group));
    QStringList shown;
    // A poll still running when the case ends finds the case gone.
    QObject scope;
    // Arranged before the press, because the press returns only after the menu has closed; the
    // entries can therefore be compared right after it. The function triggers the second entry,
    // "Receive without Alerts", and closes the menu itself.
    whenPopup<QMenu>([&shown, alive = QPointer<QObject>(&scope)](QMenu *menu) {
        if (!alive)
            return;
        shown = menuEntries(menu);
        menu->actions().at(1)->trigger();
        menu->close();
    });
    // The button acts on its press, as the toolbar's buttons do.
    QTest::mousePress(group->msgSettingButton(), Qt::LeftButton);
    QCOMPARE(shown, (QStringList{"Receive with Alerts", "Receive without Alerts"}));
    QVERIFY(record->shieldFlag());
    // No release is ever sent to the button, so this shows that it does not stay pressed once the
    // menu has closed.
    QVERIFY(!group->msgSettingButton()->isDown());
    record->updateShieldFlag(false);

    // Without a group record nothing is checked and nothing changes.
    GroupChatDialog orphan(QStringLiteral("NO-RECORD-ALERTS"), *chat());
    std::unique_ptr<QMenu> menu(orphan.buildAlertMenu());
    QVERIFY(!menu->actions().at(0)->isChecked() && !menu->actions().at(1)->isChecked());
    menu->actions().at(1)->trigger();
    group->hide();
}

// What the rows add up to: the pin is for owners of groups and teams, adding users for a group's
// owner and for discussions, quitting for everything but teams, sharing and the name section for
// everything but discussions.
void TestGroupPage::tailoredToKindAndOwner_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("owner");
    QTest::addColumn<bool>("sticky");
    QTest::addColumn<bool>("addUsers");
    QTest::addColumn<bool>("quit");
    QTest::addColumn<bool>("share");
    QTest::addColumn<bool>("nameSection");
    QTest::addColumn<QString>("membersTip");
    QTest::newRow("group, member") << 0 << false << false << false << true << true << true << "Show group members";
    QTest::newRow("group, owner") << 0 << true << true << true << true << true << true << "Show group members";
    QTest::newRow("team, member") << 1 << false << false << false << false << true << true << "Show group members";
    QTest::newRow("team, owner") << 1 << true << true << false << false << true << true << "Show group members";
    QTest::newRow("discussion") << 2 << false << false << true << true << false << false << "Show talk members";
}

void TestGroupPage::tailoredToKindAndOwner()
{
    QFETCH(int, kind);
    QFETCH(bool, owner);
    QFETCH(bool, sticky);
    QFETCH(bool, addUsers);
    QFETCH(bool, quit);
    QFETCH(bool, share);
    QFETCH(bool, nameSection);
    QFETCH(QString, membersTip);
    // localGroup() stores the record with its kind and owner first, and page() opens the page on
    // it afterwards.
    GroupChatDialog *group = page(localGroup(kind, owner ? Me : Anna));
    QCOMPARE(group->groupKind(), kind);
    // isHidden() tells whether the button itself was hidden, whatever the state of the page around
    // it; isVisible() would also depend on the page being on screen.
    QCOMPARE(!group->stickyButton()->isHidden(), sticky);
    QCOMPARE(group->membersButton()->toolTip(), membersTip);
    QCOMPARE(!group->shareButton()->isHidden(), share);
    QCOMPARE(!group->nameEditor()->parentWidget()->isHidden(), nameSection);
    const auto buttons = group->findChildren<QAbstractButton *>();
    // Counts instead of looking for one match, so a button that appears twice in the header fails
    // the case as well. The comparison adds 0 or 1 per button.
    auto visibleWithTip = [&buttons, group](const QString &tip) {
        int count = 0;
        // The page's own header buttons, not those inside the member panel.
        for (QAbstractButton *button : buttons)
            count += button->toolTip() == tip && !button->isHidden() && !group->memberPanel()->isAncestorOf(button);
        return count;
    };
    const QString addTip = kind == 2 ? QStringLiteral("Add to Talk") : QStringLiteral("Add Users");
    QCOMPARE(visibleWithTip(addTip), addUsers ? 1 : 0);
    QCOMPARE(visibleWithTip(QStringLiteral("Quit")), quit ? 1 : 0);
    // A group without a record is taken for a discussion.
    GroupChatDialog orphan(QStringLiteral("NO-RECORD"), *chat());
    QCOMPARE(orphan.groupKind(), 2);
}

// Blanks alone are no name and change nothing. Blanks around a name belong to it: " New name " is
// sent and shown with both of them.
void TestGroupPage::groupNameEditor_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("shown");
    QTest::newRow("unchanged") << "Local" << false << "Local";
    QTest::newRow("blanks only") << "   " << false << "Local";
    QTest::newRow("blanks kept") << " New name " << true << " New name ";
}

void TestGroupPage::groupNameEditor()
{
    QFETCH(QString, typed);
    QFETCH(bool, sent);
    QFETCH(QString, shown);
    const QString groupId = localGroup(0, Me);
    // localGroup() names the group "Local" with a number, so record and title are both set to the
    // plain "Local" that the table counts as unchanged.
    app()->dataManager()->groupManager()->groupData(groupId)->setName(QStringLiteral("Local"));
    GroupChatDialog *group = page(groupId);
    group->setTitle(QStringLiteral("Local"));
    while (m_server.waitForCommand(Command::GroupRename, 10)) {
    }
    // The field can be written only between this call and accepting or cancelling, which is why
    // isReadOnly() is checked on both sides.
    group->onEditGroupName();
    QVERIFY(!group->nameEditor()->isReadOnly());
    group->nameEditor()->setText(typed);
    group->onEditGroupNameAccept();
    QVERIFY(group->nameEditor()->isReadOnly());
    QCOMPARE(group->titleLabel()->text(), shown);
    Packet rename;
    // The result of the wait is compared with what the row expects. A rename that should come gets
    // up to 5000 ms; where none should come, 100 ms are enough and keep the row short.
    QCOMPARE(m_server.waitForCommand(Command::GroupRename, sent ? 5000 : 100, &rename), sent);
    if (sent)
        QCOMPARE(rename.parameterAt(1), typed);

    // Cancel shows the title again.
    group->onEditGroupName();
    group->nameEditor()->setText(QStringLiteral("dropped"));
    // Cancelling drops the typed text and puts the current title back into the field, whichever
    // name the first half of the case left there.
    group->onEditGroupNameCancel();
    QCOMPARE(group->nameEditor()->text(), group->titleLabel()->text());
}

// Names that contain HTML. The first three fit the bound and must appear letter by letter, tags
// included; the last one is far too long and must be cut.
void TestGroupPage::hostileGroupNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    const QString link = QStringLiteral("Team <a href=\"http://evil.example/\">click</a>");
    const QString font = QStringLiteral("<font color=red size=7>URGENT</font>");
    const QString picture = QStringLiteral("<img src=\":/images/Main/vel.png\" width=20000 height=20000>");
    QTest::newRow("link") << link << link;
    QTest::newRow("big red word") << font << font;
    QTest::newRow("huge picture") << picture << picture;
    // Eight characters repeated 131072 times make 1048576 characters. What is shown must be the
    // first FieldBounds::GroupName of them, even if the cut falls inside a tag.
    const QString huge = QStringLiteral("<b>N</b>").repeated(1 << 17);
    QTest::newRow("1 MB of markup") << huge << huge.left(FieldBounds::GroupName);
}

// A member renames the group: every member's page title and settings pane
// show the name as it is, cut to its bound, without growing.
void TestGroupPage::hostileGroupNames()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    GroupData *record = app()->dataManager()->groupManager()->groupData(m_group);
    // The shared group is renamed for real, so its name is kept here and put back by the guard,
    // also after a failed check.
    const QString before = record->name();
    GroupChatDialog *group = page();
    group->resize(700, 500);
    group->show();
    GroupSettingWidget *pane = GroupSettingWidget::getGroupSettingWidget(*app()->dataManager());
    pane->initCurrentGroupSettingWidget(m_group);
    pane->resize(520, 560);
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(group) && QTest::qWaitForWindowExposed(pane));
    auto restore = qScopeGuard([&] {
        record->setName(before);
        record->updateData({Qt::DisplayRole});
        group->setTitle(before);
        pane->hide();
    });
    // Both smallest widths are measured before the rename. If the name influenced them, a long one
    // would force the windows wider.
    const int pageWidth = group->minimumSizeHint().width();
    const int paneWidth = pane->minimumSizeHint().width();

    Packet renamed(Command::GroupEvent);
    // The last field is a time in microseconds: the milliseconds since the epoch times 1000, so 5
    // ms would be written as 5000.
    renamed.setParameters(
        {QStringLiteral("EGM"), m_group, name, QString::number(QDateTime::currentMSecsSinceEpoch() * 1000)});
    // Pushed by the server on the user's own connection, so the client handles it like a rename by
    // another member.
    m_server.push(m_server.connectionOf(QStringLiteral("demo")), renamed);
    QTRY_COMPARE(record->name(), shown);
    QTRY_COMPARE(group->titleLabel()->text(), shown);
    QCOMPARE(group->titleLabel()->textFormat(), Qt::PlainText);
    // Under 40 pixels there is room for a line of text only. A picture 20000 pixels high, or the
    // big font, would show up here if the tags took effect.
    QVERIFY2(group->titleLabel()->sizeHint().height() < 40,
             qPrintable(QString::number(group->titleLabel()->sizeHint().height())));
    QCOMPARE(group->minimumSizeHint().width(), pageWidth);
    // The rename also leaves a row in the group's log. The highest rowid is the latest row, and it
    // must carry the name already cut.
    QTRY_COMPARE(
        queryValue("SELECT Group_Name FROM vel_Msg_Group WHERE Group_ID = ? ORDER BY rowid DESC LIMIT 1", {m_group})
            .toString(),
        shown);

    // Laid out again: the title takes the room the header leaves it.
    QTRY_VERIFY(group->titleLabel()->width() >= qMin(group->titleLabel()->sizeHint().width(), 300));
    // Longer than that room, the title ends in "…" as the groups list does.
    auto *title = qobject_cast<ElidingLabel *>(group->titleLabel());
    QVERIFY(title);
    // The title is painted into a recorder in place of the screen, so the case compares the text
    // that is drawn and not only the text that is set.
    TextRecorder painted;
    title->render(&painted);
    const QString drawn = painted.texts().join(QString());
    // Two outcomes are right. A name wider than the label ends in the ellipsis, and without it
    // must be a beginning of the full name: "Team <a…" passes because the name starts with "Team
    // <a". A name that fits is drawn whole.
    if (title->fontMetrics().horizontalAdvance(shown) > title->contentsRect().width()) {
        QVERIFY2(drawn.endsWith(QChar(0x2026)) && shown.startsWith(drawn.chopped(1)), qPrintable(drawn.left(200)));
        QVERIFY(title->fontMetrics().horizontalAdvance(drawn) <= title->contentsRect().width());
    } else {
        QCOMPARE(drawn, shown);
    }

    // The name field ends before the member count, which stays in the pane.
    auto *field = pane->findChild<QLineEdit *>(QStringLiteral("edit_name"));
    auto *count = pane->findChild<QLabel *>(QStringLiteral("label_memCount"));
    QTRY_COMPARE(field->text(), shown);
    QTRY_VERIFY(field->geometry().right() < count->geometry().left());
    QVERIFY(count->geometry().right() < pane->width());
    // Neither the smallest width nor the actual one has changed: the pane still has the 520 pixels
    // it was given above.
    QCOMPARE(pane->minimumSizeHint().width(), paneWidth);
    QCOMPARE(pane->width(), 520);

    if (QTest::currentDataTag() == QLatin1String("huge picture")) {
        group->grab().save(screenshotFolder() + QStringLiteral("/hostilegroupname_page.png"));
        pane->grab().save(screenshotFolder() + QStringLiteral("/hostilegroupname_pane.png"));
    }
}

// Covers where the overlay lies, how centred tips move with it, and what clicks on it do.
// Coordinates are converted to those of the page before they are compared, since the widgets have
// different parents.
void TestGroupPage::memberPanelOverlay()
{
    GroupChatDialog *group = page();
    group->resize(700, 500);
    group->show();
    QVERIFY(QTest::qWaitForWindowExposed(group));
    QWidget *panel = group->memberOverlay();
    group->onViewShow();
    QVERIFY(panel->isVisible());
    QSplitter *splitter = group->findChild<QSplitter *>();
    // Over the splitter, down to the Send row: Send stays in reach.
    QCOMPARE(panel->geometry().topLeft(), splitter->mapTo(group, QPoint(0, 0)));
    QCOMPARE(panel->width(), splitter->width());
    // Worked out anew at each call, because the Send row moves when the font bar opens further
    // down.
    const auto sendArea = [group] {
        return QRect(group->sendButton()->mapTo(group, QPoint(0, 0)), group->sendButton()->size());
    };
    QVERIFY(!panel->geometry().intersects(sendArea()));
    QVERIFY(panel->geometry().bottom() > sendArea().top() - 20);
    // A centred tip stands in the middle of what the panel leaves in sight.
    group->displayCardModify();
    QWidget *viewport = group->view()->viewport();
    // The centre of the last frame in the document, which is the tip just added. It is read again
    // after each change of the panel, as the layout moves the tip.
    auto tipCentre = [group] {
        QTextDocument *document = group->view()->document();
        return document->documentLayout()->frameBoundingRect(document->rootFrame()->childFrames().last()).center().x();
    };
    // The member column, and the line at its left.
    QWidget *column = panel->childAt(panel->width() - 2, panel->height() / 2);
    // childAt() gives the innermost widget at the point, so this climbs up to the direct child of
    // the panel, which is the column as a whole.
    while (column && column->parentWidget() != panel)
        column = column->parentWidget();
    QVERIFY(column);
    // The column's left edge in the viewport's coordinates, less one pixel for the line. With the
    // column at 450 and the viewport at 10 it is 439, and a centred tip then has its middle at
    // 219.5.
    const int columnLeft = column->mapTo(group, QPoint(0, 0)).x() - viewport->mapTo(group, QPoint(0, 0)).x() - 1;
    QVERIFY(columnLeft < viewport->width());
    QVERIFY2(qAbs(tipCentre() - columnLeft / 2.0) <= 1.5, qPrintable(QString::number(tipCentre())));
    group->onViewHide();
    // With the panel closed the tip returns to the middle of the full width. The 1.5 pixels leave
    // room for rounding.
    QVERIFY2(qAbs(tipCentre() - viewport->width() / 2.0) <= 1.5, qPrintable(QString::number(tipCentre())));
    group->onViewShow();
    QVERIFY(qAbs(tipCentre() - columnLeft / 2.0) <= 1.5);
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(group->grab().save(folder + QStringLiteral("/grouppage-members.png")));

    // A press inside the member column keeps the panel.
    const QPoint inColumn(panel->width() - 20, panel->height() / 2);
    QTest::mouseClick(panel->childAt(inColumn), Qt::LeftButton);
    QVERIFY(panel->isVisible());

    // A press left of it hides it and clicks the font button underneath.
    QAbstractButton *font = nullptr;
    for (QAbstractButton *button : group->findChildren<QAbstractButton *>()) {
        if (button->toolTip() == QLatin1String("Select font"))
            font = button;
    }
    QVERIFY(font);
    // A point a little inside the font button, in the page's coordinates. The click itself goes to
    // the panel lying on top, so the point is converted once more for it.
    const QPoint overFont = font->mapTo(group, QPoint(8, 8));
    QVERIFY(!group->composer()->fontBar()->isVisible());
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, panel->mapFrom(group, overFont));
    QVERIFY(panel->isHidden());
    // One click has done two things: it closed the panel and it switched the button underneath,
    // which opened the font bar.
    QVERIFY(font->isChecked());
    QVERIFY(group->composer()->fontBar()->isVisible());
    // The input area grew: the panel still ends above the moved Send row.
    group->onViewShow();
    QVERIFY(!panel->geometry().intersects(sendArea()));
    group->onViewHide();
    QTest::mouseClick(font, Qt::LeftButton);
    QVERIFY(!group->composer()->fontBar()->isVisible());

    // onViewShow() works as a switch: the first call opens the panel and the second closes it.
    // onViewHide() only closes it.
    group->onViewShow();
    group->onViewShow();
    QVERIFY(panel->isHidden());
    group->hide();
}

// A discussion's tips, long or short, stand centred in the part the open
// member panel leaves in sight, in the panel of the default size.
void TestGroupPage::discussionTipsStayBesideTheMemberPanel()
{
    MainDialog *main = app()->mainDialog();
    // The smallest window leaves the least room beside the member column, which is the hardest
    // case for the long tip.
    main->resize(main->minimumSize());
    GroupChatDialog *talk = page(localGroup(2, Me));
    QTRY_VERIFY(talk->isVisible());
    QTest::mouseClick(talk->membersButton(), Qt::LeftButton);
    QVERIFY(talk->memberOverlay()->isVisible());
    // One tip too long for a narrow view and one short one, since both must end up centred in the
    // same strip.
    const QStringList tips{QStringLiteral("You have to join talk 林晓明、陈静、Anna Becker、王磊、Oliver Hartmann."),
                           QStringLiteral("Talk info updated")};
    talk->displayTips(QDateTime::currentDateTime(), tips);

    QWidget *viewport = talk->view()->viewport();
    // The member column, and the line at its left.
    const int columnLeft = talk->memberColumn()->mapTo(talk, QPoint(0, 0)).x()
        - viewport->mapTo(talk, QPoint(0, 0)).x() - 1;
    // Makes sure that the column covers part of the view and still leaves a usable strip;
    // otherwise the checks below would say little.
    QVERIFY(columnLeft > 100 && columnLeft < viewport->width());
    QTextDocument *document = talk->view()->document();
    const QList<QTextFrame *> frames = document->rootFrame()->childFrames();
    QVERIFY(frames.size() >= tips.size());
    for (int i = 0; i < tips.size(); ++i) {
        // The new tips are the last frames of the document. With two tips and 10 frames they are
        // frames 8 and 9, in the order they were given.
        QTextFrame *frame = frames.at(frames.size() - tips.size() + i);
        QCOMPARE(QTextCursor(frame).block().text(), tips.at(i));
        const QRectF rect = document->documentLayout()->frameBoundingRect(frame);
        // The tip must lie wholly within the strip, so a long one has to wrap and may not run
        // under the column.
        QVERIFY2(rect.left() >= 0 && rect.right() <= columnLeft,
                 qPrintable(QStringLiteral("%1: %2 to %3").arg(i).arg(rect.left()).arg(rect.right())));
        QVERIFY2(qAbs(rect.center().x() - columnLeft / 2.0) <= 1.5, qPrintable(QString::number(rect.center().x())));
    }
    settlePaints(main);
    QVERIFY(main->grab().save(QCoreApplication::applicationDirPath()
                              + QStringLiteral("/../screenshots/discussion-members.png")));
    QTest::mouseClick(talk->membersButton(), Qt::LeftButton);
    QVERIFY(talk->memberOverlay()->isHidden());
}

// A wide and a small window. The size is raised to the main window's minimum where that is larger,
// so the small row may run a little bigger than its name.
void TestGroupPage::everyBubbleStaysBesideTheMemberPanel_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1600x1000") << QSize(1600, 1000);
    QTest::newRow("800x600") << QSize(800, 600);
}

// With the member panel open, the user's own bubbles stand at the right of
// what the panel leaves in sight, beside the others' and the dividers, as
// the window and the view's scroll bar change its width; closed, the whole
// view is theirs again.
void TestGroupPage::everyBubbleStaysBesideTheMemberPanel()
{
    QFETCH(QSize, size);
    MainDialog *main = app()->mainDialog();
    main->resize(size.expandedTo(main->minimumSize()));
    GroupChatDialog *group = page();
    QTRY_VERIFY(group->isVisible());
    // The page is shared, so the panel is closed also when a check fails before the closing click
    // at the end.
    const auto closePanel = qScopeGuard([group] { group->onViewHide(); });
    InPutTextBrowser *input = group->composer()->input();
    QTest::mouseClick(input->viewport(), Qt::LeftButton);
    QTest::keyClicks(input, QStringLiteral("mine, at the right of what shows"));
    QTest::mouseClick(group->sendButton(), Qt::LeftButton);
    // Anna sends after the user, so waiting until the last message is hers means that both bubbles
    // are there.
    QVERIFY(!memberSends(m_anna, QStringLiteral("theirs")).isEmpty());
    QTRY_COMPARE(group->messages().last().senderId, Anna);

    QTest::mouseClick(group->membersButton(), Qt::LeftButton);
    QVERIFY(group->memberOverlay()->isVisible());
    // The helper lists the frames that lie where they should not, so an empty list is the good
    // result; a failure prints the list.
    QVERIFY2(framesOutOfSight(group).isEmpty(), qPrintable(framesOutOfSight(group).join('\n')));
    // Enough lines for the scroll bar, which narrows the view under the panel.
    for (int i = 0; i < 10; ++i) {
        input->setPlainText(QStringLiteral("mine %1").arg(i));
        QTest::mouseClick(group->sendButton(), Qt::LeftButton);
        QVERIFY(!memberSends(m_anna, QStringLiteral("theirs %1").arg(i)).isEmpty());
    }
    // Only the last reply is waited for. The scroll bar is checked after that, when all twenty
    // messages of the loop are in the view.
    QTRY_VERIFY(group->messages().last().body.contains(QStringLiteral("theirs 9")));
    QTRY_VERIFY(group->view()->verticalScrollBar()->isVisible());
    QVERIFY2(framesOutOfSight(group).isEmpty(), qPrintable(framesOutOfSight(group).join('\n')));
    // Shrinks the window and widens it again with the panel still open; the bubbles must follow in
    // both directions.
    main->resize(main->minimumSize());
    QVERIFY2(framesOutOfSight(group).isEmpty(), qPrintable(framesOutOfSight(group).join('\n')));
    main->resize(size.expandedTo(main->minimumSize()));
    QVERIFY2(framesOutOfSight(group).isEmpty(), qPrintable(framesOutOfSight(group).join('\n')));
    settlePaints(main);
    QVERIFY(main->grab().save(screenshotFolder()
                              + QStringLiteral("/grouppanel-%1x%2.png").arg(size.width()).arg(size.height())));

    QTest::mouseClick(group->membersButton(), Qt::LeftButton);
    QVERIFY(group->memberOverlay()->isHidden());
    QVERIFY2(framesOutOfSight(group).isEmpty(), qPrintable(framesOutOfSight(group).join('\n')));
}

// The click that closes the panel is the user's click all the same: into
// the message box, it puts the keyboard there, and what is typed next is
// in the box.
void TestGroupPage::clickThatClosesThePanelReachesTheInput()
{
    MainDialog *main = app()->mainDialog();
    GroupChatDialog *group = page();
    QTRY_VERIFY(group->isVisible());
    // A widget has the keyboard focus only in an active window, so the focus checks below need the
    // main window to be active first.
    QApplication::setActiveWindow(main);
    QVERIFY(QTest::qWaitForWindowActive(main));
    InPutTextBrowser *input = group->composer()->input();
    input->clear();
    // Puts the focus somewhere else on purpose. If the input has it later, the click on the panel
    // must have moved it there.
    group->membersButton()->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(group->membersButton(), Qt::LeftButton);
    QWidget *panel = group->memberOverlay();
    QVERIFY(panel->isVisible());
    QVERIFY(!input->hasFocus());

    // The box's left end lies under the panel, left of its member column.
    const QPoint inBox = input->viewport()->mapTo(group, QPoint(20, input->viewport()->height() / 2));
    // Two conditions for the click to mean anything: the point must be covered by the panel, and
    // it must not be in the member column, where a click keeps the panel open.
    QVERIFY(panel->geometry().contains(inBox));
    QVERIFY(!group->memberColumn()->geometry().translated(panel->pos()).contains(inBox));
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, panel->mapFrom(group, inBox));
    QVERIFY(panel->isHidden());
    QVERIFY(input->hasFocus());
    // Typed as a user types: to whatever has the keyboard.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("after the panel"));
    QCOMPARE(input->toPlainText(), QStringLiteral("after the panel"));
    input->clear();
}

// The user's chat font shows in a group page's input from the start.
void TestGroupPage::inputHasTheChatFont()
{
    AppSettings *settings = app()->settings();
    QString family;
    int size = 0;
    // Both values are filled in by reference. They are the user's current choice, and the guard on
    // the next line writes them back.
    settings->getTextInfo(family, size);
    auto restore = qScopeGuard([settings, family, size] { settings->setTextInfo(family, size); });
    // Set before the page exists: the group is new, so its page is created with this font already
    // in the settings.
    settings->setTextInfo(QStringLiteral("DejaVu Serif"), 17);
    GroupChatDialog *group = page(localGroup(0, Me));
    InPutTextBrowser *input = group->composer()->input();
    // Style and font are otherwise applied only when the widget is first shown; this applies them
    // now, so that the font can be read.
    input->ensurePolished();
    QCOMPARE(input->font().family(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(input->font().pointSize(), 17);
    QCOMPARE(input->document()->defaultFont().pointSize(), 17);
}

// A page opened before its group's record takes the group for a discussion
// until the record comes, then follows it, as it follows the owner.
void TestGroupPage::recordComingLaterTailorsThePage()
{
    const QString id = QStringLiteral("LATE%1").arg(++m_localGroups);
    GroupChatDialog late(id, *chat());
    QCOMPARE(late.groupKind(), 2);
    QCOMPARE(late.memberPanel()->addUsersButton()->text(), QStringLiteral("Add to Talk"));
    // Gives the page a member list while its group is still unknown, so there is a list that the
    // arriving record makes out of date.
    late.populateModel(QStringLiteral("<l><u s1=\"%1\"/><u s1=\"%2\" n4=\"1\"/></l>").arg(Me, Anna));
    // Waits until the server has handled what the client sent so far, then uses up the member
    // requests among it. A request found after the record's arrival is then caused by that
    // arrival.
    QVERIFY(serverHasCaughtUp(app()->socket(), m_server));
    while (m_server.waitForCommand(Command::GroupMembers, 0)) { }

    GroupManager *groups = app()->dataManager()->groupManager();
    // The third argument is the kind, "0" for a group, and the fourth the owner, here the user.
    // The checks that follow do not wait, so the page must have adapted by the time this call
    // returns.
    groups->addGroup(id, QStringLiteral("Late group"), QStringLiteral("0"), Me, QStringLiteral("S10001"),
                     QStringLiteral("Demo"), QString(), 0);
    auto drop = qScopeGuard([groups, id] { groups->deleteGroup(id); });
    QCOMPARE(late.groupKind(), 0);
    QCOMPARE(late.titleLabel()->text(), QStringLiteral("Late group"));
    QCOMPARE(late.membersButton()->toolTip(), QStringLiteral("Show group members"));
    QCOMPARE(late.addUsersButton()->toolTip(), QStringLiteral("Add Users"));
    QVERIFY(!late.addUsersButton()->isHidden());
    QVERIFY(!late.stickyButton()->isHidden());
    QVERIFY(!late.nameEditor()->parentWidget()->isHidden());
    QCOMPARE(late.memberPanel()->groupKind(), 0);
    QCOMPARE(late.memberPanel()->addUsersButton()->text(), QStringLiteral("Add Users"));
    QVERIFY(late.memberPanel()->isOwner());
    // The roles listed were read for a discussion: the list is asked for again.
    Packet request;
    QVERIFY(m_server.waitForCommand(Command::GroupMembers, 5000, &request));
    QCOMPARE(request.parameterAt(0), id);
}

// The member column shows the panel's own invitation button and search once.
void TestGroupPage::memberColumnShowsOneSearchAndInvitation()
{
    // Counts over the whole page, with the panel's own field and button as the pattern: exactly 1
    // means that no second copy stands beside the panel.
    GroupChatDialog *group = page(localGroup(0, Me));
    GroupMemberPanel *panel = group->memberPanel();
    QVERIFY(panel);
    int searches = 0;
    for (SearchLineEdit *field : group->findChildren<SearchLineEdit *>())
        searches += field->placeholderText() == panel->searchField()->placeholderText();
    QCOMPARE(searches, 1);
    int invitations = 0;
    for (QPushButton *button : group->findChildren<QPushButton *>())
        invitations += button->text() == panel->addUsersButton()->text();
    QCOMPARE(invitations, 1);
}

// The expected values hold after the transfer, if there is one. Without a transfer, n4 = 1 lets
// the user add people and n4 = 0 does not.
void TestGroupPage::buttonsFollowRole_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<int>("n4");           // the user's role in the member list
    QTest::addColumn<QString>("newOwner"); // empty: no transfer
    QTest::addColumn<bool>("addUsers");    // header and member column alike
    QTest::addColumn<bool>("sticky");
    QTest::addColumn<bool>("edit");

    QTest::newRow("group: administrator") << 0 << Anna << 1 << "" << true << false << false;
    QTest::newRow("group: plain member") << 0 << Anna << 0 << "" << false << false << false;
    QTest::newRow("group: ownership to the user") << 0 << Anna << 0 << Me << true << true << true;
    QTest::newRow("group: ownership away from the user") << 0 << Me << 0 << Clear << false << false << false;
    // The user is an administrator and not part of the transfer, yet loses the right to add people
    // when the ownership passes from Anna to Clear.
    QTest::newRow("group: administrator, between others") << 0 << Anna << 1 << Clear << false << false << false;
    QTest::newRow("team: ownership to the user") << 1 << Anna << 0 << Me << false << true << false;
    QTest::newRow("team: ownership away from the user") << 1 << Me << 0 << Clear << false << false << false;
    QTest::newRow("discussion: ownership away from the user") << 2 << Me << 0 << Clear << true << false << false;
}

// The header's buttons agree with the member column's and follow the role the
// member list and a transfer of ownership give the user.
void TestGroupPage::buttonsFollowRole()
{
    QFETCH(int, kind);
    QFETCH(QString, owner);
    QFETCH(int, n4);
    QFETCH(QString, newOwner);
    QFETCH(bool, addUsers);
    QFETCH(bool, sticky);
    QFETCH(bool, edit);

    GroupChatDialog *group = page(localGroup(kind, owner));
    // Arguments fill the lowest free numbers in turn: Anna and Me take %1 and %2 together, n4
    // takes %3 and Clear takes %4. Only the user's entry carries a role.
    group->populateModel(QStringLiteral("<l><u s1=\"%1\"/><u s1=\"%2\" n4=\"%3\"/><u s1=\"%4\"/></l>")
                             .arg(Anna, Me)
                             .arg(n4)
                             .arg(Clear));
    // True for the one row where the user owns a group of kind 0. An edit is opened there, so the
    // transfer has something to end.
    const bool editing = kind == 0 && owner == Me;
    if (editing)
        group->onEditGroupName();
    if (!newOwner.isEmpty())
        group->updateOwner(newOwner);
    GroupMemberPanel *panel = group->memberPanel();
    // isVisibleTo() asks whether the button would show if the panel were shown, so the panel need
    // not be open for this check.
    QCOMPARE(panel->addUsersButton()->isVisibleTo(panel), addUsers);
    QCOMPARE(!group->addUsersButton()->isHidden(), addUsers);
    QCOMPARE(!group->stickyButton()->isHidden(), sticky);
    QCOMPARE(group->editNameButton()->isVisibleTo(group->memberOverlay()), edit);
    // A name edit in progress ends with the ownership.
    QVERIFY(group->nameEditor()->isReadOnly());
    if (editing)
        QCOMPARE(group->nameEditor()->text(), group->titleLabel()->text());
}

// Emits the record's own signal with both values and leaves the record in place: true must switch
// off input, Send and the members button, false must bring the input back.
void TestGroupPage::dissolvedGroupDisablesInput()
{
    const QString groupId = localGroup(0, Me);
    GroupChatDialog *group = page(groupId);
    QVERIFY(group->composer()->input()->isEnabled());
    GroupData *record = app()->dataManager()->groupManager()->groupData(groupId);
    emit record->sgnDeleteFlag(true);
    QVERIFY(!group->composer()->input()->isEnabled());
    QVERIFY(!group->sendButton()->isEnabled());
    QVERIFY(!group->membersButton()->isEnabled());
    emit record->sgnDeleteFlag(false);
    QVERIFY(group->composer()->input()->isEnabled());
}


void TestGroupPage::barsOpenAboveTheToolbar_data()
{
    QTest::addColumn<bool>("recorder");
    QTest::newRow("font bar") << false;
    QTest::newRow("voice recorder bar") << true;
}

// Checks the order from top to bottom as bar, tool bar, input, by comparing lower edges with upper
// edges in the page's coordinates. Equal values are fine, since the parts may touch.
void TestGroupPage::barsOpenAboveTheToolbar()
{
    QFETCH(bool, recorder);
    GroupChatDialog *group = page();
    group->resize(700, 500);
    group->show();
    QVERIFY(QTest::qWaitForWindowExposed(group));
    // The two bars have different classes, so both are cast to QWidget to give the choice one
    // type.
    QWidget *bar = recorder ? static_cast<QWidget *>(group->composer()->recordBar())
                            : static_cast<QWidget *>(group->composer()->fontBar());
    bar->show();
    QWidget *toolbar = group->voiceButton()->parentWidget();
    QTRY_VERIFY(bar->mapTo(group, QPoint(0, bar->height())).y() <= toolbar->mapTo(group, QPoint(0, 0)).y());
    QVERIFY(toolbar->mapTo(group, QPoint(0, toolbar->height())).y()
            <= group->composer()->input()->mapTo(group, QPoint(0, 0)).y());
    if (!recorder) {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(group->grab().save(folder + QStringLiteral("/grouppage-fontbar.png")));
    }
    bar->hide();
    group->hide();
}

void TestGroupPage::keysLeaveTheInput_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("toSend");
    QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << true;
    // Qt reports Shift with Tab as a key of its own, Key_Backtab, so the backward rows send that
    // key along with the modifier.
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << false;
    QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
}

// The keyboard reaches Send and the tool bar: the tab keys leave the input
// box and type nothing into it.
void TestGroupPage::keysLeaveTheInput()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, toSend);
    GroupChatDialog *group = page();
    group->show();
    group->activateWindow();
    // Without an active window the input could not get the focus, and the checks on losing it
    // would mean nothing.
    QVERIFY(QTest::qWaitForWindowActive(group));
    InPutTextBrowser *input = group->composer()->input();
    input->setPlainText(QStringLiteral("draft"));
    input->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(input->hasFocus());
    QTest::keyClick(input, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(input->toPlainText(), QStringLiteral("draft"));
    QVERIFY(!input->hasFocus());
    // Only the forward keys have a fixed target here, the Send button. For the backward ones it is
    // enough that the focus has left the input.
    if (toSend)
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(group->sendButton()));
    input->clear();
    group->hide();
}

void TestGroupPage::pinAndMentionBarsDiffer()
{
    GroupChatDialog *group = page(localGroup(0, Me));
    const QDateTime time = QDateTime::currentDateTime();
    // Mind the order of arguments: the mention takes id, time, text, while the pin takes text,
    // time, id. Both ids and texts are strings, so the compiler would not notice a swap.
    group->addAtWidget(QStringLiteral("M1"), time, QStringLiteral("same words"));
    group->addTopWidget(QStringLiteral("same words"), time, QStringLiteral("P1"));
    QCOMPARE(group->bars().size(), 2);
    QStringList shown;
    for (const ChatAtWidget *bar : group->bars()) {
        // text() gives the bare words, the same for both bars; the difference lies only in the
        // label, which puts the kind in brackets in front.
        QCOMPARE(bar->text(), QStringLiteral("same words"));
        shown << bar->findChild<QLabel *>()->text();
    }
    QCOMPARE(shown, (QStringList{"[Mentioned you] same words", "[Pinned] same words"}));

    // How they read in Chinese, for the screenshot.
    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/Velmor5.qm")));
    // The translator is in place only while the next two bars are made, so the cases after this
    // one run in English again.
    QCoreApplication::installTranslator(&chinese);
    group->addAtWidget(QStringLiteral("M2"), time, QStringLiteral("@林晓明 看一下"));
    group->addTopWidget(QStringLiteral("今天下午三点开会"), time, QStringLiteral("P2"));
    QCoreApplication::removeTranslator(&chinese);
    group->resize(700, 500);
    group->show();
    QVERIFY(QTest::qWaitForWindowExposed(group));
    QTRY_VERIFY(group->bars().last()->isVisible());
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(group->grab().save(folder + QStringLiteral("/grouppage-bars.png")));
    group->hide();
}

// Lines of withdrawn messages stored while the client spoke English show in
// Chinese when a page opens with them after a start in Chinese.
void TestGroupPage::withdrawalLinesInTheLanguageInUse()
{
    const QString groupId = localGroup(0, Me);
    const QString own = VelApplication::createUuid();
    const QString theirs = VelApplication::createUuid();
    storeRow(own, QDateTime::currentDateTime().addSecs(-60), true, ChatManager::Read, 0, groupId);
    storeRow(theirs, QDateTime::currentDateTime().addSecs(-30), false, ChatManager::Read, 0, groupId);
    // The lines are written through the store in English and with no translator installed, as they
    // would be after a session in that language.
    chat()->store().withdrawInGroup(groupId, own, QStringLiteral("You withdrew a message."));
    chat()->store().withdrawInGroup(groupId, theirs, QStringLiteral("Anna Becker withdrew a message."));
    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/Velmor5.qm")));
    QCoreApplication::installTranslator(&chinese);
    auto uninstall = qScopeGuard([&chinese] { QCoreApplication::removeTranslator(&chinese); });
    // The page is opened for the first time here, after the translator is in place, so its lines
    // are built from the stored rows under the new language.
    const QString shown = page(groupId)->view()->toPlainText();
    QVERIFY2(shown.contains(QStringLiteral("你撤回了一条消息。")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("Anna Becker 撤回了一条消息。")), qPrintable(shown));
    // Not a single English line may be left, neither for the user's own message nor for Anna's.
    QVERIFY(!shown.contains(QStringLiteral("withdrew")));
}

// Tab goes from the screenshot button to its options, then on along the row.
void TestGroupPage::screenshotOptionsFollowTheirButton()
{
    GroupChatDialog *group = page();
    QTRY_VERIFY(group->isVisible());
    for (BaseChatWidget *chatPage : {static_cast<BaseChatWidget *>(group),
                                     static_cast<BaseChatWidget *>(recentTab()->getPersonDialog(Clear))}) {
        // The one-to-one page may not have been opened yet, in which case the lookup gave null; it
        // is then created and looked up again.
        if (!chatPage) {
            recentTab()->CreateChat(BaseNode::Person, Clear);
            chatPage = recentTab()->getPersonDialog(Clear);
        }
        QAbstractButton *grab = nullptr;
        for (QAbstractButton *button : chatPage->findChildren<QAbstractButton *>()) {
            if (button->toolTip() == QLatin1String("Grab screen"))
                grab = button;
        }
        QVERIFY(grab);
        // The keyboard's place in the window, active or not.
        QWidget *window = chatPage->window();
        // Starts on the screenshot button and presses Tab twice, each time on the widget that has
        // the focus. The stops are recognised by their tool tips.
        grab->setFocus(Qt::TabFocusReason);
        QCOMPARE(window->focusWidget(), grab);
        QTest::keyClick(grab, Qt::Key_Tab);
        QCOMPARE(window->focusWidget()->toolTip(), QStringLiteral("Screenshot options"));
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        QCOMPARE(window->focusWidget()->toolTip(), QStringLiteral("Voice Message"));
    }
}

// In Chinese too the one-to-one and the group chat log open in one window.
void TestGroupPage::chatLogsShareOneWindowInChinese()
{
    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/Velmor5.qm")));
    QCoreApplication::installTranslator(&chinese);
    auto uninstall = qScopeGuard([&chinese] { QCoreApplication::removeTranslator(&chinese); });
    // Deletes the first window until the map is empty, which relies on a window leaving the map
    // when it is destroyed; otherwise the loop would not end.
    const auto closeAll = [] {
        while (!UrlView::m_urlMap.isEmpty())
            delete UrlView::m_urlMap.first();
    };
    closeAll();
    GroupChatDialog *group = page();
    recentTab()->CreateChat(BaseNode::Person, Anna);
    PersonChatDialog *person = recentTab()->getPersonDialog(Anna);
    QVERIFY(person);
    // Both logs are opened under the Chinese translator, the one-to-one log first. A key taken
    // from a translated title could differ between the two.
    person->openPMsgManager();
    group->openPMsgManager();
    // One key in the map means one window for both calls, and the key is the same word whatever
    // the language in use.
    QCOMPARE(UrlView::m_urlMap.keys(), QStringList{"message_manager"});
    closeAll();
}

// Supplies the main function that runs this class. The class with Q_OBJECT is defined in a .cpp,
// so the moc output has to be included after it.
VEL_APP_TEST_MAIN(TestGroupPage)
#include "tst_grouppage.moc"
