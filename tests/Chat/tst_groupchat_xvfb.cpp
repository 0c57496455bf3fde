// The group page in the real main window on an X server: the client under
// test ("demo") owns a group with two more accounts ("demo2" and "clear"),
// which talk through the loopback test server. Messages go both ways through
// the window; the page is saved with its member panel open.
#include "Chat/chatcomposer.h"
#include "Chat/chatmanager.h"
#include "Chat/groupchatdialog.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Group/groupmanager.h"
#include "Network/commonsocket.h"
#include "Text/inputtextbrowser.h"
#include "Text/styletextbrowser.h"
#include "Tool/qbasemessagebox.h"
#include "Workstation/maindialog.h"
#include "Workstation/tabwidget_recent.h"
#include "grouprelay.h"
#include "rawclient.h"
#include "support/apptestmain.h"
#include "support/conversationlogin.h"
#include "testserver.h"

#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

namespace {

const QString Me = QStringLiteral("U00001");
const QString Anna = QStringLiteral("U00002");  // demo2
const QString Clear = QStringLiteral("U00003"); // clear

VelApplication *app()
{
    return VelApplication::instance();
}

QString prop(const Packet &packet, const char *key)
{
    return QString::fromUtf8(packet.property(QLatin1String(key)));
}

QString body(const QString &text)
{
    return QStringLiteral("<VMF><Font name=\"Sans\" size=\"15\" clr=\"0\" flags=\"1\" /><Text>%1</Text></VMF>").arg(text);
}

} // namespace

class TestGroupChatX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void threeMembersTalk();
    void pageWithMemberPanel();

private:
    bool take(RawClient &peer, quint16 command, Packet *push);
    QString fetchBody(RawClient &peer, const Packet &notice);
    QString memberSends(RawClient &peer, const QString &text);

    TestServer m_server;
    RawClient m_anna;
    RawClient m_clear;
    QString m_group;
    GroupChatDialog *m_page = nullptr;
};

void TestGroupChatX11::initTestCase()
{
    QBaseMessageBox::setAnswerHandler([](QBaseMessageBox *) { return int(QDialog::Accepted); });
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    app()->settings()->setNetSetting(QStringLiteral("velmor.test"), QStringLiteral("127.0.0.1"), false,
                                     m_server.messagingPort());
    keepTimersQuiet(*app());
    app()->loadData(0);
    app()->login(QStringLiteral("demo"), QStringLiteral("demo123"), false);
    QTRY_COMPARE(app()->loginState(), int(VelApplication::LoggedIn));
    QVERIFY(m_server.waitForLogin(QStringLiteral("demo")));
    MainDialog *main = app()->mainDialog();
    main->setCurrentTab(MainDialog::RecentTab);
    main->resize(900, 640);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    QVERIFY(m_anna.connectTo(m_server.messagingPort()));
    QVERIFY(m_anna.login(QStringLiteral("demo2"), QStringLiteral("demo123")));
    QVERIFY(m_clear.connectTo(m_server.messagingPort()));
    QVERIFY(m_clear.login(QStringLiteral("clear"), QStringLiteral("clear123")));

    QSignalSpy chats(app()->chatManager(), &ChatManager::sgnSetChat);
    app()->socket()->addGroupCreatePacket(0, "Trio", "", "", Anna + ";Anna Becker|" + Clear + ";陈静", "S10001", 3);
    QTRY_COMPARE(chats.count(), 1);
    m_group = chats.first().at(1).toString();
    QTRY_VERIFY(app()->dataManager()->groupManager()->groupData(m_group));
    Packet joined;
    QVERIFY(take(m_anna, 803, &joined));
    QVERIFY(take(m_clear, 803, &joined));
    tabWidget_Recent::m_recent->CreateChat(BaseNode::Group, m_group);
    m_page = tabWidget_Recent::m_recent->getGroupDialog(m_group);
    QVERIFY(m_page);
    QTRY_VERIFY(m_page->isVisible());
}

void TestGroupChatX11::cleanupTestCase()
{
    QBaseMessageBox::setAnswerHandler({});
}

