// The one-to-one chat page against the loopback test server: the client under
// test ("demo") types into a real page, a scripted second account ("demo2")
// answers through the server's relay.
#include "Chat/chatcomposer.h"
#include "Chat/Engine/chathost.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/personchatdialog.h"
#include "Chat/Engine/sendtracker.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/persondata.h"
#include "Network/commonsocket.h"
#include "Text/inputtextbrowser.h"
#include "Text/styletextbrowser.h"
#include "Text/vmfbody.h"
#include "Network/filesocketforchat.h"
#include "Network/chattransferkeeper.h"
#include "Tool/SystemSetting/quickreplywidget.h"
#include "Tool/SystemSetting/syssettingsdialog.h"
#include "Tool/audiorecordwidget.h"
#include "Tool/qbasemessagebox.h"
#include "Workstation/maindialog.h"
#include "Workstation/tabwidget_recent.h"
#include "rawclient.h"
#include "support/apptestmain.h"
#include "support/conversationlogin.h"
#include "support/fileserveroverride.h"
#include "support/fakerecorder.h"
#include "support/messageburst.h"
#include "support/messageviewfixture.h"
#include "support/queryvalue.h"
#include "support/resendscenario.h"
#include "support/roundtrip.h"
#include "support/runningapp.h"
#include "support/sendchecks.h"
#include "support/settingswindow.h"
#include "support/silentport.h"
#include "support/testtime.h"
#include "support/wavfile.h"
#include "support/wheelattop.h"
#include "support/recenttab.h"
#include "testserver.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QStackedWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// Exercises the one-to-one page from typing to delivery: cases act on the real page and its
// buttons, then compare what the page lists, what the local database holds and what the server or
// the second account received. One server, one login and one database serve the whole run, so
// messages pile up from case to case and most checks compare with a count taken at the start.
// init() resets the clock shift, the collected warnings and the settings that cases change, and
// cleanup() drains what the second account has not read. Results that cross the network are waited
// for with the QTRY macros.
const QString Me = QStringLiteral("U00001");
const QString Peer = QStringLiteral("U00002");

// The text goes in as it is, without escaping, so callers must pass text that has no markup
// characters such as < or &.
QString body(const QString &text)
{
    return QStringLiteral("<VMF><Font name=\"Sans\" size=\"15\" clr=\"0\" flags=\"1\" /><Text>%1</Text></VMF>").arg(text);
}

// Reads the state from the local database and not from the page, so a case can check that the two
// agree.
int stateOf(const QString &msgId)
{
    return queryValue("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toInt();
}

// The File element of a body: type, file name and file id.
struct FileElement
{
    // Stays -1 when a body has no File element. The pattern captures one digit, so a parsed type
    // can never be -1.
    int type = -1;
    QString name;
    QString fileId;
};

// The name ends at the first semicolon and the id at the closing tag. For example,
// type="4">a.wav;77</File> gives type 4, name "a.wav" and id "77". The type must be the last
// attribute, directly before the closing bracket.
FileElement fileElementOf(const QString &body)
{
    const QRegularExpression pattern(QStringLiteral("<File [^>]*type=\"(\\d)\">([^;<]*);([^<]*)</File>"));
    const QRegularExpressionMatch match = pattern.match(body);
    FileElement element;
    if (match.hasMatch())
        element = {match.captured(1).toInt(), match.captured(2), match.captured(3)};
    return element;
}

// Open message boxes of the page's own kind ("Error" boxes), closed after reading.
QStringList takeErrorBoxes()
{
    QStringList texts;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible()) {
            texts << box->text();
            box->close();
        }
    }
    return texts;
}

} // namespace

// QtTest runs the cases in the order they are declared, with init() and cleanup() around each case
// and each data row. Pages and stored messages stay from one case to the next, which is why some
// cases use a peer id of their own.
class TestPersonPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void sendTyped_data();
    void sendTyped();
    void blankAndOfflineAreRefused();
    void receivedAndAcknowledgedShowOnThePage();
    void historyPagesNeverRepeatOrSkip();
    void olderPageGoesInAsOneEdit();
    void burstKeepsThePageBounded();
    void resendGetsItsOwnDeadline();
    void withdrawAndFavourite();
    void sizeLimit_data();
    void sizeLimit();
    void pictureOfAMessageBecomesAFace();
    void typingNoticeGoesToThePeer();
    void voiceClipTravels();
    void voiceEndsWithoutMessage_data();
    void voiceEndsWithoutMessage();
    void voiceDeviceIsOneForAllPages();
    void receivedVoiceShowsAsCard();
    void closingThePageDuringTransfersIsSafe();
    void fileStoredBeforeItWasSentIsNotSent();
    void unknownPeerShowsWhoItIs_data();
    void unknownPeerShowsWhoItIs();
    void cancelledScreenshotChangesNothing_data();
    void cancelledScreenshotChangesNothing();
    void addReplyPhraseOpensTheEditor();

private:
    PersonChatDialog *page(const QString &peer = Peer);
    Packet peerReceives();
    // Returns the id of the message once the server has acknowledged it to the sender, or an empty
    // string if that did not happen. It says nothing yet about the page, which gets the message
    // later.
    QString peerSends(const QString &text, const QString &content = QString());
    // Messages (601) the client under test has sent so far.
    int sentMessages();

    TestServer m_server;
    RawClient m_peer;
    QTemporaryDir m_files;
    // Texts of the application's message boxes since the last init(), written through the pointer
    // given to collectBoxTexts().
    QStringList m_warnings;
    // Milliseconds added to the real time whenever the chat code asks for the time. A case can
    // pass a deadline by raising it instead of waiting.
    qint64 m_clockShift = 0;
};

