#include "x11capture.h"

#include "x11errortrap.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVector>
#include <QWindow>
#include <QX11Info>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

Display *display()
{
    return X11Capture::isAvailable() ? QX11Info::display() : nullptr;
}

// The 32-bit items of a root or window property; empty when it is unset.
QVector<unsigned long> cardinals(Display *dpy, Window window, const char *name, Atom type)
{
    QVector<unsigned long> values;
    const Atom property = XInternAtom(dpy, name, True);
    if (property == None)
        return values;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    // A window list of a few thousand entries is plenty; more is not a desktop.
    const long maxItems = 4096;
    if (XGetWindowProperty(dpy, window, property, 0, maxItems, False, type, &actualType, &format, &count,
                           &remaining, &data) == Success
        && data && actualType == type && format == 32) {
        const auto *items = reinterpret_cast<const unsigned long *>(data);
        values = QVector<unsigned long>(items, items + count);
    }
    if (data)
        XFree(data);
    return values;
}

// X reports device pixels; Qt places each screen at its native origin and
// divides the distances inside it by the screen's ratio.
QRect toDesktopUnits(const QRect &native)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        const qreal ratio = screen->devicePixelRatio();
        const QRect g = screen->geometry();
        const QRect nativeScreen(g.topLeft(), g.size() * ratio);
        if (!nativeScreen.contains(native.center()))
            continue;
        if (qFuzzyCompare(ratio, 1.0))
            return native;
        const QPoint topLeft = g.topLeft() + (native.topLeft() - g.topLeft()) / ratio;
        return QRect(topLeft, native.size() / ratio);
    }
    return native;
}

void append(QList<QRect> &frames, const QRect &frame)
{
    if (!frame.isEmpty() && !frames.contains(frame))
        frames.append(frame);
}

} // namespace

bool X11Capture::isAvailable()
{
    if (!QX11Info::isPlatformX11())
        return false;
    return qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
           && qgetenv("XDG_SESSION_TYPE").toLower() != QByteArrayLiteral("wayland");
}

QList<QRect> X11Capture::windowFrames(const QList<WId> &excluded)
{
    QList<QRect> frames;
    Display *dpy = display();
    if (!dpy)
        return frames;
    // Windows may go away while they are read.
    X11ErrorTrap trap(dpy);
    const Window root = DefaultRootWindow(dpy);

    // The window manager's list is bottom to top and holds client windows,
    // whose frames add the decoration extents.
    const QVector<unsigned long> stacking = cardinals(dpy, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    if (!stacking.isEmpty()) {
        for (auto it = stacking.crbegin(); it != stacking.crend(); ++it) {
            const Window window = *it;
            XWindowAttributes attributes;
            if (excluded.contains(WId(window)) || !XGetWindowAttributes(dpy, window, &attributes)
                || attributes.map_state != IsViewable)
                continue;
            int x = 0;
            int y = 0;
            Window child = None;
            if (!XTranslateCoordinates(dpy, window, root, 0, 0, &x, &y, &child))
                continue;
            QVector<unsigned long> extents = cardinals(dpy, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
            if (extents.size() < 4)
                extents = {0, 0, 0, 0};
            const int left = int(extents.at(0));
            const int right = int(extents.at(1));
            const int top = int(extents.at(2));
            const int bottom = int(extents.at(3));
            append(frames, toDesktopUnits(QRect(x - left, y - top, attributes.width + left + right,
                                                attributes.height + top + bottom)));
        }
        return frames;
    }

    // Without a window manager's list: the root's children, bottom to top.
    Window rootReturn = None;
    Window parent = None;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, root, &rootReturn, &parent, &children, &count))
        return frames;
    for (int i = int(count) - 1; i >= 0; --i) {
        XWindowAttributes attributes;
        if (excluded.contains(WId(children[i])) || !XGetWindowAttributes(dpy, children[i], &attributes)
            || attributes.map_state != IsViewable || attributes.c_class != InputOutput)
            continue;
        const int border = attributes.border_width;
        append(frames, toDesktopUnits(QRect(attributes.x, attributes.y, attributes.width + 2 * border,
                                            attributes.height + 2 * border)));
    }
    if (children)
        XFree(children);
    return frames;
}

QPixmap X11Capture::screenPicture(QScreen *screen)
{
    if (!display() || !screen)
        return QPixmap();
    QPixmap picture = screen->grabWindow(0);
    if (picture.isNull())
        return picture;
    const int units = screen->geometry().width();
    if (units > 0 && picture.width() > units)
        picture.setDevicePixelRatio(qreal(picture.width()) / units);
    return picture;
}

void X11Capture::showPanel(QWidget *panel, QScreen *screen)
{
    panel->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                          | Qt::X11BypassWindowManagerHint);
    panel->setAttribute(Qt::WA_DeleteOnClose, false);
    panel->createWinId();
    if (QWindow *window = panel->windowHandle())
        window->setScreen(screen);
    panel->setGeometry(screen->geometry());
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void X11Capture::grabInput(QWidget *panel, bool withMouse)
{
    panel->setFocus(Qt::OtherFocusReason);
    panel->grabKeyboard();
    // The pointer is grabbed for the panel's window, not for the panel
    // widget: a widget's grab would hand it every click, none to the tool
    // bars inside it.
    if (withMouse) {
        if (QWindow *window = panel->windowHandle())
            window->setMouseGrabEnabled(true);
    }
}

void X11Capture::releaseInput(QWidget *panel, bool withMouse)
{
    panel->releaseKeyboard();
    if (!withMouse)
        return;
    if (QWindow *window = panel->windowHandle())
        window->setMouseGrabEnabled(false);
}
