#ifndef QXTGLOBALSHORTCUT_P_H
#define QXTGLOBALSHORTCUT_P_H

#include "qxtprivate.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QKeySequence>
#include <QPair>

class QxtGlobalShortcut;

// The portable half of a global shortcut, and the platform operations it
// rests on (qxtglobalshortcut_x11.cpp).
class QxtGlobalShortcutPrivate : public QxtPrivate<QxtGlobalShortcut>,
                                 public QAbstractNativeEventFilter
{
public:
    QxtGlobalShortcutPrivate();
    ~QxtGlobalShortcutPrivate() override;

    bool enabled = true;
    Qt::Key key = Qt::Key(0);
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // The system granted the combination: only then is there one to release.
    bool registered = false;

    bool setShortcut(const QKeySequence &shortcut);
    bool unsetShortcut();

    static void activateShortcut(quint32 nativeKey, quint32 nativeMods);

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

    static int ref;
    // Every shortcut by its native values, refused ones included.
    static QHash<QPair<quint32, quint32>, QxtGlobalShortcut *> shortcuts;

private:
    static quint32 nativeKeycode(Qt::Key keycode);
    static quint32 nativeModifiers(Qt::KeyboardModifiers modifiers);
    static bool registerShortcut(quint32 nativeKey, quint32 nativeMods);
    static bool unregisterShortcut(quint32 nativeKey, quint32 nativeMods);
};

#endif // QXTGLOBALSHORTCUT_P_H
