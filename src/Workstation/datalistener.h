#ifndef DATALISTENER_H
#define DATALISTENER_H

#include <QObject>

class AlertSound;
class AppSettings;
class DataManager;
class PersonDirectory;

// Shows what the data layer announces: online reminders with their pop-up
// and the "Online" sound (the chosen file, or the default one when that
// cannot be played). Whom the directory reminds of is its check's business.
class DataListener : public QObject
{
    Q_OBJECT

public:
    // Lives as long as the directory it listens to; sound plays the alerts.
    DataListener(DataManager &directory, AlertSound &sound);
    ~DataListener() override;

private:
    void remind(const QString &userId);

    const PersonDirectory &m_people;
    const AppSettings &m_settings;
    AlertSound &m_sound;
};

#endif // DATALISTENER_H
