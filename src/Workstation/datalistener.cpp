/*
 * Answers an online reminder by playing the sound set for "Online", if enabled, and then showing
 * the pop-up, which comes with the sound off as well. The directory is also the QObject parent, so
 * it deletes the listener.
 */
#include "datalistener.h"

#include "onlinereminderdialog.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/soundfile.h"
#include "Platform/alertsound.h"

DataListener::DataListener(DataManager &directory, AlertSound &sound)
    : QObject(&directory)
    , m_people(directory)
    , m_settings(*directory.appSettings())
    , m_sound(sound)
{
    connect(&directory, &DataManager::onlineReminder, this, &DataListener::remind);
}

DataListener::~DataListener()
{
    // The pop-up is managed by static calls, so no member's destructor would close it.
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
