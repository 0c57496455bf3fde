// A screenshot taken from a chat page, annotated and sent, arrives at the
// peer as a picture: "demo" in this process drives the chat page and the
// capture panels with xdotool, "demo2" is a child process of this test.
#include "Chat/Engine/chatmanager.h"
#include "Chat/personchatdialog.h"
#include "Tool/Grab/grabscreendialog.h"
#include "Tool/Grab/snipmanager.h"
#include "support/chatpeer.h"
#include "testserver.h"
#include "support/testtime.h"
#include "support/xdotool.h"

#include <QAction>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QX11Info>
#include <QtTest>

#include <X11/Xlib.h>

namespace {

// The account that is logged in here. The peer's "open" and "dump" commands take it as the name of
// the conversation on their side.
const QString Me = QStringLiteral("U00001");
const QString Anna = QStringLiteral("U00002"); // demo2

// Steps are chained with &&, so a failing xdotool call stops the rest. The stop halfway gives the
// panel a move before the final one. The release point stays out of the region: 100, 100 to 400,
// 300 selects up to 399, 299.
bool dragWithMouse(const QPoint &from, const QPoint &to)
{
    return xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())})
           && xdotool({"mousedown", "1"})
           && xdotool({"mousemove", QString::number((from.x() + to.x()) / 2), QString::number((from.y() + to.y()) / 2)})
           && xdotool({"mousemove", QString::number(to.x()), QString::number(to.y())}) && xdotool({"mouseup", "1"});
}

// Moves the pointer onto the middle of the widget and clicks there.
bool clickOn(QWidget *widget)
{
    // Covers the null results of grabButton() and toolButton(). A hidden widget is refused too,
    // since the click would land on whatever is shown at that place.
    if (!widget || !widget->isVisible())
        return false;
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    return xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())}) && xdotool({"click", "1"});
}

// Null when the action has no widget in the bar. clickOn() turns that into a failure, but a direct
// call such as isVisible() on the result needs the button to exist.
QWidget *toolButton(GrabScreenDialog *panel, QAction *action)
{
    return panel->toolBar()->widgetForAction(action);
}

// Looks the button up by its tool tip, translated in the same context as the page, so that the
// match does not depend on the language.
QToolButton *grabButton(PersonChatDialog *page)
{
    for (QToolButton *button : page->findChildren<QToolButton *>()) {
        if (button->toolTip() == PersonChatDialog::tr("Grab screen"))
            return button;
    }
    return nullptr;
}

// Above the peer's windows, which share this X server, before xdotool (another
// client of the server) clicks there.
void bringToFront(QWidget *window)
{
    window->raise();
    // raise() may still sit in this client's buffer; XSync sends it and waits until the server has
    // handled it. Without that, xdotool's click, coming over a connection of its own, could get
    // there first. False keeps received events queued for Qt.
    XSync(QX11Info::display(), False);
}

// Bounds instead of an exact colour leave room for slightly altered shades; white still fails on
// green and blue.
bool isRed(const QColor &color)
{
    return color.red() > 180 && color.green() < 90 && color.blue() < 90;
}

// The panel is made by the code behind the button, so the test has no pointer to it and searches
// the top-level widgets. Hidden panels are passed over.
GrabScreenDialog *capturePanel()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *panel = qobject_cast<GrabScreenDialog *>(widget);
        if (panel && panel->isVisible())
            return panel;
    }
    return nullptr;
}

// A picture in a text document is a character with an image format, so the fragments of each block
// are tested for that format.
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

// Both tests share the server, the login and the peer process set up in initTestCase(). QtTest
// runs the slots in the order declared: crossCancels() checks that it leaves no picture in the
// composer, and screenshotReachesPeer() then expects exactly one.
class TestCaptureChatX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void crossCancels();
    void screenshotReachesPeer();

private:
    PersonChatDialog *shownPage();
    GrabScreenDialog *startCapture(PersonChatDialog *page);

    // Destroyed in reverse order: the peer process first, then its home folder, then the server it
    // talks to.
    TestServer m_server;
    QTemporaryDir m_peerHome;
    ChatPeer::Process m_peer;
};

void TestCaptureChatX11::initTestCase()
{
    // A skip here skips the test functions as well, but cleanupTestCase() still runs.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (runs under xvfb-run)");
    // No user is there to answer a message box, so each one is accepted by the handler.
    QBaseMessageBox::setAnswerHandler([](QBaseMessageBox *) { return int(QDialog::Accepted); });
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    QVERIFY(logInToConversations(m_server));
    // Started last, because it needs the port of the running server.
    QVERIFY(m_peer.start(m_peerHome.path(), m_server.messagingPort(), QStringLiteral("demo2"),
                         QStringLiteral("demo123"), QStringLiteral("xcb")));
}

