/*
 * Passes the calls on a public hot key object to its private part, which holds the key, modifiers
 * and enabled flag.
 */
#include "qxtglobalshortcut.h"

#include "qxtglobalshortcut_p.h"

QxtGlobalShortcut::QxtGlobalShortcut(QObject *parent)
    : QObject(parent)
    , m_private(std::make_unique<QxtGlobalShortcutPrivate>())
{
    m_private->setPublic(this);
}

QxtGlobalShortcut::QxtGlobalShortcut(const QKeySequence &shortcut, QObject *parent)
    : QxtGlobalShortcut(parent)
{
    setShortcut(shortcut);
}

QxtGlobalShortcut::~QxtGlobalShortcut()
{
    if (m_private->key != 0)
        m_private->unsetShortcut();
}

QKeySequence QxtGlobalShortcut::shortcut() const
{
    // Rebuilt from the stored key and modifiers, so a longer sequence comes back as its first
    // combination.
    return QKeySequence(int(m_private->key) | int(m_private->modifiers));
}

bool QxtGlobalShortcut::setShortcut(const QKeySequence &shortcut)
{
    if (m_private->key != 0)
        m_private->unsetShortcut();
    return m_private->setShortcut(shortcut);
}

bool QxtGlobalShortcut::isEnabled() const
{
    return m_private->enabled;
}

void QxtGlobalShortcut::setEnabled(bool enabled)
{
    // Disabling releases nothing: the press is still consumed, just not signalled.
    m_private->enabled = enabled;
}

void QxtGlobalShortcut::setDisabled(bool disabled)
{
    m_private->enabled = !disabled;
}
