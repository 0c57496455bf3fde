// Screen capture on a real X server: window frames for snapping, the capture
// panels, and a capture driven with xdotool the way a user's mouse and
// keyboard would.

#include "Platform/x11capture.h"
#include "Tool/Grab/grabscreendialog.h"
#include "Tool/Grab/snipmanager.h"
#include "support/xdotool.h"

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QToolBar>
#include <QTest>
#include <QTimer>
#include <QX11Info>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

namespace {

// Lets the server deliver what xdotool sent: another client's requests reach
// this one in the server's own time, and nothing marks their arrival.
void settle(int msecs = 150)
{
    // XSync returns once the server has handled this client's own requests. The False keeps queued
    // events for Qt instead of throwing them away, and the wait then runs the event loop so that
    // they are handled.
    XSync(QX11Info::display(), False);
    QTest::qWait(msecs);
}

// A plain window of one colour, placed by xdotool as another program's would be.
std::unique_ptr<QWidget> window(const QColor &color, const QRect &frame)
{
    // The window is shown small first, because xdotool can only move and size one the server
    // already has. Any failing step gives a null pointer and destroys the widget, so callers check
    // the result before using it.
    auto widget = std::make_unique<QWidget>();
    widget->setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->resize(50, 50);
    widget->show();
    if (!QTest::qWaitForWindowExposed(widget.get()))
        return nullptr;
    const QString id = QString::number(widget->winId());
    if (!xdotool({"windowmove", id, QString::number(frame.x()), QString::number(frame.y())})
        || !xdotool({"windowsize", id, QString::number(frame.width()), QString::number(frame.height())}))
        return nullptr;
    settle();
    return widget;
}

// Moves the pointer onto the middle of the widget and clicks there; X
// counts device pixels.
bool clickOn(QWidget *widget)
{
    // Qt gives logical coordinates. At a ratio of 2 a centre at (100, 50) becomes (200, 100) for
    // xdotool.
    const QPoint at = widget->mapToGlobal(widget->rect().center()) * widget->devicePixelRatioF();
    return xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())}) && xdotool({"click", "1"});
}

// The top-level X window under the pointer, whatever holds the pointer.
WId windowUnderPointer()
{
    Display *dpy = QX11Info::display();
    Window root = None;
    Window child = None;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    // The child reported is the root's direct child at the pointer's place, found by geometry and
    // stacking, so a pointer grab does not change it. Over the bare root it is None, and the
    // result is 0.
    XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rootX, &rootY, &x, &y, &mask);
    return WId(child);
}

QImage screenNow()
{
    // Both sides of a comparison go through RGB32, since QImage equality also looks at the format.
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// The test windows are made once in initTestCase and shared by the tests that follow, which QtTest
// runs in the order declared. A test that hides a window or changes a property on the server
// therefore has to put it back.
class TestX11Capture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowFrames();
    void windowManagerFrames();
    void notAvailableUnderWayland();
    void hoverClickAndEscape();
    void dragAndDoubleClick();
    void toolBarClicksAndWindowsAbove();
    void oneCaptureAtATime();
    void waitingCallerGetsThePicture();

private:
    std::unique_ptr<QWidget> m_big;
    std::unique_ptr<QWidget> m_small;
    std::unique_ptr<QWidget> m_twin;
    // Both frames are in the X server's pixels. The small one lies wholly inside the big one: 250
    // to 449 across within 100 to 599, and 200 to 349 down within 100 to 499.
    const QRect m_bigFrame{100, 100, 500, 400};
    const QRect m_smallFrame{250, 200, 200, 150};
};

