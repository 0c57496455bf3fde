#ifndef SHORTCUTCONTROLLER_H
#define SHORTCUTCONTROLLER_H

#include <QObject>
#include <QString>

#include <memory>

class QxtGlobalShortcut;

// The desktop-wide hot keys: show the main panel, grab the screen. They are
// registered once the user's settings are known and follow his changes.
class ShortcutController : public QObject
{
    Q_OBJECT

public:
    explicit ShortcutController(QObject *parent = nullptr);
    ~ShortcutController() override;

    // Registers both keys, once; later calls do nothing.
    void registerKeys(const QString &showMainWnd, const QString &screenShot);
    bool isRegistered() const { return m_showMain != nullptr; }
    // Takes the keys the user set; nothing before the keys are registered.
    void changeKeys(const QString &showMainWnd, const QString &screenShot);
    // Gives both keys back to the desktop, in the order they were taken;
    // while the display is still open, since a grab is released through it.
    void releaseKeys();

signals:
    void showMainRequested();
    void grabRequested();
    // A key could not be registered; text names it.
    void registerFailed(QString text);

private:
    std::unique_ptr<QxtGlobalShortcut> m_showMain;
    std::unique_ptr<QxtGlobalShortcut> m_screenShot;
};

#endif // SHORTCUTCONTROLLER_H
