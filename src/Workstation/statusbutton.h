#ifndef STATUSBUTTON_H
#define STATUSBUTTON_H

#include <QMenu>
#include <QToolButton>

#include <functional>

class QAction;

// The main panel's own-presence button: shows the presence and, on a click,
// offers the five presences. A choice is sent while the command connection
// is up and starts a relogin with that presence otherwise.
class StatusButton : public QToolButton
{
    Q_OBJECT

public:
    explicit StatusButton(QWidget *parent = nullptr);
    ~StatusButton() override;

    // Shows the icon of a VelApplication::user_state; other values are ignored.
    void setStatus(int state);

    // Picks an entry instead of the user (null: dismissed). Tests set one so
    // that no menu waits for a click; an empty chooser restores exec().
    using MenuChooser = std::function<QAction *(QMenu *menu)>;
    static void setMenuChooser(MenuChooser chooser);

    // Where the menu opens, in global coordinates.
    QPoint menuPosition() const;

public slots:
    void clicked();

private:
    QAction *addEntry(const QString &text, const QIcon &icon, int state);

    QMenu m_statusMenu;
    QAction *m_onlineAction = nullptr;
    QAction *m_busyAction = nullptr;
    QAction *m_awayAction = nullptr;
    QAction *m_disturbAction = nullptr;
    QAction *m_offlineAction = nullptr;
};

#endif // STATUSBUTTON_H