void TestX11Capture::initTestCase()
{
    // A skip here skips the whole class, so the tests below can use the X display without asking
    // again.
    if (!X11Capture::isAvailable())
        QSKIP("needs an X server");
    // The order of creation is the stacking order: big at the bottom, then small, then its twin on
    // top.
    m_big = window(QColor(40, 90, 200), m_bigFrame);
    m_small = window(QColor(240, 150, 30), m_smallFrame);
    // Exactly on top of the small one: the same frame twice.
    m_twin = window(QColor(30, 200, 120), m_smallFrame);
    QVERIFY(m_big && m_small && m_twin);
}

void TestX11Capture::windowFrames()
{
    const QList<QRect> frames = X11Capture::windowFrames();
    // Two windows have this frame, yet it is listed once: duplicates are dropped.
    QCOMPARE(frames.count(m_smallFrame), 1);
    QVERIFY(frames.contains(m_bigFrame));
    // Front to back.
    QVERIFY(frames.indexOf(m_smallFrame) < frames.indexOf(m_bigFrame));
    // A window whose id is passed in is left out, and its frame goes with it.
    QVERIFY(!X11Capture::windowFrames({m_big->winId()}).contains(m_bigFrame));
    // With the twin hidden the count is still 1, now supplied by the small window itself.
    m_twin->hide();
    settle();
    QCOMPARE(X11Capture::windowFrames().count(m_smallFrame), 1);
    m_twin->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_twin.get()));
}

// What a window manager publishes: its stacking list and the decoration
// around each client window.
void TestX11Capture::windowManagerFrames()
{
    Display *dpy = QX11Info::display();
    const Window root = DefaultRootWindow(dpy);
    const Atom stacking = XInternAtom(dpy, "_NET_CLIENT_LIST_STACKING", False);
    const Atom extents = XInternAtom(dpy, "_NET_FRAME_EXTENTS", False);
    // Bottom to top.
    const unsigned long clients[] = {m_small->winId(), m_big->winId()};
    // Xlib takes properties of format 32 as an array of long, whatever the size of a long, which
    // is why the arrays here are unsigned long.
    XChangeProperty(dpy, root, stacking, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(clients), 2);
    // Left, right, top, bottom.
    const unsigned long decoration[] = {2, 3, 20, 4};
    XChangeProperty(dpy, m_small->winId(), extents, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(decoration), 4);
    settle(50);
    const QList<QRect> frames = X11Capture::windowFrames();
    // The properties go before the check: a failed QCOMPARE returns at once and would leave them
    // to the later tests.
    XDeleteProperty(dpy, root, stacking);
    XDeleteProperty(dpy, m_small->winId(), extents);
    settle(50);
    // The published list wins over the real stacking: big is first although small lies above it,
    // and the unlisted twin adds no frame. The decoration turns 250,200 200x150 into 248,180
    // 205x174, as 200+2+3 is 205 and 150+20+4 is 174.
    QCOMPARE(frames, (QList<QRect>{m_bigFrame, m_smallFrame.adjusted(-2, -20, 3, 4)}));
}

void TestX11Capture::notAvailableUnderWayland()
{
    QVERIFY(X11Capture::isAvailable());
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    // The answer is kept and the variable removed before the check, so a failure cannot make the
    // later tests see a Wayland session.
    const bool available = X11Capture::isAvailable();
    qunsetenv("WAYLAND_DISPLAY");
    QVERIFY(!available);
}

