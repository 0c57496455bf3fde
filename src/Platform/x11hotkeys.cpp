/*
 * Turns Qt keys into X key codes and holds passive grabs for them on the root window. keycode()
 * and modifiers() give the native pair that grab() takes; a successful grab enters the pair in a
 * process-wide set, which ungrab() and keyPress() consult. The server matches a grab's modifiers
 * exactly, so grabs and ungrabs are repeated for each lock state, while the set holds the pair
 * once, without locks.
 */
#include "x11hotkeys.h"

#include "x11errortrap.h"

#include <QPair>
#include <QSet>
#include <QVector>
#include <QX11Info>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace {

// The bits that tell combinations apart. keyPress() cuts the event state down to these, so a pair
// stored with other bits would never be found.
const quint32 comboMask = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

// Combinations this process has grabbed; presses of others are not ours.
QSet<QPair<quint32, quint32>> &grabbed()
{
    static QSet<QPair<quint32, quint32>> combos;
    return combos;
}

Display *display()
{
    return QX11Info::isPlatformX11() ? QX11Info::display() : nullptr;
}

// The modifier bit the server maps the keysym to (Num Lock and Scroll Lock
// move between Mod2..Mod5 from one keymap to another), 0 when unmapped.
quint32 maskOf(Display *dpy, KeySym keysym)
{
    const KeyCode code = XKeysymToKeycode(dpy, keysym);
    // Unused slots of the modifier map hold 0, so a search for code 0 would hit an empty slot.
    if (code == 0)
        return 0;
    quint32 mask = 0;
    XModifierKeymap *map = XGetModifierMapping(dpy);
    if (!map)
        return 0;
    // The map has eight rows of max_keypermod codes, and the row number is the modifier's bit: a
    // key found in row 4 gives 1 << 4 = 16, which is Mod2.
    for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            if (map->modifiermap[modifier * map->max_keypermod + i] == code) {
                mask = 1u << modifier;
                break;
            }
        }
    }
    XFreeModifiermap(map);
    return mask;
}

// Every on/off combination of the lock modifiers.
QVector<quint32> lockVariants(Display *dpy)
{
    QVector<quint32> locks;
    for (const quint32 mask : {quint32(LockMask), maskOf(dpy, XK_Num_Lock), maskOf(dpy, XK_Scroll_Lock)}) {
        // A lock that shares a bit with Shift, Control, Alt or Meta is left out, since its
        // variants would grab a different combination. A repeated mask would only double the list.
        if (mask != 0 && (mask & comboMask) == 0 && !locks.contains(mask))
            locks.append(mask);
    }
    QVector<quint32> variants;
    // Counts through the subsets: three locks give 8 variants, and bits = 5 joins the first and
    // third. Subset 0 comes out even without locks, so the bare combination is in the list.
    for (int bits = 0; bits < (1 << locks.size()); ++bits) {
        quint32 variant = 0;
        for (int i = 0; i < locks.size(); ++i) {
            if (bits & (1 << i))
                variant |= locks.at(i);
        }
        variants.append(variant);
    }
    return variants;
}

KeySym keysymOf(Qt::Key key)
{
    // Both function key ranges are contiguous: F5 is four past F1 in each.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return XK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Backtab: return XK_ISO_Left_Tab;
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Enter: return XK_KP_Enter;
    case Qt::Key_Insert: return XK_Insert;
    case Qt::Key_Delete: return XK_Delete;
    case Qt::Key_Pause: return XK_Pause;
    case Qt::Key_Print: return XK_Print;
    case Qt::Key_SysReq: return XK_Sys_Req;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_PageUp: return XK_Prior;
    case Qt::Key_PageDown: return XK_Next;
    case Qt::Key_ScrollLock: return XK_Scroll_Lock;
    case Qt::Key_Menu: return XK_Menu;
    case Qt::Key_Help: return XK_Help;
    case Qt::Key_Stop: return XK_Cancel;
    case Qt::Key_Mode_switch: return XK_Mode_switch;
    case Qt::Key_Select: return XK_Select;
    case Qt::Key_Execute: return XK_Execute;
    default: break;
    }
    // Latin-1 keys share their code with the keysym; other characters use
    // the Unicode keysym range.
    if (key > 0 && key <= 0xff)
        return KeySym(key);
    // U+20AC becomes 0x010020AC. Qt numbers its special keys from 0x01000000, above this range, so
    // those not listed in the switch end as NoSymbol.
    if (key > 0xff && key <= 0x10ffff)
        return KeySym(0x01000000 | key);
    return NoSymbol;
}

} // namespace

bool X11HotKeys::isAvailable()
{
    return display() != nullptr;
}

quint32 X11HotKeys::keycode(Qt::Key key)
{
    Display *dpy = display();
    const KeySym keysym = keysymOf(key);
    if (!dpy || keysym == NoSymbol)
        return 0;
    return XKeysymToKeycode(dpy, keysym);
}

quint32 X11HotKeys::modifiers(Qt::KeyboardModifiers modifiers)
{
    quint32 mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= ShiftMask;
    if (modifiers & Qt::ControlModifier)
        mask |= ControlMask;
    if (modifiers & Qt::AltModifier)
        mask |= Mod1Mask;
    if (modifiers & Qt::MetaModifier)
        mask |= Mod4Mask;
    return mask;
}

bool X11HotKeys::grab(quint32 keycode, quint32 modifiers)
{
    Display *dpy = display();
    // Key code 0 is AnyKey to the server: it would take the whole keyboard.
    if (!dpy || keycode == 0 || keycode > 255)
        return false;
    const Window root = DefaultRootWindow(dpy);
    const QVector<quint32> variants = lockVariants(dpy);
    // The trap must stand before the first request: a combination held by another client raises an
    // error, which would otherwise go to the previous handler.
    X11ErrorTrap trap(dpy);
    for (const quint32 variant : variants)
        XGrabKey(dpy, int(keycode), modifiers | variant, root, True, GrabModeAsync, GrabModeAsync);
    if (trap.hasError()) {
        // Release the variants that were granted; another client's grabs of
        // the rest are not touched by an ungrab of ours.
        for (const quint32 variant : variants)
            XUngrabKey(dpy, int(keycode), modifiers | variant, root);
        return false;
    }
    // Entered only once all variants are granted. Grabbing a pair twice leaves one entry, so a
    // single ungrab() releases it.
    grabbed().insert(qMakePair(keycode, modifiers));
    return true;
}

bool X11HotKeys::ungrab(quint32 keycode, quint32 modifiers)
{
    Display *dpy = display();
    // The pair is forgotten before the server is asked, so a second call returns false whatever
    // the first one returned.
    if (!dpy || !grabbed().remove(qMakePair(keycode, modifiers)))
        return false;
    const Window root = DefaultRootWindow(dpy);
    X11ErrorTrap trap(dpy);
    for (const quint32 variant : lockVariants(dpy))
        XUngrabKey(dpy, int(keycode), modifiers | variant, root);
    return !trap.hasError();
}

bool X11HotKeys::keyPress(const QByteArray &eventType, void *message, quint32 *keycode,
                          quint32 *modifiers)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent through SendEvent; with it masked off, 0x82 also reads as key
    // press, 2.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    const auto *press = static_cast<const xcb_key_press_event_t *>(message);
    const quint32 code = press->detail;
    // Control with Num Lock on Mod2 arrives as 0x14 and is looked up as 0x04.
    const quint32 mods = press->state & comboMask;
    if (!grabbed().contains(qMakePair(code, mods)))
        return false;
    *keycode = code;
    *modifiers = mods;
    return true;
}