bool TestGroupChatX11::take(RawClient &peer, quint16 command, Packet *push)
{
    if (!peer.readUntil(command, push))
        return false;
    Packet ack(449);
    ack.setParameters({push->command() == 804 ? push->parameterAt(0) : push->parameterAt(1), prop(*push, "ack"),
                       prop(*push, "ackparam")});
    peer.send(ack);
    return true;
}

QString TestGroupChatX11::fetchBody(RawClient &peer, const Packet &notice)
{
    Packet fetch(420);
    fetch.setParameters({m_group, notice.parameterAt(2), notice.parameterAt(6)});
    peer.send(fetch);
    Packet answer;
    return peer.readUntil(420, &answer) ? QString::fromUtf8(answer.body()) : QString();
}

QString TestGroupChatX11::memberSends(RawClient &peer, const QString &text)
{
    const QString msgId = VelApplication::createUuid();
    Packet packet(419);
    packet.setParameters({m_group});
    packet.addProperty("msgid", msgId);
    packet.addProperty("subject", text);
    packet.addProperty("msgflag", QStringLiteral("0"));
    packet.addProperty("content-type", QStringLiteral("Text/Vmf"));
    const QByteArray content = body(text).toUtf8();
    packet.addProperty(QStringLiteral("content-length"), QString::number(content.size()));
    packet.setBody(content);
    peer.send(packet);
    Packet ack;
    return peer.readUntil(419, &ack) && ack.parameterAt(0) == msgId ? msgId : QString();
}

void TestGroupChatX11::threeMembersTalk()
{
    // Typed into the window and sent with the button.
    InPutTextBrowser *input = m_page->composer()->input();
    QTest::mouseClick(input->viewport(), Qt::LeftButton);
    QTest::keyClicks(input, QStringLiteral("Good morning, team"));
    QTest::mouseClick(m_page->sendButton(), Qt::LeftButton);
    const QString mine = m_page->messages().last().msgId;
    QTRY_COMPARE(m_page->messages().last().state, int(ChatManager::ReadElsewhere));
    for (RawClient *peer : {&m_anna, &m_clear}) {
        Packet notice;
        QVERIFY(take(*peer, 804, &notice));
        QCOMPARE(notice.parameterAt(2), mine);
        QVERIFY(fetchBody(*peer, notice).contains(QStringLiteral("Good morning, team")));
    }

    // Both others answer; the window shows them in order, and each member
    // hears the other.
    const QString fromAnna = memberSends(m_anna, QStringLiteral("Morning! The build is green."));
    QVERIFY(!fromAnna.isEmpty());
    QTRY_COMPARE(m_page->messages().last().msgId, fromAnna);
    Packet notice;
    QVERIFY(take(m_clear, 804, &notice));
    QCOMPARE(notice.parameterAt(2), fromAnna);
    const QString fromClear = memberSends(m_clear, QStringLiteral("早上好，我来看评审。"));
    QVERIFY(!fromClear.isEmpty());
    QTRY_COMPARE(m_page->messages().last().msgId, fromClear);
    QVERIFY(take(m_anna, 804, &notice));
    QCOMPARE(notice.parameterAt(2), fromClear);
    QTRY_VERIFY(m_server.groups().message(fromAnna)->readBy.contains(Me));
    const QString shown = m_page->view()->toPlainText();
    QVERIFY(shown.indexOf(QStringLiteral("Good morning")) < shown.indexOf(QStringLiteral("build is green")));
    QVERIFY(shown.indexOf(QStringLiteral("build is green")) < shown.indexOf(QStringLiteral("评审")));
}

void TestGroupChatX11::pageWithMemberPanel()
{
    QTest::mouseClick(m_page->membersButton(), Qt::LeftButton);
    QTRY_VERIFY(m_page->memberOverlay()->isVisible());
    QTest::qWait(300);
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/groupchat.png");
    QVERIFY(app()->mainDialog()->grab().save(file));
    qInfo("group page screenshot: %s", qPrintable(QDir(file).absolutePath()));
    // A press left of the member column closes the panel.
    QTest::mouseClick(m_page->memberOverlay(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QVERIFY(m_page->memberOverlay()->isHidden());
}

VEL_APP_TEST_MAIN(TestGroupChatX11)
#include "tst_groupchat_xvfb.moc"