void TestX11Capture::hoverClickAndEscape()
{
    SnipManager manager;
    QSignalSpy finished(&manager, &SnipManager::finished);
    // The pointer starts outside all the test windows, so the hover further down comes from the
    // move made there.
    QVERIFY(xdotool({"mousemove", "10", "10"}));
    settle();
    QVERIFY(manager.start());
    QCOMPARE(manager.dialogs().size(), 1);
    GrabScreenDialog *panel = manager.dialogs().first();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QCOMPARE(panel->geometry(), QGuiApplication::primaryScreen()->geometry());
    QVERIFY(panel->windowFlags() & Qt::X11BypassWindowManagerHint);
    QVERIFY(panel->windowFlags() & Qt::WindowStaysOnTopHint);

    // Hovering outlines the smaller window; a click selects its frame.
    QVERIFY(xdotool({"mousemove", "300", "250"}));
    QTRY_VERIFY(panel->hoverIndex() >= 0);
    QVERIFY(xdotool({"click", "1"}));
    // The selection is the frame grown by one pixel on each side: 249,199 with a size of 202x152.
    QTRY_COMPARE(panel->selectRect(), m_smallFrame.adjusted(-1, -1, 1, 1));
    QVERIFY(panel->toolBar()->isVisible());

    QVERIFY(xdotool({"key", "Escape"}));
    QTRY_COMPARE(finished.count(), 1);
    // A cancelled capture still reports that it finished, with a null image in place of a picture.
    QVERIFY(finished.first().first().value<QImage>().isNull());
    QTRY_VERIFY(manager.dialogs().isEmpty());
    QVERIFY(!SnipManager::isRunning());
}

void TestX11Capture::dragAndDoubleClick()
{
    // Taken before the capture starts, while no panel covers the screen.
    const QImage before = screenNow();
    QImage picture;
    bool done = false;
    // This form returns at once and hands the picture to the callback later, so the result is
    // collected through the two locals.
    SnipManager::capture(this, [&](const QImage &captured) {
        picture = captured;
        done = true;
    });
    QVERIFY(SnipManager::isRunning());
    // No panel is at hand here to wait for, so the pause is longer to let it come up.
    settle(300);
    QVERIFY(xdotool({"mousemove", "150", "120"}));
    QVERIFY(xdotool({"mousedown", "1"}));
    QVERIFY(xdotool({"mousemove", "250", "200"}));
    QVERIFY(xdotool({"mousemove", "350", "300"}));
    QVERIFY(xdotool({"mouseup", "1"}));
    settle();
    // The double click has to land inside the selection, which runs from 150 to 349 across and 120
    // to 299 down.
    QVERIFY(xdotool({"mousemove", "200", "200"}));
    QVERIFY(xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
    QTRY_VERIFY(done);
    QVERIFY(!picture.isNull());
    // The pixel where the button was released is not part of the selection: 350-150 is 200 and
    // 300-120 is 180.
    QCOMPARE(picture.size(), QSize(200, 180));
    // Equal pixels also show that nothing the panel draws gets into the picture.
    QCOMPARE(picture.convertToFormat(QImage::Format_RGB32), before.copy(150, 120, 200, 180));
}

// The capture keeps the pointer while it is up, even over a window that comes
// up above its panel, and its own tool bar still takes clicks.
void TestX11Capture::toolBarClicksAndWindowsAbove()
{
    SnipManager manager;
    QSignalSpy finished(&manager, &SnipManager::finished);
    QVERIFY(manager.start());
    GrabScreenDialog *panel = manager.dialogs().value(0);
    QVERIFY(panel);
    QVERIFY(QTest::qWaitForWindowExposed(panel));

    QPushButton notice(QStringLiteral("Meeting in 5 minutes"));
    notice.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
                          | Qt::WindowStaysOnTopHint);
    // The notice covers 700 to 899 across and 100 to 249 down, so the whole drag below stays over
    // it.
    notice.setGeometry(700, 100, 200, 150);
    notice.show();
    notice.raise();
    QVERIFY(QTest::qWaitForWindowExposed(&notice));
    QSignalSpy pressed(&notice, &QPushButton::pressed);
    QVERIFY(xdotool({"mousemove", "720", "120"}));
    settle();
    // Shows that the notice really is above the panel at this point; otherwise the drag would
    // prove nothing.
    QCOMPARE(windowUnderPointer(), notice.winId());
    QVERIFY(xdotool({"mousedown", "1"}));
    QVERIFY(xdotool({"mousemove", "800", "180"}));
    QVERIFY(xdotool({"mousemove", "850", "230"}));
    QVERIFY(xdotool({"mouseup", "1"}));
    // QRect's corners are inclusive, so a release at (850, 230) gives 849 and 229 as the last
    // pixels.
    QTRY_COMPARE(panel->selectRect(), QRect(QPoint(720, 120), QPoint(849, 229)));
    // The notice lay under the pointer but got no press: the panel had them all.
    QCOMPARE(pressed.count(), 0);

    QWidget *rectangle = panel->toolBar()->widgetForAction(panel->rectangleAction());
    QTRY_VERIFY(rectangle->isVisible());
    QVERIFY(clickOn(rectangle));
    QTRY_VERIFY(panel->rectangleAction()->isChecked());
    QVERIFY(panel->isEditMode());
    // A click on the tool bar picks the tool and does not begin a new selection.
    QCOMPARE(panel->selectRect(), QRect(QPoint(720, 120), QPoint(849, 229)));

    QVERIFY(clickOn(panel->toolBar()->widgetForAction(panel->cancelAction())));
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(finished.first().first().value<QImage>().isNull());
    QVERIFY(!SnipManager::isRunning());
}

