#include "datalistener.h"

#include "onlinereminderdialog.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/webapplicationservice.h"
#include "Data/soundfile.h"
#include "Platform/alertsound.h"
#include "Tool/noticedialog.h"

DataListener::DataListener(DataManager &directory, WebApplicationService &service, ToolHost &host,
                           AlertSound &sound)
    : QObject(&directory)
    , m_people(directory)
    , m_settings(*directory.appSettings())
    , m_host(host)
    , m_sound(sound)
{
    connect(&directory, &DataManager::onlineReminder, this, &DataListener::remind);
    connect(&service, &WebApplicationService::noticeArrived, this, &DataListener::showNotice);
}

DataListener::~DataListener()
{
    onlineReminderDialog::destroyOnlineReminder();
}

void DataListener::remind(const QString &userId)
{
    const QString name = QStringLiteral("Online");
    const SoundSetting sound = m_settings.soundMap().value(name);
    if (sound.enabled)
        m_sound.play(SoundFile::playable(sound.path, m_settings.dataPath(), name));
    onlineReminderDialog::showOnlineReminder(m_people, userId);
}

void DataListener::showNotice(const QString &title, const QDateTime &time, const QString &description,
                              const QString &icon, const QString &url)
{
    auto *dialog = new NoticeDialog(m_host);
    dialog->setSubjectAndContent(title, time, description, icon, url);
    dialog->show();
}
