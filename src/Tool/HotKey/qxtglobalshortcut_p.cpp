/*
 * Ties key combinations to the shortcut objects that own them. setShortcut splits a sequence into
 * key and modifiers, turns both into native values, asks the platform for them and enters the
 * owner in a map shared by all shortcuts. A press travels the other way: the event filter hands
 * its native pair to activateShortcut, which finds the owner and signals it. Since unsetShortcut
 * works from the stored key and modifiers, it has to run before setShortcut overwrites them.
 */
#include "qxtglobalshortcut_p.h"

#include "qxtglobalshortcut.h"
#include "Platform/platformlog.h"

#include <QAbstractEventDispatcher>
#include <QtDebug>

namespace {

const int modifierBits = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier
    | Qt::MetaModifier;

} // namespace

int QxtGlobalShortcutPrivate::ref = 0;
QHash<QPair<quint32, quint32>, QxtGlobalShortcut *> QxtGlobalShortcutPrivate::shortcuts;

QxtGlobalShortcutPrivate::QxtGlobalShortcutPrivate()
{
    // Every part filters: a filter leaves the dispatcher with its part, so one
    // installed by the first part alone would stop all shortcuts once that
    // part goes. The first filter that recognises a press consumes it.
    ++ref;
    QAbstractEventDispatcher::instance()->installNativeEventFilter(this);
}

QxtGlobalShortcutPrivate::~QxtGlobalShortcutPrivate()
{
    --ref;
    // At shutdown the dispatcher may be gone before the last shortcut is.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->removeNativeEventFilter(this);
}

bool QxtGlobalShortcutPrivate::setShortcut(const QKeySequence &shortcut)
{
    if (shortcut.isEmpty()) {
        key = Qt::Key(0);
        modifiers = Qt::NoModifier;
    } else {
        const int first = shortcut[0];
        // Ctrl+Alt+S is 0x0C000053: the key keeps 0x53 and the modifiers 0x0C000000.
        key = Qt::Key(first & ~modifierBits);
        modifiers = Qt::KeyboardModifiers(first & modifierBits);
    }
    const quint32 nativeKey = nativeKeycode(key);
    const quint32 nativeMods = nativeModifiers(modifiers);
    const bool granted = registerShortcut(nativeKey, nativeMods);
    registered = granted;
    shortcuts.insert(qMakePair(nativeKey, nativeMods), &qxt_p());
    if (granted)
        return true;

    const QString text = QKeySequence(int(key) | int(modifiers)).toString(QKeySequence::PortableText);
    emit qxt_p().registerFailed(text);
    qCWarning(lcPlatform).noquote() << "QxtGlobalShortcut failed to register:" << text;
    return false;
}

bool QxtGlobalShortcutPrivate::unsetShortcut()
{
    const quint32 nativeKey = nativeKeycode(key);
    const quint32 nativeMods = nativeModifiers(modifiers);
    // A refused combination was never held: there is nothing to release.
    const bool released = !registered || unregisterShortcut(nativeKey, nativeMods);
    registered = false;
    shortcuts.remove(qMakePair(nativeKey, nativeMods));
    if (!released) {
        qCWarning(lcPlatform).noquote() << "QxtGlobalShortcut failed to unregister:"
                   << QKeySequence(int(key) | int(modifiers)).toString(QKeySequence::PortableText);
    }
    // Cleared last, as the native values and the warning are made from them.
    key = Qt::Key(0);
    modifiers = Qt::NoModifier;
    return released;
}

void QxtGlobalShortcutPrivate::activateShortcut(quint32 nativeKey, quint32 nativeMods)
{
    // A pair with no entry gives null and is ignored.
    QxtGlobalShortcut *shortcut = shortcuts.value(qMakePair(nativeKey, nativeMods));
    if (shortcut && shortcut->isEnabled())
        emit shortcut->activated();
}
