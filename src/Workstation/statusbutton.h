#ifndef STATUSBUTTON_H
#define STATUSBUTTON_H

#include <QMenu>
#include <QToolButton>

#include <functional>

class CommonSocket;
class QAccessibleInterface;
class QAction;
class SessionController;

// The main panel's own-presence button: shows the presence and, on a click,
// offers the five presences. A choice is sent while the command connection
// is up and starts a relogin with that presence otherwise.
class StatusButton : public QToolButton
{
    Q_OBJECT

public:
    StatusButton(CommonSocket *socket, SessionController *session, QWidget *parent = nullptr);
    ~StatusButton() override;

    // Shows the icon of a SessionController::UserState; other values are ignored.
    void setStatus(int state);

    // Picks an entry instead of the user (null: dismissed). Tests set one so
    // that no menu waits for a click; an empty chooser restores exec().
    using MenuChooser = std::function<QAction *(QMenu *menu)>;
    static void setMenuChooser(MenuChooser chooser);
    // Reads the button as one that opens the status menu; installed at start.
    static QAccessibleInterface *accessibleFactory(const QString &className, QObject *object);

    QMenu *statusMenu() { return &m_statusMenu; }

    // Where the menu opens, in global coordinates.
    QPoint menuPosition() const;

public slots:
    void clicked();

private:
    QAction *addEntry(const QString &text, const QIcon &icon, int state);

    CommonSocket *m_socket;
    SessionController *m_session;

    QMenu m_statusMenu;
    QAction *m_onlineAction = nullptr;
    QAction *m_busyAction = nullptr;
    QAction *m_awayAction = nullptr;
    QAction *m_disturbAction = nullptr;
    QAction *m_offlineAction = nullptr;
};

#endif // STATUSBUTTON_H
