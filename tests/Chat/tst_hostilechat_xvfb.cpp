// A hostile peer against the real one-to-one page on an X server: messages
// built to freeze or crash the client arrive through the test server while
// the page is open. Each is stored and laid out in one pass, a plain message
// after it still shows, and the window is saved as
// build/screenshots/hostilechat.png.
#include "Chat/Engine/chatmanager.h"
#include "Chat/personchatdialog.h"
#include "Tool/qbasemessagebox.h"
#include "Workstation/tabwidget_recent.h"
#include "rawclient.h"
#include "support/apptestmain.h"
#include "support/chatpeer.h"
#include "support/conversationlogin.h"
#include "support/messageburst.h"
#include "support/queryvalue.h"
#include "support/testtime.h"
#include "support/recenttab.h"
#include "testserver.h"

#include <QDir>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

#include <algorithm>

namespace {

const QString Me = QStringLiteral("U00001");
const QString Anna = QStringLiteral("U00002"); // demo2

QByteArray vmf(const QByteArray &text)
{
    return "<VMF><Font name=\"Sans\" size=\"15\" clr=\"0\" flags=\"1\" /><Text>" + text + "</Text></VMF>";
}

bool onPage(PersonChatDialog *page, const QString &msgId)
{
    const QList<PageMessage> &messages = page->messages();
    return std::any_of(messages.cbegin(), messages.cend(),
                       [&msgId](const PageMessage &message) { return message.msgId == msgId; });
}

} // namespace

class TestHostileChatX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void hostileMessagesIntoOpenPage_data();
    void hostileMessagesIntoOpenPage();

private:
    QString send(const QString &subject, const QByteArray &content);

    TestServer m_server;
    RawClient m_anna;
    PersonChatDialog *m_page = nullptr;
};

void TestHostileChatX11::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (runs under xvfb-run)");
    QBaseMessageBox::setAnswerHandler([](QBaseMessageBox *) { return int(QDialog::Accepted); });
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    QVERIFY(logInToConversations(m_server));
    QVERIFY(m_anna.connectTo(m_server.messagingPort()));
    QVERIFY(m_anna.login(QStringLiteral("demo2"), QStringLiteral("demo123")));

    recentTab()->CreateChat(BaseNode::Person, Anna);
    m_page = recentTab()->getPersonDialog(Anna);
    QVERIFY(m_page);
    QWidget *window = m_page->window();
    window->resize(820, 720);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void TestHostileChatX11::cleanupTestCase()
{
    if (m_page) {
        m_page->view()->scrollToBottom();
        QTest::qWait(100); // a screenshot: the X server shows the scrolled window in its own time
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(m_page->window()->grab().save(folder + QStringLiteral("/hostilechat.png")));
    }
    QBaseMessageBox::setAnswerHandler({});
}

QString TestHostileChatX11::send(const QString &subject, const QByteArray &content)
{
    const QString msgId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m_anna.send(rawMessage(Me, msgId, subject, content));
    Packet taken;
    return m_anna.readUntil(Command::MessageSend, &taken, 20000) ? msgId : QString();
}

void TestHostileChatX11::hostileMessagesIntoOpenPage_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("shown");   // a refused body shows the line that says so
    QTest::addColumn<QString>("stored"); // the start of what is stored

    // A body past its bounds is stored as written again when it was cut.
    const auto cut = [](const char *text) {
        return QString::fromLatin1("<VMF><Font name=\"Sans\" size=\"15\" clr=\"0\" flags=\"1\"/><Text>") + text;
    };
    QTest::newRow("20,000 emoticon codes") << vmf(QByteArray("/:wx").repeated(20000)) << true << cut("/:wx/:wx");
    QTest::newRow("20,000 codes that are none") << vmf(QByteArray("/:zz").repeated(20000)) << true << cut("/:zz");
    QTest::newRow("a megabyte of text") << vmf(QByteArray("words and ").repeated(100000)) << true << cut("words");
    QTest::newRow("60,000 nested levels")
        << vmf(QByteArray("<b>").repeated(60000) + QByteArray("</b>").repeated(60000)) << true
        << QStringLiteral("<VMF><Cut refused=\"1\"/></VMF>");
    QTest::newRow("a zero byte inside") << vmf(QByteArray("before\0after", 12)) << true
                                        << QString::fromUtf8(vmf("before\xEF\xBF\xBD" "after"));
}

void TestHostileChatX11::hostileMessagesIntoOpenPage()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, shown);
    QFETCH(QString, stored);

    QSignalSpy changes(m_page->view()->document(), &QTextDocument::contentsChange);
    const QString hostile = send(QStringLiteral("hostile"), content);
    QVERIFY(!hostile.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!queryValue("SELECT Msg_ID FROM vel_Msg WHERE Msg_ID = ?", {hostile}).isNull(), scaledMsecs(20000));
    QVERIFY(queryValue("SELECT Msg_Content FROM vel_Msg WHERE Msg_ID = ?", {hostile}).toString().startsWith(stored));
    QTRY_VERIFY_WITH_TIMEOUT(onPage(m_page, hostile), scaledMsecs(20000));
    QCOMPARE(ChatPeer::frameOf(m_page, hostile) != nullptr, shown);

    // What comes next still reaches the page at once.
    const QString after = send(QStringLiteral("after"), vmf("still here"));
    QVERIFY(!after.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(onPage(m_page, after), scaledMsecs(20000));
    // Each message shown is laid out in one pass, whatever it holds; a
    // broken one in none.
    QVERIFY2(changes.count() <= (shown ? 2 : 1), qPrintable(QString::number(changes.count())));
}

VEL_APP_XVFB_TEST_MAIN(TestHostileChatX11)
#include "tst_hostilechat_xvfb.moc"
