#ifndef GROUPSETTINGTIPDLG_H
#define GROUPSETTINGTIPDLG_H

#include <QDialog>
#include <QString>

class CommonSocket;
class GroupRegistry;
class GroupData;
class QLabel;
class QPushButton;
class SwitchControl;

// The small pop-up under a discussion's settings button: the discussion's
// name, a "Message reminder" switch (on while the discussion is not
// muted; the mute flag is kept on this computer only) and "Quit", which
// leaves the discussion at once. It tells its opener by sgnHide() when it
// loses activation, and the opener deletes it.
class GroupSettingTipDlg : public QDialog
{
    Q_OBJECT

public:
    // The record and its flag come from groups; quitting goes out on socket.
    GroupSettingTipDlg(const QString &groupId, const QString &groupName, GroupRegistry &groups,
                       CommonSocket &socket, QWidget *parent = nullptr);

    // Null when the discussion had no record.
    SwitchControl *switchControl() const { return m_switch; }
    QPushButton *quitButton() const { return m_quitButton; }
    QLabel *nameLabel() const { return m_nameLabel; }

signals:
    void sgnHide();

public slots:
    void onSwitchControlChanged();
    void onQuitDiscussion();

protected:
    bool event(QEvent *e) override;

private:
    GroupData *record() const;

    QString m_groupId;
    GroupRegistry &m_groups;
    CommonSocket &m_socket;
    QLabel *m_nameLabel = nullptr;
    SwitchControl *m_switch = nullptr;
    QPushButton *m_quitButton = nullptr;
};

#endif // GROUPSETTINGTIPDLG_H
