/*
 * Keeps two global shortcuts and passes their activations on as its own signals. They are made
 * together and dropped together, so m_showMain alone tells whether both exist. After releaseKeys
 * the controller is as it was at first, and registerKeys would take the keys again.
 */
#include "shortcutcontroller.h"

#include "Tool/HotKey/hotkeytext.h"
#include "Tool/HotKey/qxtglobalshortcut.h"

ShortcutController::ShortcutController(QObject *parent)
    : QObject(parent)
{
}

// Defined here because the header only declares QxtGlobalShortcut, and a unique_ptr needs the full
// type to delete it.
ShortcutController::~ShortcutController() = default;

void ShortcutController::registerKeys(const QString &showMainWnd, const QString &screenShot)
{
    if (m_showMain)
        return;
    m_showMain = std::make_unique<QxtGlobalShortcut>();
    m_screenShot = std::make_unique<QxtGlobalShortcut>();
    connect(m_showMain.get(), &QxtGlobalShortcut::activated, this, &ShortcutController::showMainRequested);
    connect(m_screenShot.get(), &QxtGlobalShortcut::activated, this, &ShortcutController::grabRequested);
    // Connected before registering, so that a refusal now is reported too.
    connect(m_showMain.get(), &QxtGlobalShortcut::registerFailed, this, &ShortcutController::registerFailed);
    connect(m_screenShot.get(), &QxtGlobalShortcut::registerFailed, this,
            &ShortcutController::registerFailed);
    m_showMain->setShortcut(HotKeyText::toKeySequence(showMainWnd));
    m_screenShot->setShortcut(HotKeyText::toKeySequence(screenShot));
}

void ShortcutController::changeKeys(const QString &showMainWnd, const QString &screenShot)
{
    if (!m_showMain)
        return;
    m_showMain->setShortcut(HotKeyText::toKeySequence(showMainWnd));
    m_screenShot->setShortcut(HotKeyText::toKeySequence(screenShot));
}

void ShortcutController::releaseKeys()
{
    m_showMain.reset();
    m_screenShot.reset();
}
