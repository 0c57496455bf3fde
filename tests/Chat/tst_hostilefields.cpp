// Outside texts at hostile size through the wire: a peer's message subjects
// and a read receipt's subject reach the logged-in client from the test
// server, with the conversation list open. Each is stored and shown cut to
// its bound, on one line, without direction controls, for a bounded number
// of statements; the list's window is saved as
// build/screenshots/hostilefields.png.
#include "Chat/Engine/chatmanager.h"
#include "Data/appsettings.h"
#include "Data/basemodel.h"
#include "Data/baserecentnode.h"
#include "Data/datamanager.h"
#include "Data/recentmanager.h"
#include "Data/recentmodel.h"
#include "Data/Store/messagestore.h"
#include "Data/Store/storedtime.h"
#include "Network/fieldbounds.h"
#include "Chat/personchatdialog.h"
#include "Text/styletextbrowser.h"
#include "Tool/noticeopenmsgdialog.h"
#include "Workstation/tabwidget_recent.h"
#include "rawclient.h"
#include "support/ownreceipt.h"
#include "support/apptestmain.h"
#include "support/conversationlogin.h"
#include "support/messageburst.h"
#include "support/queryvalue.h"
#include "support/screenshots.h"
#include "support/statementcount.h"
#include "support/testtime.h"
#include "support/quietdatabase.h"
#include "testserver.h"

#include <QLabel>
#include <QtTest>

namespace {

const QString Me = QStringLiteral("U00001");
const QString Anna = QStringLiteral("U00002"); // demo2

const QString Markup = QStringLiteral("<b>s\u202Eubj</b>\nx");
const QString Shown = QStringLiteral("<b>subj</b> x");

QByteArray vmf(const QByteArray &text)
{
    return "<VMF><Font name=\"Sans\" size=\"15\" clr=\"0\" flags=\"1\" /><Text>" + text + "</Text></VMF>";
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

class TestHostileFields : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void messageSubjects_data();
    void messageSubjects();
    void receiptSubject();
    void messageBody();
    void forgedCutLines_data();
    void forgedCutLines();

private:
    RecentManager *recent() const { return runningApp()->dataManager()->recentManager(); }

    TestServer m_server;
    RawClient m_anna;
};

void TestHostileFields::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    QVERIFY(logInToConversations(m_server));
    QVERIFY(m_anna.connectTo(m_server.messagingPort()));
    QVERIFY(m_anna.login(QStringLiteral("demo2"), QStringLiteral("demo123")));
    runningApp()->settings()->setMsgReadedTipShow(true);
    runningApp()->settings()->setRecvMsgTipShow(false);
}

void TestHostileFields::init()
{
    waitForQuietDatabase(200);
}

void TestHostileFields::cleanupTestCase()
{
    if (recentTab())
        QVERIFY(recentTab()->window()->grab().save(screenshotFolder() + QStringLiteral("/hostilefields.png")));
}

void TestHostileFields::messageSubjects_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("shownStart");
    QTest::addColumn<int>("shownSize");

    QTest::newRow("direction control and line break") << QStringLiteral("s\u202Eubj\nx") << QStringLiteral("subj x") << 6;
    QTest::newRow("a megabyte with markup") << Markup + QString(1 << 20, QLatin1Char('w')) << Shown
                                            << FieldBounds::Subject - 1;
}

