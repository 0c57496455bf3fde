#ifndef ONLINEREMINDERDIALOG_H
#define ONLINEREMINDERDIALOG_H

#include "Tool/qbasedialog.h"

#include <functional>

class PersonDirectory;
class QLabel;

// The one pop-up telling that a colleague on the online-reminder list has
// come online; it hides itself a few seconds after each announcement and is
// reused by the next one.
class onlineReminderDialog : public QBaseDialog
{
    Q_OBJECT

public:
    explicit onlineReminderDialog(QWidget *parent = nullptr);
    ~onlineReminderDialog() override;

    // Tells of the directory's record of the user.
    static void showOnlineReminder(const PersonDirectory &people, const QString &userId);
    static void destroyOnlineReminder();

    void showWnd(const PersonDirectory &people, const QString &userId);

    // Runs an action after a delay; by default a single-shot timer on the
    // pop-up. Tests put a clock of their own here.
    using Scheduler = std::function<void(int msecs, QObject *context, std::function<void()> action)>;
    static void setScheduler(Scheduler scheduler);

    static constexpr int VisibleMsecs = 5000;

    static onlineReminderDialog *m_dialog;

private:
    QLabel *m_pictureLabel = nullptr;
    QLabel *m_nameLabel = nullptr;
};

#endif // ONLINEREMINDERDIALOG_H