void TestPersonPage::initTestCase()
{
    // Installed before the server and the logins, so that a box opened during the setup is already
    // collected.
    collectBoxTexts(&m_warnings);
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    QVERIFY(logInToConversations(m_server));
    QVERIFY(logInPeer(m_peer, m_server));
    // The lambda reads m_clockShift on each call, so a later change of the member takes effect at
    // once without setting the clock again.
    chat()->setClock([this] { return QDateTime::currentDateTime().addMSecs(m_clockShift); });
    chat()->setSendCheckInterval(20);
}

void TestPersonPage::init()
{
    m_clockShift = 0;
    // Cases compare the complete list of warnings, so one left from an earlier case would fail
    // them.
    m_warnings.clear();
    // voiceEndsWithoutMessage() sets this and does not take it back itself; the next recording
    // must not be refused because of it.
    FakeRecorder::refuse = false;
    AudioRecordWidget::setRecorderFactory([](QObject *parent) { return new FakeRecorder(parent); });
    // blankAndOfflineAreRefused() and sizeLimit() leave the user offline, and later sends need the
    // online state again.
    app()->setUserState(VelApplication::StateOnline);
    app()->settings()->setAutoReplyEnabled(false);
    // "-1" stands for no limit. sizeLimit() leaves its row's value behind, which could refuse
    // files in later cases.
    app()->dataManager()->m_attachSizeLimit = QStringLiteral("-1");
}

void TestPersonPage::cleanup()
{
    Packet stray;
    // Reads until nothing comes within the short wait. A message that arrives after that would be
    // taken by a later case as its own, so cases that send should read the peer's copy themselves.
    while (m_peer.read(&stray, 50)) {
    }
}

void TestPersonPage::cleanupTestCase()
{
    AudioRecordWidget::setRecorderFactory({});
    QBaseMessageBox::setAnswerHandler({});
}

// CreateChat() also brings the page forward. closingThePageDuringTransfersIsSafe() relies on that
// to move another peer's page to the back.
PersonChatDialog *TestPersonPage::page(const QString &peer)
{
    recentTab()->CreateChat(BaseNode::Person, peer);
    return recentTab()->getPersonDialog(peer);
}

// Counts from the server's record of what came over the connection of "demo", so the number covers
// the whole run. Compare it with an earlier value, and use serverHasCaughtUp() first when the
// point is that nothing more was sent.
int TestPersonPage::sentMessages()
{
    int count = 0;
    for (const Packet &packet : m_server.receivedPackets(m_server.connectionOf(QStringLiteral("demo"))))
        count += packet.command() == commandNumber(Command::MessageSend) ? 1 : 0;
    return count;
}

Packet TestPersonPage::peerReceives()
{
    return m_peer.receiveMessage();
}

// Without a body of its own the text is wrapped by body(). A given body is sent unchanged, which
// is how receivedVoiceShowsAsCard() sends a voice element.
QString TestPersonPage::peerSends(const QString &text, const QString &vmf)
{
    const QString msgId = VelApplication::createUuid();
    m_peer.send(rawMessage(Me, msgId, text, (vmf.isEmpty() ? body(text) : vmf).toUtf8()));
    Packet ack;
    // The first MessageSend packet read must carry this id. An answer for another message left in
    // the stream makes the call fail instead of being skipped.
    if (!m_peer.readUntil(Command::MessageSend, &ack) || ack.parameterAt(0) != msgId)
        return QString();
    return msgId;
}

void TestPersonPage::sendTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("sign");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<int>("flag");
    QTest::newRow("text") << "hello Anna" << false << "hello Anna" << 0;
    // Only an empty input counts as blank: a single space is sent and stored as its own subject.
    QTest::newRow("a space is content") << " " << false << " " << 0;
    // A message to be signed is stored with a fixed notice as its subject, so the subject does not
    // give the content away.
    QTest::newRow("must sign") << "sign this" << true << "Message need sign" << int(MessageFlag::MustSign);
}

void TestPersonPage::sendTyped()
{
    QFETCH(QString, typed);
    QFETCH(bool, sign);
    QFETCH(QString, subject);
    QFETCH(int, flag);
    PersonChatDialog *person = page();
    QVERIFY(person);
    person->composer()->input()->setPlainText(typed);
    person->signButton()->setChecked(sign);
    QTest::mouseClick(person->sendButton(), Qt::LeftButton);
    // The rows share one page, so a button left checked would turn the next row's message into one
    // that must be signed.
    person->signButton()->setChecked(false);
    QVERIFY(m_warnings.isEmpty());
    QVERIFY(person->composer()->input()->document()->isEmpty());

    const PageMessage shown = person->messages().last();
    // Bit 2 marks a message sent from this side and bit 8 one that must be signed. A received
    // message has bit 2 clear, as receivedAndAcknowledgedShowOnThePage() checks.
    QCOMPARE(shown.flags & 2, 2);
    QCOMPARE(bool(shown.flags & 8), sign);
    QCOMPARE(queryValue("SELECT Msg_Subject FROM vel_Msg WHERE Msg_ID = ?", {shown.msgId}).toString(), subject);
    QCOMPARE(queryValue("SELECT Msg_Flag FROM vel_Msg WHERE Msg_ID = ?", {shown.msgId}).toInt(), flag);
    // The message is on the page at once, but its state becomes Unread only later, so both the
    // stored row and the page's copy are waited for.
    QTRY_COMPARE(stateOf(shown.msgId), int(ChatManager::Unread));
    QTRY_COMPARE(person->messages().last().state, int(ChatManager::Unread));

    const Packet received = peerReceives();
    QCOMPARE(received.parameterAt(0), shown.msgId);
    QVERIFY(QString::fromUtf8(received.body()).contains(typed));
}