void TestX11Capture::oneCaptureAtATime()
{
    SnipManager first;
    QVERIFY(first.start());
    SnipManager second;
    QSignalSpy refused(&second, &SnipManager::finished);
    QVERIFY(!second.start());
    // A refused manager must not wait for a picture that will never come; it returns a null one.
    QVERIFY(second.getPixmap(nullptr).isNull());
    QVERIFY(second.dialogs().isEmpty());
    QCOMPARE(first.dialogs().size(), 1);
    // wait() counts only signals sent while it runs, so a refusal is also told from the event
    // loop, after start() has returned.
    QVERIFY(refused.wait(1000));
    QVERIFY(refused.first().first().value<QImage>().isNull());
    first.reject();
    QTRY_VERIFY(!SnipManager::isRunning());

    // An open modal dialog refuses a capture too, even with no other capture running.
    QDialog modal;
    modal.setModal(true);
    modal.show();
    QVERIFY(QTest::qWaitForWindowExposed(&modal));
    SnipManager overModal;
    QVERIFY(!overModal.start());
    QVERIFY(overModal.dialogs().isEmpty());
}

// Callers that wait for the picture in a local loop get the same result.
void TestX11Capture::waitingCallerGetsThePicture()
{
    SnipManager manager;
    // Fails rather than waits for ever when the click goes astray.
    QTimer::singleShot(10000, &manager, &SnipManager::reject);
    // Set up before getPixmap(), which does not return until the capture ends; the timer fires
    // inside its local loop.
    QTimer::singleShot(200, &manager, [&manager] {
        GrabScreenDialog *panel = manager.dialogs().value(0);
        if (!panel)
            return;
        // Inclusive corners again: 300 to 349 is 50 wide and 250 to 289 is 40 high, in logical
        // pixels.
        panel->setSelectRect(QRect(QPoint(300, 250), QPoint(349, 289)));
        clickOn(panel->toolBar()->widgetForAction(panel->acceptAction()));
    });
    const QImage picture = manager.getPixmap(nullptr);
    // A dense screen (QT_SCALE_FACTOR=2) gives all its pixels.
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    // At a ratio of 2 the picture is 100x80 and carries the ratio with it.
    QCOMPARE(picture.size(), QSize(50, 40) * ratio);
    QCOMPARE(picture.devicePixelRatio(), ratio);
    QVERIFY(!SnipManager::isRunning());

    // The same manager serves a second capture, this time ended by Escape.
    QTimer::singleShot(200, [] { xdotool({"key", "Escape"}); });
    QVERIFY(manager.getPixmap(nullptr).isNull());
    QVERIFY(!SnipManager::isRunning());
}

int main(int argc, char *argv[])
{
    // The platform plugin is chosen when QApplication is constructed, so this has to come first.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestX11Capture test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_x11capture_xvfb.moc"
