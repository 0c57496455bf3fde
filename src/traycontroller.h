#ifndef TRAYCONTROLLER_H
#define TRAYCONTROLLER_H

#include <QImage>
#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

class AvatarPainter;
class QAction;
class QActionGroup;
class QMenu;

// The tray icon and its menu: the presences to choose, switching user, the
// main panel, about and exit. The icon shows the user's presence over the logo.
class TrayController : public QObject
{
    Q_OBJECT

public:
    // icons draws the presence over the logo.
    explicit TrayController(AvatarPainter &icons, QObject *parent = nullptr);
    ~TrayController() override;

    QSystemTrayIcon *icon() const { return m_icon; }
    QMenu *menu() const { return m_menu.get(); }
    // Shown only where the desktop has a tray.
    void show();
    void setUserState(int state);

signals:
    // The presence an entry of the menu stands for, as the action's data.
    void presenceChosen(QAction *action);
    void switchUserChosen();
    void mainPanelChosen();
    void aboutChosen();
    void exitChosen();
    void activated(QSystemTrayIcon::ActivationReason reason);

private:
    AvatarPainter &m_icons;
    QSystemTrayIcon *m_icon = nullptr;
    QActionGroup *m_statusGroup = nullptr;
    std::unique_ptr<QMenu> m_menu;
    QImage m_logo;
};

#endif // TRAYCONTROLLER_H
