#ifndef ONLINEREMINDERLISTENER_H
#define ONLINEREMINDERLISTENER_H

#include <QObject>

class DataManager;

// Turns the directory's online reminders into the pop-up and the "Online"
// sound. Unless the directory was given a check already, the application's
// reminder list and switch decide who is reminded of.
class OnlineReminderListener : public QObject
{
    Q_OBJECT

public:
    // Lives as long as the directory it listens to.
    explicit OnlineReminderListener(DataManager *manager);
    ~OnlineReminderListener() override;

private:
    void remind(const QString &userId);

    DataManager *m_manager;
};

#endif // ONLINEREMINDERLISTENER_H