void TestCaptureChatX11::cleanupTestCase()
{
    // After the skip in initTestCase() no peer was started, so there is none to quit.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        QVERIFY(m_peer.quit());
    QBaseMessageBox::setAnswerHandler({});
}

PersonChatDialog *TestCaptureChatX11::shownPage()
{
    PersonChatDialog *page = ChatPeer::openPage(Anna);
    if (!page)
        return nullptr;
    QWidget *window = page->window();
    // A fixed place, since the drags use fixed screen coordinates: the region 40, 40 to 439, 339
    // takes in the window's upper left part.
    window->setGeometry(60, 60, 700, 600);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return nullptr;
    bringToFront(window);
    return page;
}

// Presses the page's "Grab screen" button; the panel once it is up.
GrabScreenDialog *TestCaptureChatX11::startCapture(PersonChatDialog *page)
{
    // The click comes back to this same process through the X server, so the wait has to keep the
    // event loop running for the panel to open at all.
    if (!clickOn(grabButton(page)) || !QTest::qWaitFor([] { return capturePanel() != nullptr; }, 5000))
        return nullptr;
    GrabScreenDialog *panel = capturePanel();
    // A panel can count as visible before the server shows it; a drag made too early would hit the
    // window below.
    return QTest::qWaitForWindowExposed(panel) ? panel : nullptr;
}

void TestCaptureChatX11::crossCancels()
{
    PersonChatDialog *page = shownPage();
    QVERIFY(page);
    GrabScreenDialog *panel = startCapture(page);
    QVERIFY(panel);
    QVERIFY(dragWithMouse(QPoint(100, 100), QPoint(400, 300)));
    // Retried, because xdotool may return before the panel has handled its events. The same holds
    // for the other QTRY checks that follow a click or drag.
    QTRY_COMPARE(panel->selectRect(), QRect(QPoint(100, 100), QPoint(399, 299)));
    QTRY_VERIFY(toolButton(panel, panel->cancelAction())->isVisible());
    QVERIFY(clickOn(toolButton(panel, panel->cancelAction())));
    // Once the capture is over, the panel must be gone and nothing inserted, so the next two
    // checks need no retry.
    QTRY_VERIFY(!SnipManager::isRunning());
    QVERIFY(!capturePanel());
    QCOMPARE(picturesInInput(page), 0);
}

