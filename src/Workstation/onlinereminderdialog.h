#ifndef ONLINEREMINDERDIALOG_H
#define ONLINEREMINDERDIALOG_H

#include "Tool/qbasedialog.h"

class QLabel;

// The one pop-up telling that a colleague on the online-reminder list has
// come online; it hides itself after a few seconds and is reused.
class onlineReminderDialog : public QBaseDialog
{
    Q_OBJECT

public:
    static void showOnlineReminder(const QString &userId);
    static void destroyOnlineReminder();

    static onlineReminderDialog *m_dialog;

private:
    onlineReminderDialog();
    ~onlineReminderDialog() override;

    void showUser(const QString &userId);

    QLabel *m_pictureLabel = nullptr;
    QLabel *m_nameLabel = nullptr;
};

#endif // ONLINEREMINDERDIALOG_H
