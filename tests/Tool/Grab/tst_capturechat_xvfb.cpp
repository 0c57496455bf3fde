// A screenshot taken from a chat page, annotated and sent, arrives at the
// peer as a picture: "demo" in this process drives the capture panels with
// xdotool, "demo2" is a child process of this test.
#include "Chat/chatmanager.h"
#include "Chat/personchatdialog.h"
#include "Tool/Grab/grabscreendialog.h"
#include "Tool/Grab/snipmanager.h"
#include "support/chatpeer.h"
#include "testserver.h"
#include "support/xdotool.h"

#include <QAction>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString Me = QStringLiteral("U00001");
const QString Anna = QStringLiteral("U00002"); // demo2

bool dragWithMouse(const QPoint &from, const QPoint &to)
{
    return xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())})
           && xdotool({"mousedown", "1"})
           && xdotool({"mousemove", QString::number((from.x() + to.x()) / 2), QString::number((from.y() + to.y()) / 2)})
           && xdotool({"mousemove", QString::number(to.x()), QString::number(to.y())}) && xdotool({"mouseup", "1"});
}

GrabScreenDialog *capturePanel()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *panel = qobject_cast<GrabScreenDialog *>(widget);
        if (panel && panel->isVisible())
            return panel;
    }
    return nullptr;
}

int picturesInInput(PersonChatDialog *page)
{
    int count = 0;
    for (QTextBlock block = page->composer()->input()->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            count += it.fragment().charFormat().isImageFormat() ? 1 : 0;
    }
    return count;
}

} // namespace

class TestCaptureChatX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void screenshotReachesPeer();

private:
    TestServer m_server;
    QTemporaryDir m_peerHome;
    ChatPeer::Process m_peer;
};

void TestCaptureChatX11::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (runs under xvfb-run)");
    QBaseMessageBox::setAnswerHandler([](QBaseMessageBox *) { return int(QDialog::Accepted); });
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    QVERIFY(logInToConversations(m_server));
    QVERIFY(m_peer.start(m_peerHome.path(), m_server.messagingPort(), QStringLiteral("demo2"),
                         QStringLiteral("demo123"), QStringLiteral("xcb")));
}

void TestCaptureChatX11::cleanupTestCase()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        QVERIFY(m_peer.quit());
    QBaseMessageBox::setAnswerHandler({});
}

void TestCaptureChatX11::screenshotReachesPeer()
{
    PersonChatDialog *page = ChatPeer::openPage(Anna);
    QVERIFY(page);
    QWidget *window = page->window();
    window->setGeometry(60, 60, 700, 600);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(m_peer.ask(QStringLiteral("open ") + Me));
    QVERIFY(!ChatPeer::sendText(page, QStringLiteral("Here is what I see on my screen:")).isEmpty());

    page->onGrabScreenPressed();
    QTRY_VERIFY(capturePanel());
    GrabScreenDialog *panel = capturePanel();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QVERIFY(dragWithMouse(QPoint(40, 40), QPoint(440, 340)));
    QTRY_COMPARE(panel->selectRect(), QRect(QPoint(40, 40), QPoint(439, 339)));
    panel->rectangleAction()->trigger();
    QVERIFY(dragWithMouse(QPoint(120, 100), QPoint(300, 220)));
    QTRY_COMPARE(panel->shapes().size(), 1);
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(panel->grab().save(folder + QStringLiteral("/capturechat_panel.png")));
    QVERIFY(xdotool({"mousemove", "200", "300"}));
    QVERIFY(xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
    QTRY_VERIFY(!SnipManager::isRunning());

    // The annotated picture waits in the composer and goes out as a picture.
    QTRY_COMPARE(picturesInInput(page), 1);
    const int before = page->messages().size();
    page->onSendMessageButtonClicked();
    QString sent;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (int i = before; i < page->messages().size() && sent.isEmpty(); ++i) {
                if (page->messages().at(i).flags & 2)
                    sent = page->messages().at(i).msgId;
            }
            return !sent.isEmpty() && !page->isSendingPictures();
        }(),
        30000);

    QStringList dump;
    const QString arrived = QStringLiteral("frame %1 %2 ").arg(sent).arg(int(SidePeer));
    // The bubble comes first, its picture once fetched.
    QTRY_VERIFY_WITH_TIMEOUT((dump.clear(), m_peer.ask(QStringLiteral("dump ") + Me, &dump))
                                 && !dump.filter(arrived).isEmpty()
                                 && !dump.filter(arrived).first().endsWith(QLatin1String(" 0")),
                             30000);
    // One picture in the peer's bubble.
    QVERIFY2(dump.filter(arrived).first().endsWith(QLatin1String(" 1")), qPrintable(dump.join('\n')));
    page->view()->scrollToBottom();
    QTest::qWait(100); // a screenshot: the X server shows the scrolled window in its own time
    QVERIFY(window->grab().save(folder + QStringLiteral("/capturechat.png")));
}

VEL_CHAT_PEER_MAIN(TestCaptureChatX11, useX11WhenDisplayed())
#include "tst_capturechat_xvfb.moc"