void TestCaptureChatX11::screenshotReachesPeer()
{
    PersonChatDialog *page = shownPage();
    QVERIFY(page);
    QWidget *window = page->window();
    QVERIFY(m_peer.ask(QStringLiteral("open ") + Me));
    QVERIFY(!ChatPeer::sendText(page, QStringLiteral("Here is what I see on my screen:")).isEmpty());
    // The peer has just opened its own page on the shared screen, which may cover this window and
    // its button.
    bringToFront(window);

    GrabScreenDialog *panel = startCapture(page);
    QVERIFY(panel);
    QVERIFY(dragWithMouse(QPoint(40, 40), QPoint(440, 340)));
    const QRect region(QPoint(40, 40), QPoint(439, 339));
    QTRY_COMPARE(panel->selectRect(), region);
    QTRY_VERIFY(toolButton(panel, panel->rectangleAction())->isVisible());

    // Each tool chosen by its button; the region stays and a drag draws.
    QVERIFY(clickOn(toolButton(panel, panel->rectangleAction())));
    QTRY_VERIFY(panel->rectangleAction()->isChecked());
    QVERIFY(panel->painterToolBar()->isVisible());
    // The click on the bar must not be taken as the start of a new region.
    QCOMPARE(panel->selectRect(), region);
    // The pen-and-colour bar takes clicks too: the thickest pen.
    QVERIFY(clickOn(panel->lineWidthButtons().at(2)));
    QTRY_COMPARE(panel->currentShape().penWidth, 5);
    QVERIFY(dragWithMouse(QPoint(120, 100), QPoint(300, 220)));
    QTRY_COMPARE(panel->shapes().size(), 1);

    const QList<QPair<QAction *, Shape::Type>> tools{{panel->arrowAction(), Shape::Arrow},
                                                     {panel->circleAction(), Shape::Circle}};
    // Matched to tools by index. The points lie inside the region and away from the spots whose
    // colour is checked in the received picture.
    QList<QPair<QPoint, QPoint>> drags{{QPoint(400, 320), QPoint(320, 260)}, {QPoint(60, 250), QPoint(200, 320)}};
    for (int i = 0; i < tools.size(); ++i) {
        QVERIFY(clickOn(toolButton(panel, tools.at(i).first)));
        QTRY_VERIFY(tools.at(i).first->isChecked());
        QVERIFY(!panel->rectangleAction()->isChecked());
        QVERIFY(dragWithMouse(drags.at(i).first, drags.at(i).second));
        // The rectangle is already there, so the arrow makes two shapes and the ellipse three.
        QTRY_COMPARE(panel->shapes().size(), i + 2);
        QCOMPARE(int(panel->shapes().last().type), int(tools.at(i).second));
    }
    QCOMPARE(panel->selectRect(), region);

    // Undo takes the ellipse away, redo brings it back.
    QVERIFY(clickOn(toolButton(panel, panel->previousAction())));
    QTRY_COMPARE(panel->shapes().size(), 2);
    QVERIFY(clickOn(toolButton(panel, panel->nextAction())));
    QTRY_COMPARE(panel->shapes().size(), 3);
    QCOMPARE(int(panel->shapes().last().type), int(Shape::Circle));
    QCOMPARE(panel->selectRect(), region);

    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QVERIFY(QDir().mkpath(folder));
    // Saved before accepting, as that ends the capture; the panel is not used after it.
    QVERIFY(panel->grab().save(folder + QStringLiteral("/capturechat_panel.png")));
    QVERIFY(clickOn(toolButton(panel, panel->acceptAction())));
    QTRY_VERIFY(!SnipManager::isRunning());

    // The annotated picture waits in the composer and goes out as a picture.
    QTRY_COMPARE(picturesInInput(page), 1);
    // Leaves the text sent earlier out of the search for the picture message.
    const int before = page->messages().size();
    QVERIFY(clickOn(page->sendButton()));
    QString sent;
    // The lambda runs again at each poll. An id once found stays in "sent", so later polls only
    // wait for the sending of pictures to end.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (int i = before; i < page->messages().size() && sent.isEmpty(); ++i) {
                if (page->messages().at(i).flags & 2)
                    sent = page->messages().at(i).msgId;
            }
            return !sent.isEmpty() && !page->isSendingPictures();
        }(),
        scaledMsecs(30000));

    QStringList dump;
    // The sender's message stands on the peer's side in the dump of the other process. Dump lines
    // are matched by these beginnings: the last field of "frame" is the number of pictures, the
    // rest of "copy" is a file path.
    const QString arrived = QStringLiteral("frame %1 %2 ").arg(sent).arg(int(SidePeer));
    const QString copy = QStringLiteral("copy %1 ").arg(sent);
    // The bubble comes first, its picture once fetched.
    QTRY_VERIFY_WITH_TIMEOUT((dump.clear(), m_peer.ask(QStringLiteral("dump ") + Me, &dump))
                                 && !dump.filter(arrived).isEmpty()
                                 && !dump.filter(arrived).first().endsWith(QLatin1String(" 0"))
                                 && !dump.filter(copy).value(0).mid(copy.size()).isEmpty(),
                             scaledMsecs(30000));
    // One picture in the peer's bubble.
    QVERIFY2(dump.filter(arrived).first().endsWith(QLatin1String(" 1")), qPrintable(dump.join('\n')));

    // The peer's picture is the region with the rectangle drawn in red: its
    // outline box 120, 100 to 298, 218 lies at 80, 60 to 258, 178 in it.
    const QImage received(dump.filter(copy).first().mid(copy.size()));
    QCOMPARE(received.size(), region.size());
    // Left, right, top and bottom line of the rectangle, each near its middle. Subtracting the
    // region's corner 40, 40 maps the drag's start 120, 100 to 80, 60.
    for (const QPoint &onEdge : {QPoint(80, 120), QPoint(258, 120), QPoint(170, 60), QPoint(170, 178)})
        QVERIFY2(isRed(received.pixelColor(onEdge)), qPrintable(received.pixelColor(onEdge).name()));
    // The rectangle is an outline, so its middle keeps the screen's own colour.
    QVERIFY(!isRed(received.pixelColor(QPoint(170, 120))));

    page->view()->scrollToBottom();
    QTest::qWait(100); // a screenshot: the X server shows the scrolled window in its own time
    QVERIFY(window->grab().save(folder + QStringLiteral("/capturechat.png")));
}

VEL_CHAT_PEER_MAIN(TestCaptureChatX11, useX11WhenDisplayed())
#include "tst_capturechat_xvfb.moc"