void TestPersonPage::blankAndOfflineAreRefused()
{
    PersonChatDialog *person = page();
    // The page still holds messages of earlier cases, so a refused send is recognised by an
    // unchanged count and not by an empty page.
    const int shown = person->messages().size();
    person->composer()->input()->clear();
    person->onSendMessageButtonClicked();
    QCOMPARE(m_warnings, QStringList{"Your message cannot be blank."});

    app()->setUserState(VelApplication::StateOffline);
    person->composer()->input()->setPlainText(QStringLiteral("kept"));
    person->onSendMessageButtonClicked();
    QCOMPARE(m_warnings.last(), QStringLiteral("You are offline, can not send messages."));
    // A refused send must leave the typed text in the input, so the user can send it again once
    // online.
    QCOMPARE(person->composer()->input()->toPlainText(), QStringLiteral("kept"));
    QCOMPARE(person->messages().size(), shown);
    // Takes the text out again, because the next case gets the same page and the same input.
    person->composer()->input()->clear();
}

void TestPersonPage::receivedAndAcknowledgedShowOnThePage()
{
    PersonChatDialog *person = page();
    const QString msgId = peerSends(QStringLiteral("from Anna"));
    QVERIFY(!msgId.isEmpty());
    // The server's answer to the peer and the delivery to this client come over different
    // connections, so the page may still be without the message here.
    QTRY_COMPARE(person->messages().last().msgId, msgId);
    QCOMPARE(person->messages().last().flags & 2, 0);
    QVERIFY(person->view()->getPosByMsgid(msgId) >= 0);
    QVERIFY(person->view()->toPlainText().contains(QStringLiteral("from Anna")));
}

void TestPersonPage::historyPagesNeverRepeatOrSkip()
{
    // 30 stored messages of a fresh conversation, most sharing one send time.
    const QString peer = QStringLiteral("U00003");
    const QDateTime same = QDateTime::currentDateTime().addDays(-1);
    QStringList stored;
    for (int n = 0; n < 30; ++n) {
        const QString msgId = QStringLiteral("hist-%1").arg(n, 2, 10, QLatin1Char('0'));
        // Numbers 3 to 26 share one time, while 0 to 2 lie 15 to 13 seconds before it and 27 to 29
        // lie 12 to 14 seconds after it. A page boundary falls among the equal times, where paging
        // by time alone would repeat or skip messages.
        const QDateTime time = n < 3 || n > 26 ? same.addSecs(n - 15) : same;
        chat()->addLog({peer, msgId, time, body(msgId), msgId, n % 2 != 0, ChatManager::Read, 0, QString(),
                        QString(), 0, QString(), 0});
        stored << msgId;
    }
    PersonChatDialog *person = page(peer);
    QCOMPARE(person->messages().size(), PersonChatDialog::PageRows);
    QVERIFY(person->hasMoreHistory());
    person->loadMore();
    QCOMPARE(person->messages().size(), 2 * PersonChatDialog::PageRows);
    QVERIFY(person->hasMoreHistory());

    // The last page comes through the wheel at the top of the view.
    QVERIFY(wheelUpAtTop(person));
    QVERIFY(!person->hasMoreHistory());

    QStringList shown;
    for (const PageMessage &message : person->messages())
        shown << message.msgId;
    // The two counts work together: 30 entries show that none is lost, and 30 different ids show
    // that none came twice.
    QCOMPARE(shown.size(), 30);
    QCOMPARE(QSet<QString>(shown.begin(), shown.end()).size(), 30);
    // Neighbours may have equal times, so the order is checked with "not later than" and not with
    // "earlier than".
    for (int n = 1; n < shown.size(); ++n)
        QVERIFY(person->messages().at(n - 1).time <= person->messages().at(n).time);
    // Older pages carry the already-read bit.
    QCOMPARE(person->messages().first().flags & 1, 1);
    person->hide();
}

// An older page is laid out once, however many messages it brings: an edit
// per message moved every message below it each time, on the frame that
// loaded the page.
void TestPersonPage::olderPageGoesInAsOneEdit()
{
    const QString peer = QStringLiteral("U00007");
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    for (int n = 0; n < 2 * PersonChatDialog::PageRows; ++n) {
        const QString msgId = QStringLiteral("edit-%1").arg(n, 2, 10, QLatin1Char('0'));
        chat()->addLog({peer, msgId, start.addSecs(n), body(msgId), msgId, n % 2 != 0, ChatManager::Read, 0,
                        QString(), QString(), 0, QString(), 0});
    }
    PersonChatDialog *person = page(peer);
    QCOMPARE(person->messages().size(), PersonChatDialog::PageRows);
    // The spy is set up after the first page is in, so it counts the edits of loadMore() and not
    // those of opening the page.
    QSignalSpy edits(person->view()->document(), &QTextDocument::contentsChange);
    person->loadMore();
    QCOMPARE(person->messages().size(), 2 * PersonChatDialog::PageRows);
    QCOMPARE(edits.size(), 1);
    // The first argument of contentsChange is the position of the edit. Zero means that the older
    // messages went in at the very top of the document.
    QCOMPARE(edits.first().at(0).toInt(), 0);
    QCOMPARE(person->messages().first().msgId, QStringLiteral("edit-00"));
    // The order is checked in the visible text as well, since the message list could be right
    // while the document is not.
    QVERIFY(person->view()->toPlainText().indexOf(QStringLiteral("edit-11"))
            < person->view()->toPlainText().indexOf(QStringLiteral("edit-12")));
    person->hide();
}

