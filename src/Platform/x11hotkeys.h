#ifndef X11HOTKEYS_H
#define X11HOTKEYS_H

#include <QByteArray>
#include <Qt>

// System-wide key combinations on X11: passive key grabs on the root window.
// Native values are the X key code and the X modifier mask (Shift, Control,
// Mod1 for Alt, Mod4 for Meta). Every call fails cleanly without an X11
// display (offscreen, Wayland).
class X11HotKeys
{
public:
    static bool isAvailable();

    // The key code that produces the key on the current keyboard map; 0 when
    // none does or there is no display.
    static quint32 keycode(Qt::Key key);
    static quint32 modifiers(Qt::KeyboardModifiers modifiers);

    // Grabs the combination with every Caps, Num and Scroll Lock state, so it
    // works whatever lock is on. False when the server refuses any of them
    // (another client holds it) or the key code is 0.
    static bool grab(quint32 keycode, quint32 modifiers);
    // False when this process holds no grab of the combination.
    static bool ungrab(quint32 keycode, quint32 modifiers);

    // A native event that presses a combination grabbed here: true, with its
    // native values.
    static bool keyPress(const QByteArray &eventType, void *message, quint32 *keycode,
                         quint32 *modifiers);
};

#endif // X11HOTKEYS_H
