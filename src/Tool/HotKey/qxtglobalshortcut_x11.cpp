// The platform operations of QxtGlobalShortcutPrivate on X11; without an X11
// display every registration fails.

#include "qxtglobalshortcut_p.h"

#include "Platform/x11hotkeys.h"

bool QxtGlobalShortcutPrivate::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    quint32 nativeKey = 0;
    quint32 nativeMods = 0;
    if (!X11HotKeys::keyPress(eventType, message, &nativeKey, &nativeMods))
        return false;
    activateShortcut(nativeKey, nativeMods);
    // A grabbed press is the shortcut's, not the focused widget's.
    return true;
}

quint32 QxtGlobalShortcutPrivate::nativeKeycode(Qt::Key keycode)
{
    return X11HotKeys::keycode(keycode);
}

quint32 QxtGlobalShortcutPrivate::nativeModifiers(Qt::KeyboardModifiers modifiers)
{
    return X11HotKeys::modifiers(modifiers);
}

bool QxtGlobalShortcutPrivate::registerShortcut(quint32 nativeKey, quint32 nativeMods)
{
    return X11HotKeys::grab(nativeKey, nativeMods);
}

bool QxtGlobalShortcutPrivate::unregisterShortcut(quint32 nativeKey, quint32 nativeMods)
{
    return X11HotKeys::ungrab(nativeKey, nativeMods);
}