void TestHostileFields::messageSubjects()
{
    QFETCH(QString, subject);
    QFETCH(QString, shownStart);
    QFETCH(int, shownSize);

    const QString msgId = newId();
    StatementCount statements;
    m_anna.send(rawMessage(Me, msgId, subject, vmf("hello")));
    QTRY_VERIFY_WITH_TIMEOUT(!queryValue("SELECT Msg_ID FROM vel_Msg WHERE Msg_ID = ?", {msgId}).isNull(),
                             scaledMsecs(20000));
    const BaseRecentNode *row = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((row = RecentModel::recentNode(recent()->getNode(RecentManager::Person, Anna)))
                                 && row->msgId == msgId,
                             scaledMsecs(20000));
    // Stored, listed and shown no longer than a preview, on one line.
    const QString stored = queryValue("SELECT Msg_Subject FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toString();
    QCOMPARE(stored.size(), shownSize);
    QVERIFY(stored.startsWith(shownStart));
    const QString listed = queryValue("SELECT Recent_MSG FROM vel_Recent_Contact WHERE User_ID = ?", {Anna}).toString();
    QCOMPARE(listed, stored);
    const QModelIndex index = recent()->model()->getIndexByNode(recent()->getNode(RecentManager::Person, Anna));
    QCOMPARE(index.data(NoteRole).toString(), stored);
    // The list paints the row as often as it likes: nothing left to cut.
    recentTab()->window()->repaint();
    QVERIFY2(statements.count() < 60, qPrintable(QString::number(statements.count())));
}

void TestHostileFields::receiptSubject()
{
    // An own message Anna opens; the receipt's subject is a megabyte.
    const Packet receipt = receiptOfOwnMessage(Anna, Markup + QString(1 << 20, QLatin1Char('w')));
    const QString own = receipt.parameterAt(0);
    const int demo = m_server.connectionOf(QStringLiteral("demo"));
    m_server.push(demo, receipt);

    QTRY_VERIFY_WITH_TIMEOUT(NoticeOpenMsgDialog::m_dialog && NoticeOpenMsgDialog::m_dialog->isVisible(),
                             scaledMsecs(20000));
    const QString shown = NoticeOpenMsgDialog::m_dialog->subject();
    QCOMPARE(shown.size(), FieldBounds::Subject - 1);
    QVERIFY(shown.startsWith(Shown));
    // The reader's name and the subject are never read as markup.
    int outside = 0;
    for (QLabel *label : NoticeOpenMsgDialog::m_dialog->findChildren<QLabel *>()) {
        if (label->text() == shown || label->text() == NoticeOpenMsgDialog::m_dialog->text()) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            ++outside;
        }
    }
    QCOMPARE(outside, 2);
    QTRY_COMPARE_WITH_TIMEOUT(queryValue("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {own}).toInt(),
                              int(ChatManager::Read), scaledMsecs(20000));
}

// A message of a few megabytes, one unbroken word with a file offer after
// it, is stored cut, the marker saying how much text went. A row an older
// version kept whole is read back cut as a page reads it, and kept cut from
// then on.
void TestHostileFields::messageBody()
{
    const QByteArray word(3 << 20, 'w');
    const QByteArray offer = "<File name=\"a.txt\" size=\"1\" fshost=\"h:1\" type=\"0\">a.txt;F1</File>";
    const QString marker =
        QStringLiteral("<Cut chars=\"%1\" by=\"client\"/></VMF>").arg(word.size() - FieldBounds::MessageChars);
    const QString msgId = newId();
    m_anna.send(rawMessage(Me, msgId, QStringLiteral("big"), vmf(word).replace("</VMF>", offer + "</VMF>")));
    QTRY_VERIFY_WITH_TIMEOUT(!queryValue("SELECT Msg_ID FROM vel_Msg WHERE Msg_ID = ?", {msgId}).isNull(),
                             scaledMsecs(20000));
    const QString stored = queryValue("SELECT Msg_Content FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toString();
    QVERIFY(stored.size() < FieldBounds::MessageChars + 200);
    QVERIFY(stored.contains(QString::fromUtf8(offer)));
    QVERIFY2(stored.endsWith(marker), qPrintable(stored.right(80)));

    const QString old = newId();
    QSqlQuery insert = boundQuery(
        "INSERT INTO vel_Msg (User_ID, Msg_ID, Send_Time, Msg_Content, Msg_Subject, Msg_Sender, Msg_State, Msg_Flag, "
        "Msg_Type, Receive_Id, Attachments, DataPath, PlatForm) VALUES (?, ?, ?, ?, 'old', 'false', 0, 0, 0, '', '', "
        "'', 0)",
        {Anna, old, StoredTime::text(QDateTime::currentDateTime().addSecs(60)), QString::fromUtf8(vmf(word))});
    QVERIFY(insert.exec());
    ConversationTable &table = runningApp()->chatManager()->store().conversation(Conversation::Person);
    MessageStore::HistoryWindow page;
    page.limit = 12;
    QString first;
    for (int reading = 0; reading < 2; ++reading) {
        StatementCount statements;
        const QList<MessageRecord> rows = table.history(Anna, page);
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows.first().msgId, old);
        const QString content = rows.first().content;
        // Read no further than a cut body reaches: what lay beyond counts as text.
        QVERIFY(content.contains(QStringLiteral("<Text>") + QString(FieldBounds::MessageChars, QLatin1Char('w'))
                                 + QStringLiteral("</Text><Cut chars=\"")));
        QVERIFY(content.size() < FieldBounds::MessageChars + 120);
        // Rewritten once, by a worker's connection, never the window's;
        // read the same again.
        QTRY_COMPARE_WITH_TIMEOUT(
            queryValue("SELECT length(Msg_Content) FROM vel_Msg WHERE Msg_ID = ?", {old}).toInt(), content.size(),
            scaledMsecs(5000));
        QCOMPARE(statements.count("SET Msg_Content"), 0);
        if (reading == 0)
            first = content;
        else
            QCOMPARE(content, first);
    }
}

void TestHostileFields::forgedCutLines_data()
{
    QTest::addColumn<int>("textBytes");
    QTest::addColumn<int>("shownChars");
    // A small frame reaches the handler as it came; a large one is cut on
    // the worker first, and the handler reads the worker's marker again.
    QTest::newRow("small frame") << 29 << 0;
    QTest::newRow("large frame, cut") << FieldBounds::MessageChars + 12345 << 12345;
}

// The lines that say what the client left out are the client's own: a
// peer's body ending in such a marker shows none of its counts, on the
// open page or stored.
void TestHostileFields::forgedCutLines()
{
    QFETCH(int, textBytes);
    QFETCH(int, shownChars);
    recentTab()->CreateChat(BaseNode::Person, Anna);
    PersonChatDialog *page = recentTab()->getPersonDialog(Anna);
    QVERIFY(page);
    const QByteArray forged = "<Cut chars=\"987654321\" faces=\"5\" pictures=\"7\" files=\"9\" by=\"client\"/>";
    const QString msgId = newId();
    m_anna.send(rawMessage(Me, msgId, QStringLiteral("cut"),
                           vmf(QByteArray(textBytes, 'x')).replace("</VMF>", forged + "</VMF>")));
    const QString text(qMin(textBytes, FieldBounds::MessageChars), QLatin1Char('x'));
    QTRY_VERIFY_WITH_TIMEOUT(page->view()->toPlainText().contains(text), scaledMsecs(20000));
    const auto checkShown = [&] {
        const QString shown = page->view()->toPlainText();
        QVERIFY2(!shown.contains(QLatin1String("987")) && !shown.contains(QLatin1String("emoticons"))
                     && !shown.contains(QLatin1String("pictures")) && !shown.contains(QLatin1String("files")),
                 qPrintable(shown.right(200)));
        QVERIFY2(shown.contains(QLocale().toString(shownChars) + QLatin1String(" more characters were not shown"))
                     == (shownChars > 0),
                 qPrintable(shown.right(300)));
    };
    checkShown();
    const QString stored = queryValue("SELECT Msg_Content FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toString();
    QVERIFY2(!stored.contains(QLatin1String("987654321")), qPrintable(stored.right(100)));
}

VEL_APP_TEST_MAIN(TestHostileFields)
#include "tst_hostilefields.moc"