void TestPersonPage::burstKeepsThePageBounded()
{
    // A burst from one peer into its open page, through the engine's call.
    const QString peer = QStringLiteral("U00006");
    PersonChatDialog *person = page(peer);
    person->resize(600, 500);
    person->show();
    QVERIFY(QTest::qWaitForWindowExposed(person));
    // The two samples must not overlap: the first ends at FullFrom + 200 and the last starts at
    // 3000 - 200 = 2800. FullFrom may therefore be 2600 at most, which allows a MaxShownMessages
    // of up to 1300. Raise Burst if that limit grows beyond it.
    constexpr int Burst = 3000;
    constexpr int Sample = 200;
    constexpr int FullFrom = 2 * PersonChatDialog::MaxShownMessages;
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    QStringList ids;
    // Lower quartiles, so that a busy machine's pauses do not count.
    std::vector<qint64> first;
    std::vector<qint64> last;
    qint64 slowest = 0;
    // The thread's own processor time: a machine busy with other tests
    // slows the wall clock unevenly between the first and last samples.
    const auto threadNsecs = [] {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        // The seconds are widened to 64 bits before the multiplication, which would overflow 32
        // bits. One second and 5 ns give 1000000005.
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    };
    for (int n = 0; n < Burst; ++n) {
        const QString msgId = QStringLiteral("burst-%1").arg(n, 5, 10, QLatin1Char('0'));
        const QDateTime time = start.addSecs(n);
        // The message is stored before it is shown and outside the measured span. Without the
        // stored row, a message trimmed from the page could not be paged back in below.
        chat()->addLog({peer, msgId, time, body(msgId), msgId, false, ChatManager::Read, 0, QString(), QString(), 0,
                        QString(), 0});
        ids << msgId;
        const qint64 before = threadNsecs();
        runningApp()->chatManager()->host()->messageArrived(peer, msgId, time, body(msgId), 0, false);
        const qint64 spent = threadNsecs() - before;
        slowest = qMax(slowest, spent);
        // Both samples from a full page, so both include trimming: what must
        // not grow is the cost with the number of messages that came before.
        if (n >= FullFrom && n < FullFrom + Sample)
            first.push_back(spent);
        else if (n >= Burst - Sample)
            last.push_back(spent);
    }
    // Puts the value of rank size / 4 in its place without sorting the rest: of 200 times it is
    // index 50. The vector is reordered and must not be empty.
    const auto quartile = [](std::vector<qint64> &times) {
        std::nth_element(times.begin(), times.begin() + times.size() / 4, times.end());
        return times[times.size() / 4];
    };
    const qint64 early = quartile(first);
    const qint64 late = quartile(last);
    qInfo("lower quartile of %d from message %d: %.3f ms, of the last %d: %.3f ms, slowest %.1f ms, %d shown",
          Sample, FullFrom, early / 1e6,
          Sample, late / 1e6, slowest / 1e6, int(person->messages().size()));
    QVERIFY(person->messages().size() <= PersonChatDialog::MaxShownMessages);
    // Checks the document besides the message list, so that trimming must also take the old frames
    // out of the view and not just forget their entries.
    QVERIFY(person->view()->document()->rootFrame()->childFrames().size() <= 2 * PersonChatDialog::MaxShownMessages);
    // The factor leaves room for noise: with an early quartile of 0.2 ms, the late one must stay
    // below 0.6 ms. A cost that grew with the number of earlier messages is what this is meant to
    // catch.
    QVERIFY2(late < 3 * early, qPrintable(QStringLiteral("%1 ns against %2 ns").arg(late).arg(early)));
    QScrollBar *bar = person->view()->verticalScrollBar();
    // The view must have followed the newest message through both the additions and the trimming.
    QCOMPARE(bar->value(), bar->maximum());

    // Scrolling up pages the trimmed messages back in order, none twice.
    QStringList shown;
    for (const PageMessage &message : person->messages())
        shown << message.msgId;
    // What is left must be exactly the newest messages in order. With 500 shown, that would be the
    // ids from index 2500 to the end.
    QCOMPARE(shown, ids.mid(Burst - shown.size()));
    QVERIFY(person->hasMoreHistory());
    QVERIFY(wheelUpAtTop(person));
    // Pages loaded on request are not trimmed away again, so in the end the page holds the
    // complete burst, beyond the limit checked above.
    while (person->hasMoreHistory())
        person->loadMore();
    shown.clear();
    for (const PageMessage &message : person->messages())
        shown << message.msgId;
    QCOMPARE(shown, ids);
    QVERIFY(person->view()->toPlainText().contains(ids.first()));
    person->hide();
}

void TestPersonPage::resendGetsItsOwnDeadline()
{
    PersonChatDialog *person = page();
    // The id is made here and not by the page, because the server must be told to withhold the
    // acknowledgement before the message leaves.
    const QString msgId = VelApplication::createUuid();
    m_server.relay().withholdAck(msgId, 2);
    person->onSendMessageTriggered(msgId, QStringLiteral("lost"), body(QStringLiteral("lost")), MessageFlag::MustSign);
    QTRY_VERIFY(m_server.relay().message(msgId));
    // The peer takes its copy here: a slow run's cleanup may stop reading
    // before it comes, and a later case would read it as its own.
    QCOMPARE(peerReceives().parameterAt(0), msgId);
    // Gets the clock shift along with the server, so the deadlines can be passed by moving the
    // clock. The table name and the final state say where the outcome is read and what it should
    // be.
    checkResendDeadlines(person, msgId,
                         {m_server, m_clockShift, Command::MessageSend, QStringLiteral("vel_Msg"),
                          int(ChatManager::Unread)});
}

void TestPersonPage::withdrawAndFavourite()
{
    PersonChatDialog *person = page();
    person->composer()->input()->setPlainText(QStringLiteral("keep and take back"));
    person->onSendMessageButtonClicked();
    const QString msgId = person->messages().last().msgId;
    // The favourite and the withdrawal refer to a message the server has, so the case waits for
    // the acknowledgement before it goes on.
    QTRY_COMPARE(stateOf(msgId), int(ChatManager::Unread));
    // Taken here, as in the case above.
    QCOMPARE(peerReceives().parameterAt(0), msgId);

    // Favourites are kept by the server for the whole run, so the case looks for one more and not
    // for a fixed number.
    const int before = m_server.relay().favourites(QStringLiteral("demo")).size();
    person->addCollectionMsg(msgId);
    QTRY_COMPARE(m_server.relay().favourites(QStringLiteral("demo")).size(), before + 1);

    person->onWithdraw(msgId);
    // The withdrawn message keeps its place as the last entry and carries a tip instead, which
    // must show in the view as well.
    QTRY_COMPARE(person->messages().last().tip, QStringLiteral("You withdrew a message."));
    QVERIFY(person->view()->toPlainText().contains(QStringLiteral("You withdrew a message.")));
}

