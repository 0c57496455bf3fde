#ifndef DATALISTENER_H
#define DATALISTENER_H

#include <QObject>

class AlertSound;
class AppSettings;
class DataManager;
class PersonDirectory;
class QDateTime;
class ToolHost;
class WebApplicationService;

// Shows what the data layer announces: online reminders with their pop-up
// and the "Online" sound (the chosen file, or the default one when that
// cannot be played), and the web applications' notices. Whom the directory
// reminds of is its check's business.
class DataListener : public QObject
{
    Q_OBJECT

public:
    // Lives as long as the directory it listens to. The notices open their
    // pages through host; sound plays the alerts.
    DataListener(DataManager &directory, WebApplicationService &service, ToolHost &host, AlertSound &sound);
    ~DataListener() override;

private:
    void remind(const QString &userId);
    void showNotice(const QString &title, const QDateTime &time, const QString &description, const QString &icon,
                    const QString &url);

    const PersonDirectory &m_people;
    const AppSettings &m_settings;
    ToolHost &m_host;
    AlertSound &m_sound;
};

#endif // DATALISTENER_H
