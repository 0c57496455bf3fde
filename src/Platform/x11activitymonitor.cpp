#include "x11activitymonitor.h"

#include "x11errortrap.h"

#include <QAbstractEventDispatcher>
#include <QSet>
#include <QX11Info>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <xcb/xcb.h>

#include <cstring>

namespace {

// Monitors share one selection on the root window: the first start selects
// the raw events, the last stop deselects them.
int s_listeners = 0;

Display *display()
{
    return QX11Info::isPlatformX11() ? QX11Info::display() : nullptr;
}

// The XInput opcode, or -1 without XInput 2.
int xiOpcode()
{
    static int opcode = -2;
    if (opcode != -2)
        return opcode;
    opcode = -1;
    Display *dpy = display();
    int event = 0;
    int error = 0;
    int code = 0;
    if (!dpy || !XQueryExtension(dpy, "XInputExtension", &code, &event, &error))
        return opcode;
    // 2.2 is what the Qt connection announced; asking for another version on
    // the same client could be refused.
    int major = 2;
    int minor = 2;
    X11ErrorTrap trap(dpy);
    const Status status = XIQueryVersion(dpy, &major, &minor);
    if (!trap.hasError() && status == Success && major >= 2)
        opcode = code;
    return opcode;
}

// Sources of pointer motion that has no raw event: the server leaves raw
// events out for XTest's synthetic motion (remote-control tools, xdotool),
// which it may report with the master pointer as its source.
QSet<int> &syntheticPointers()
{
    static QSet<int> ids;
    return ids;
}

void findSyntheticPointers(Display *dpy)
{
    syntheticPointers().clear();
    int count = 0;
    XIDeviceInfo *devices = XIQueryDevice(dpy, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        if (devices[i].use == XIMasterPointer
            || (devices[i].use == XISlavePointer
                && QByteArray(devices[i].name).endsWith("XTEST pointer")))
            syntheticPointers().insert(devices[i].deviceid);
    }
    if (devices)
        XIFreeDeviceInfo(devices);
}

bool select(bool on)
{
    Display *dpy = display();
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) {
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawMotion);
        // Synthetic motion is seen only where it reaches the root window.
        XISetMask(bits, XI_Motion);
        findSyntheticPointers(dpy);
    }
    XIEventMask mask;
    // Master devices only: a slave's event is reported again by its master.
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof(bits);
    mask.mask = bits;
    X11ErrorTrap trap(dpy);
    XISelectEvents(dpy, DefaultRootWindow(dpy), &mask, 1);
    return !trap.hasError();
}

bool isModifierKeycode(quint32 keycode)
{
    Display *dpy = display();
    if (!dpy || keycode > 255)
        return false;
    const KeySym keysym = XkbKeycodeToKeysym(dpy, KeyCode(keycode), 0, 0);
    return IsModifierKey(keysym);
}

// The fixed part of an XInput 2 raw event as it travels on the wire.
struct RawEvent
{
    quint8 type;
    quint8 extension;
    quint16 sequence;
    quint32 length; // 4-byte units after the first 32 bytes
    quint16 evtype;
    quint16 deviceid;
    quint32 time;
    quint32 detail;
    quint16 sourceid;
    quint16 valuators_len; // 4-byte units of valuator mask
    quint32 flags;
    quint32 pad;
};
static_assert(sizeof(RawEvent) == 32, "raw event header is 32 bytes");

// A device event (XI_Motion) as XCB hands it over: XCB's 32-bit sequence sits
// after the first 32 bytes, moving the rest 4 bytes on.
struct DeviceEvent
{
    quint8 type;
    quint8 extension;
    quint16 sequence;
    quint32 length;
    quint16 evtype;
    quint16 deviceid;
    quint32 time;
    quint32 detail;
    quint32 root;
    quint32 event;
    quint32 child;
    quint32 fullSequence; // XCB's
    qint32 root_x;
    qint32 root_y;
    qint32 event_x;
    qint32 event_y;
    quint16 buttons_len;
    quint16 valuators_len;
    quint16 sourceid;
    quint16 pad;
    quint32 flags;
};

// XCB stores its 32-bit sequence after the first 32 bytes of every event, so
// the variable part of a generic event starts 4 bytes later than on the wire.
const int xcbVariablePart = 36;

} // namespace

X11ActivityMonitor::X11ActivityMonitor(QObject *parent)
    : QObject(parent)
{
}

X11ActivityMonitor::~X11ActivityMonitor()
{
    stop();
}

bool X11ActivityMonitor::isAvailable()
{
    return xiOpcode() >= 0;
}

bool X11ActivityMonitor::start()
{
    if (m_listening)
        return true;
    if (!isAvailable())
        return false;
    if (s_listeners == 0 && !select(true))
        return false;
    ++s_listeners;
    QAbstractEventDispatcher::instance()->installNativeEventFilter(this);
    m_listening = true;
    return true;
}

void X11ActivityMonitor::stop()
{
    if (!m_listening)
        return;
    m_listening = false;
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->removeNativeEventFilter(this);
    if (--s_listeners == 0 && display())
        select(false);
}

bool X11ActivityMonitor::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & ~0x80) != XCB_GE_GENERIC)
        return false;
    const auto *raw = static_cast<const RawEvent *>(message);
    if (raw->extension != xiOpcode())
        return false;

    bool active = false;
    switch (raw->evtype) {
    case XI_RawKeyPress:
    case XI_RawKeyRelease:
        active = !isModifierKeycode(raw->detail);
        break;
    case XI_RawButtonPress:
        active = raw->detail == Button1 || raw->detail == Button3;
        break;
    case XI_Motion:
        // Motion from real devices is counted by its raw event.
        active = syntheticPointers().contains(
            static_cast<const DeviceEvent *>(message)->sourceid);
        break;
    case XI_RawMotion: {
        // Smooth scrolling reports motion on the scroll valuators only; the
        // pointer moved when valuator 0 or 1 (x, y) changed.
        if (raw->valuators_len > 0 && raw->length >= raw->valuators_len) {
            unsigned char first = 0;
            std::memcpy(&first, static_cast<const char *>(message) + xcbVariablePart, 1);
            active = (first & 0x3) != 0;
        }
        break;
    }
    default:
        break;
    }
    if (active)
        emit activity();
    // Raw events belong to every monitor; none consumes them.
    return false;
}