void TestPersonPage::sizeLimit_data()
{
    // The limit is in megabytes and the file is 2 MB: a limit of 1 refuses it and a limit of 3
    // lets it pass. The folder rows give the directory's path, so its contents must be added up to
    // reach the same 2 MB.
    QTest::addColumn<QString>("limit");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("refused");
    QTest::newRow("no limit") << "-1" << false << false;
    QTest::newRow("file over") << "1" << false << true;
    QTest::newRow("folder over by its contents") << "1" << true << true;
    QTest::newRow("folder within") << "3" << true << false;
    // 5000 MB does not fit in 32 bits of bytes.
    QTest::newRow("large limit") << "5000" << false << false;
}

void TestPersonPage::sizeLimit()
{
    QFETCH(QString, limit);
    QFETCH(bool, folder);
    QFETCH(bool, refused);
    const QString dir = m_files.path() + QStringLiteral("/big");
    QDir().mkpath(dir);
    QFile file(dir + QStringLiteral("/two-megabytes.bin"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Sets the length to 2097152 bytes without writing any data; the size is what this case needs.
    QVERIFY(file.resize(2 * 1048576));
    file.close();
    app()->dataManager()->m_attachSizeLimit = limit;
    // Offline stops a file that passed the limit, before any transfer starts.
    app()->setUserState(VelApplication::StateOffline);
    page()->onSendFile(folder ? dir + QLatin1Char('/') : file.fileName());
    // Exactly one box may come, and its text tells which check stopped the send. The size is
    // looked at first, so the offline text proves that the limit was passed.
    QCOMPARE(m_warnings.size(), 1);
    QCOMPARE(m_warnings.first(), refused ? QStringLiteral("File can not send becauseof size!")
                                         : QStringLiteral("You are offline, can not send messages."));
}

void TestPersonPage::pictureOfAMessageBecomesAFace()
{
    PersonChatDialog *person = page();
    const QString picture = m_files.path() + QStringLiteral("/received.png");
    QImage(8, 8, QImage::Format_RGB32).save(picture);
    // Ties the file to a message id, which is what addFaceFile() is given. The name without its
    // extension becomes the Face_Guid looked up below: "face-guid-1.png" gives "face-guid-1".
    chat()->addFileLog(QStringLiteral("face-guid-1.png"), 100, QStringLiteral("with-picture"), picture, false);
    chat()->addFileLog(QStringLiteral("face-guid-2.png"), 100, QStringLiteral("gone-picture"),
                       m_files.path() + QStringLiteral("/missing.png"), false);

    // A copy that cannot be made registers nothing.
    person->addFaceFile(QStringLiteral("gone-picture"));
    QCOMPARE(queryValue("SELECT COUNT(*) FROM vel_User_Face WHERE Face_Guid = 'face-guid-2'", {}).toInt(), 0);

    person->addFaceFile(QStringLiteral("with-picture"));
    Packet create;
    QVERIFY(m_server.waitForCommand(Command::CreateFace, 5000, &create));
    // The face gets a copy in the expression folder under the logged name. The table must point to
    // that copy, so the face does not depend on the received file staying where it is.
    const QString copy = app()->settings()->expressionPath() + QStringLiteral("/face-guid-1.png");
    QVERIFY(QFile::exists(copy));
    QCOMPARE(queryValue("SELECT File_Path FROM vel_User_Face WHERE Face_Guid = 'face-guid-1'", {}).toString(), copy);
}

void TestPersonPage::typingNoticeGoesToThePeer()
{
    PersonChatDialog *person = page();
    // A real key press is sent to the input, as the notice belongs to typing.
    QTest::keyClick(person->composer()->input(), Qt::Key_A);
    Packet typing;
    QVERIFY(m_server.waitForCommand(Command::Typing, 5000, &typing));
    person->composer()->input()->clear();

    // The other direction is tried by calling the page's method directly, with no packet from the
    // peer. isHidden() is asked because it does not depend on whether the surrounding window is
    // shown.
    person->setInput();
    QVERIFY(person->isPeerTyping());
    QVERIFY(!person->typingLabel()->isHidden());
}

void TestPersonPage::voiceClipTravels()
{
    PersonChatDialog *person = page();
    AudioRecordWidget *bar = person->composer()->recordBar();
    const int shown = person->messages().size();
    QTest::mouseClick(person->voiceButton(), Qt::LeftButton);
    QVERIFY(person->isRecording());
    QVERIFY(person->voiceButton()->isChecked());
    QVERIFY(!bar->isHidden());
    // A second press of an already recording page changes nothing.
    person->onVoiceMessage(true);
    // init() does not reset this count. It can be compared with 1 because this is the first case
    // in the declared order that starts a recording.
    QCOMPARE(FakeRecorder::starts, 1);

    bar->finishRecord();
    QVERIFY(!person->isRecording());
    QVERIFY(!person->voiceButton()->isChecked());
    QVERIFY(bar->isHidden());
    // The bar still names the finished clip after it has been hidden, so the path can be read here
    // for the comparisons below.
    const QString clip = bar->ouputLocation();
    QFile recorded(clip);
    QVERIFY(recorded.open(QIODevice::ReadOnly));

    // The clip goes out after its upload; then the page shows it.
    QTRY_COMPARE(person->messages().size(), shown + 1);
    const QString msgId = person->messages().last().msgId;
    const Packet received = peerReceives();
    QCOMPARE(received.parameterAt(0), msgId);
    QCOMPARE(received.property(QStringLiteral("subject")), QByteArray("[Voice]"));
    // The body names the file on the server by its id. Fetching the stored bytes by that id proves
    // that the message points to the clip that was recorded.
    const FileElement element = fileElementOf(QString::fromUtf8(received.body()));
    QCOMPARE(element.type, int(VmfBody::Voice));
    QCOMPARE(element.name, QFileInfo(clip).fileName());
    QCOMPARE(m_server.files().fileData(element.fileId), recorded.readAll());

    QCOMPARE(person->messages().last().flags & 2, 2);
    // The sender's attachment row points to the local recording, so the own clip has a local file
    // without a download.
    QCOMPARE(queryValue("SELECT Local_Path FROM vel_Msg_Attach WHERE MSG_ID = ?", {msgId}).toString(), clip);
    QTRY_COMPARE(stateOf(msgId), int(ChatManager::Unread));
}

void TestPersonPage::voiceEndsWithoutMessage_data()
{
    // "ending" selects the branch in the case, "error" is the text of a QMessageBox, and
    // "noMicrophone" expects the application's own warning. "clipKept" is true for the failed
    // upload alone: a finished recording stays on disk, while the other endings leave no file.
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("clipKept");
    QTest::addColumn<bool>("noMicrophone");
    QTest::newRow("button off") << "off" << "" << false << false;
    QTest::newRow("cancel") << "cancel" << "" << false << false;
    QTest::newRow("recorder refuses") << "refuse" << "Failed to start record." << false << false;
    QTest::newRow("upload fails") << "upload" << "" << true << false;
    QTest::newRow("no audio input") << "no input" << "" << false << true;
    QTest::newRow("audio input lost") << "input lost" << "" << false << true;
}

void TestPersonPage::voiceEndsWithoutMessage()
{
    QFETCH(QString, ending);
    QFETCH(QString, error);
    QFETCH(bool, clipKept);
    QFETCH(bool, noMicrophone);
    PersonChatDialog *person = page();
    AudioRecordWidget *bar = person->composer()->recordBar();
    const int shown = person->messages().size();
    // Taken before the button is pressed, so that a message added by any of the endings shows as a
    // difference at the end.
    const int rows = queryValue("SELECT COUNT(*) FROM vel_Msg", {}).toInt();
    const int sent = sentMessages();
    // Both switches must be set before the click, because the click itself starts the recorder.
    FakeRecorder::refuse = ending == QLatin1String("refuse");
    FakeRecorder::noInput = ending == QLatin1String("no input");
    // Runs on each way out, also when a failed check returns early, so later cases have an input
    // again.
    auto noInputAgain = qScopeGuard([] { FakeRecorder::noInput = false; });
    // Lives to the end of the case, so the upload meets the refusing port from its start to its
    // failure. The other endings leave it null and use the normal file server.
    std::unique_ptr<FileServerOverride> deadServer;
    if (ending == QLatin1String("upload"))
        deadServer = std::make_unique<FileServerOverride>(refusingPort());

    QTest::mouseClick(person->voiceButton(), Qt::LeftButton);
    // Read while the attempt is fresh. The path can be empty if no recording came about, which is
    // why the file check below asks for that first.
    const QString clip = bar->ouputLocation();
    if (ending == QLatin1String("off"))
        QTest::mouseClick(person->voiceButton(), Qt::LeftButton);
    else if (ending == QLatin1String("cancel"))
        bar->cancelRecord();
    else if (ending == QLatin1String("upload"))
        bar->finishRecord();
    else if (ending == QLatin1String("input lost"))
        bar->findChild<FakeRecorder *>()->loseInput();
    // Matters for the failed upload, which ends in its own time; with no upload running, the
    // condition should hold on the first try.
    QTRY_VERIFY(!person->isVoiceUploading());
    QCOMPARE(m_warnings, noMicrophone ? QStringList{"No microphone could be opened: nothing was recorded and no voice "
                                                    "message was sent."}
                                      : QStringList());

    QVERIFY(!person->isRecording());
    QVERIFY(!person->voiceButton()->isChecked());
    QVERIFY(bar->isHidden());
    QCOMPARE(takeErrorBoxes(), error.isEmpty() ? QStringList() : QStringList{error});
    if (!clip.isEmpty())
        QCOMPARE(QFile::exists(clip), clipKept);
    QCOMPARE(person->messages().size(), shown);
    QCOMPARE(queryValue("SELECT COUNT(*) FROM vel_Msg", {}).toInt(), rows);
    // Waits until the server has handled what this client sent so far. Without it, a message still
    // on its way would not be in the count compared next.
    QVERIFY(serverHasCaughtUp(app()->socket(), m_server));
    QCOMPARE(sentMessages(), sent);
}

void TestPersonPage::voiceDeviceIsOneForAllPages()
{
    PersonChatDialog *first = page();
    QTest::mouseClick(first->voiceButton(), Qt::LeftButton);
    QVERIFY(first->isRecording());
    PersonChatDialog *second = page(QStringLiteral("U00003"));
    QTest::mouseClick(second->voiceButton(), Qt::LeftButton);
    QCOMPARE(m_warnings, QStringList{"The voice device is occupied!"});
    // The press checked the button, and the refusal must uncheck it again, so the button does not
    // claim a recording that is not running.
    QVERIFY(!second->voiceButton()->isChecked());
    QVERIFY(!second->isRecording());
    QVERIFY(first->isRecording());
    // Ends the recording without sending it. Left running, it would keep the voice device occupied
    // for the cases after this one.
    first->onVoiceMessage(false);
    QVERIFY(!first->isRecording());
}

void TestPersonPage::receivedVoiceShowsAsCard()
{
    PersonChatDialog *person = page();
    const QByteArray wav = silentWav(300);
    // The file is put on the server directly, so the peer's message can name a real id without the
    // peer uploading anything.
    const QString fileId = m_server.files().addFile(QStringLiteral("hello.wav"), wav);
    const QString vmf = VmfBody::voiceMessage(QStringLiteral("hello.wav"), quint64(wav.size()), QStringLiteral("127.0.0.1"),
                                              m_server.filePort(), fileId);
    const QString msgId = peerSends(QStringLiteral("[Voice]"), vmf);
    QVERIFY(!msgId.isEmpty());
    // A frame in the view is what counts here, and it appears after the server has relayed the
    // message.
    QTRY_VERIFY(frameWithId(*person->view(), msgId));
    QCOMPARE(frameWithId(*person->view(), msgId)->frameFormat().property(MsgKind).toInt(), int(KindVoice));
}

// A file server that says "stored" after the first chunk and reads no more:
// the file dropped on the input box fails on its card, and no message names
// a file the server does not have.
void TestPersonPage::fileStoredBeforeItWasSentIsNotSent()
{
    PersonChatDialog *person = page();
    const int sent = sentMessages();
    const QString file = m_files.path() + QStringLiteral("/told-stored.bin");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // 16 << 20 is 16777216 bytes. The file has to be far larger than one chunk, so that most of it
    // is still unsent when the server says it is stored.
    QVERIFY(out.write(QByteArray(16 << 20, 'e')) == 16 << 20);
    out.close();
    FileServer::Knobs early;
    early.doneAfterFirstChunk = true;
    m_server.files().setKnobs(early);
    // The server is shared by the run, so its normal behaviour must come back even if a check
    // fails first.
    const auto honestAgain = qScopeGuard([this] { m_server.files().setKnobs(FileServer::Knobs()); });

    // The events below hold a pointer to this object and do not own it, so it must outlive both of
    // them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    // Drag and drop events of a scrolling text widget go to its viewport, not to the widget
    // itself.
    QWidget *input = person->composer()->input()->viewport();
    // A real drag enters the widget before it drops, and the input can accept or refuse it at that
    // point. Both events are therefore sent, in this order.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(input, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(input, &drop);

    // Finds the card by its kind and file name, since this send gives the case no message id. It
    // returns an empty string while there is no such card, which lets the check below keep trying.
    const auto cardStatus = [person] {
        for (QTextFrame *frame : person->view()->document()->rootFrame()->childFrames()) {
            const QTextFrameFormat format = frame->frameFormat();
            if (format.property(MsgKind).toInt() == KindFile
                && format.property(MsgCardName).toString() == QLatin1String("told-stored.bin"))
                return format.property(MsgStatusText).toString();
        }
        return QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(cardStatus(), QStringLiteral("Unknow error"), scaledMsecs(30000));
    QCOMPARE(sentMessages(), sent);
}

void TestPersonPage::closingThePageDuringTransfersIsSafe()
{
    SilentPort silent;
    if (!silent.open())
        QSKIP("this system refuses connects to a full listener instead of leaving them unanswered");
    const QString peer = QStringLiteral("U00004");
    // The pointer becomes null when the page is deleted, which is how the case sees further down
    // that the page is really gone.
    QPointer<PersonChatDialog> person = page(peer);
    const int sent = sentMessages();
    const QString file = m_files.path() + QStringLiteral("/while-closing.txt");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("bytes");
    out.close();
    {
        // The override is needed only while the transfer starts. Its scope ends before the clip is
        // recorded, so the clip goes to the working server while the file hangs at the silent
        // port.
        FileServerOverride stuck(silent.port());
        person->onSendFile(file);
    }
    // One clip uploading, slowly, a second one recording.
    FileServer::Knobs slow;
    // Stretches the upload, so that it is still running when the page is closed.
    slow.blockDelayMsecs = 300;
    m_server.files().setKnobs(slow);
    auto fastAgain = qScopeGuard([this] { m_server.files().setKnobs(FileServer::Knobs()); });
    QTest::mouseClick(person->voiceButton(), Qt::LeftButton);
    person->composer()->recordBar()->finishRecord();
    // Must be read before the second recording starts, as the bar then names the new file.
    const QString clip = person->composer()->recordBar()->ouputLocation();
    QFile recorded(clip);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    // Read now, to compare with the server's copy after the page has gone.
    const QByteArray clipData = recorded.readAll();
    QVERIFY(person->isVoiceUploading());
    QTest::mouseClick(person->voiceButton(), Qt::LeftButton);
    QVERIFY(person->isRecording());
    const QString recording = person->composer()->recordBar()->ouputLocation();
    QVERIFY(QFile::exists(recording));

    // Left for the sweep: another page comes forward, the clock moves on.
    tabWidget_Recent *tab = recentTab();
    // Brings the default peer's page forward, so the page under test is no longer the one in use
    // and can count as idle.
    page();
    // One minute past the idle limit, counted from now. The recent tab has a clock of its own, so
    // m_clockShift has no effect on this.
    const QDateTime later = QDateTime::currentDateTime().addSecs(tabWidget_Recent::IdleSecs + 60);
    tab->setClock([later] { return later; });
    tab->closeIdlePages();
    tab->setClock({});
    QTRY_VERIFY(!person);
    QVERIFY(!tab->getPersonDialog(peer));
    // The unfinished recording belonged to the page and must be removed with it, unlike the
    // finished clip that is still uploading.
    QVERIFY(!QFile::exists(recording));
    // The file card's transfer ends with its view; the clip the user sent
    // still goes, is stored and listed, with no page to show it.
    QTRY_COMPARE_WITH_TIMEOUT(FileServerOverride::keeper()->adoptedCount(), 0, scaledMsecs(10000));
    QTRY_COMPARE_WITH_TIMEOUT(sentMessages(), sent + 1, scaledMsecs(10000));
    Packet received;
    // Goes through the whole record without stopping, so the last MessageSend packet wins. That is
    // the clip's message, the one sent after the count was taken.
    for (const Packet &packet : m_server.receivedPackets(m_server.connectionOf(QStringLiteral("demo"))))
        received = packet.command() == commandNumber(Command::MessageSend) ? packet : received;
    const QString msgId = QString::fromUtf8(received.property(QStringLiteral("msgid")));
    const FileElement element = fileElementOf(QString::fromUtf8(received.body()));
    QCOMPARE(element.type, int(VmfBody::Voice));
    QCOMPARE(m_server.files().fileData(element.fileId), clipData);
    QTRY_COMPARE(stateOf(msgId), int(ChatManager::Unread));
    QCOMPARE(queryValue("SELECT User_ID FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toString(), peer);
    QCOMPARE(queryValue("SELECT Local_Path FROM vel_Msg_Attach WHERE MSG_ID = ?", {msgId}).toString(), clip);
    // Gives a second message the chance to arrive before the final count, so the file whose
    // transfer was ended is known not to have been sent.
    QVERIFY(serverHasCaughtUp(app()->socket(), m_server));
    QCOMPARE(sentMessages(), sent + 1);
}

void TestPersonPage::unknownPeerShowsWhoItIs_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<bool>("known");
    // Nobody the directory knows: the peer goes by its id.
    QTest::newRow("stranger") << "U99999" << false;
    // A record without a name yet: the name follows when the profile arrives.
    QTest::newRow("nameless record") << "U00007" << true;
}

void TestPersonPage::unknownPeerShowsWhoItIs()
{
    QFETCH(QString, peer);
    QFETCH(bool, known);
    // Empties the name so that the row starts with a nameless record. The stranger has no record,
    // so the pointer is null and nothing is changed.
    if (PersonData *record = app()->dataManager()->findPersonData(peer))
        record->setName(QString());
    PersonChatDialog *person = page(peer);
    QCOMPARE(person->nameLabel()->text(), peer);
    if (known) {
        // Asks the server for the profile. The open page must then replace the id with the name by
        // itself, without being opened again.
        app()->socket()->addGetUserInfoPacket(peer);
        QTRY_COMPARE(person->nameLabel()->text(), m_server.company().person(peer)->name);
    }
}

void TestPersonPage::cancelledScreenshotChangesNothing_data()
{
    QTest::addColumn<bool>("fromMenu");
    QTest::addColumn<bool>("hideWindow");
    QTest::newRow("button") << false << false;
    QTest::newRow("menu") << true << false;
    QTest::newRow("menu, window hidden") << true << true;
}

void TestPersonPage::cancelledScreenshotChangesNothing()
{
    QFETCH(bool, fromMenu);
    QFETCH(bool, hideWindow);
    PersonChatDialog *person = page();
    QWidget *window = person->window();
    // Position and size are kept for comparison, because hiding and showing the window around a
    // capture could move it.
    const QRect geometry = window->geometry();
    const int sent = sentMessages();
    app()->settings()->setGrabWithoutWindowQuietly(hideWindow);
    person->composer()->input()->setPlainText(QStringLiteral("before"));
    const QString html = person->composer()->input()->toHtml();
    // The capture tool gives no picture (cancelled, or not there at all).
    QAction menuEntry;
    // The menu rows reach the slot through an action's signal, as a menu entry would, while the
    // button row calls it directly.
    connect(&menuEntry, &QAction::triggered, person, &PersonChatDialog::onGrabScreenPressed);
    if (fromMenu)
        menuEntry.trigger();
    else
        person->onGrabScreenPressed();
    QTest::qWait(200); // the capture starts 150 ms after a menu closed; nothing marks its end
    // The setting belongs to the whole application and init() does not reset it, so it is put back
    // here.
    app()->settings()->setGrabWithoutWindowQuietly(false);
    QVERIFY(window->isVisible());
    QCOMPARE(window->geometry(), geometry);
    // The rich text is compared and not the plain text, so an inserted picture or a changed format
    // would be noticed as well.
    QCOMPARE(person->composer()->input()->toHtml(), html);
    QCOMPARE(sentMessages(), sent);
    person->composer()->input()->clear();
}

void TestPersonPage::addReplyPhraseOpensTheEditor()
{
    app()->settings()->setQuickReplies(QStringList{QStringLiteral("On my way")});
    page()->onAddQuickReply();
    SysSettingsDialog *settings = settingsWindow(*app());
    QVERIFY(settings->isVisible());
    QuickReplyWidget *editor = QuickReplyWidget::getInstance(settings, *app()->settings());
    QTRY_VERIFY(editor->isVisible());
    // The editor must start with the phrase stored above, so that saving does not lose it.
    QCOMPARE(editor->rowTexts(), QStringList{"On my way"});

    // A row left empty is dropped on saving and gone at the next opening.
    editor->onAdd();
    editor->onAdd();
    // Row 0 is the stored phrase, row 1 gets text and row 2 stays empty.
    auto *field = qobject_cast<QLineEdit *>(editor->list()->itemWidget(editor->list()->item(1)));
    QVERIFY(field);
    // Types five characters more than allowed. The field must stop at MaxChars, so the saved
    // phrase is expected to have exactly that length.
    QTest::keyClicks(field, QString(QuickReplyWidget::MaxChars + 5, QLatin1Char('x')));
    editor->onSave();
    QCOMPARE(app()->settings()->quickReplies(),
             (QStringList{"On my way", QString(QuickReplyWidget::MaxChars, QLatin1Char('x'))}));
    QVERIFY(!editor->isVisible());
    // Asking for the editor again stands for the next opening: of the three rows, the empty one is
    // gone and two remain.
    QCOMPARE(QuickReplyWidget::getInstance(settings, *app()->settings())->rowTexts().size(), 2);
    settings->hide();
}

VEL_APP_TEST_MAIN(TestPersonPage)
#include "tst_personpage.moc"
