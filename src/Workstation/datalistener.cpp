#include "datalistener.h"

#include "onlinereminderdialog.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/webapplicationservice.h"
#include "Platform/mediamodule.h"
#include "Tool/noticedialog.h"

DataListener::DataListener(DataManager &directory, WebApplicationService &service, ToolHost &host)
    : QObject(&directory)
    , m_people(directory)
    , m_settings(*directory.appSettings())
    , m_host(host)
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
    const SoundSetting sound = m_settings.soundMap().value(QStringLiteral("Online"));
    if (sound.enabled)
        MediaModule::play(sound.path);
    onlineReminderDialog::showOnlineReminder(m_people, userId);
}

void DataListener::showNotice(const QString &title, const QDateTime &time, const QString &description,
                              const QString &icon, const QString &url)
{
    auto *dialog = new NoticeDialog(m_host);
    dialog->setSubjectAndContent(title, time, description, icon, url);
    dialog->show();
}
