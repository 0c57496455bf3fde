/*
 * Connects the data manager's onlineReminder signal to remind(), which plays the sound set for it
 * if that is enabled. The listener is a child of the manager and goes with it, taking the pop-up
 * along.
 */
#include "onlinereminderlistener.h"

#include "onlinereminderdialog.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Platform/mediamodule.h"
#include "velapplication.h"

OnlineReminderListener::OnlineReminderListener(DataManager *manager)
    : QObject(manager)
    , m_manager(manager)
{
    // A check installed beforehand stays in force.
    if (!manager->hasOnlineReminderCheck()) {
        manager->setOnlineReminderCheck([](const QString &userId) {
            const VelApplication *app = VelApplication::instance();
            // Flag 0 means the reminders are on; without an application object nobody is reminded
            // of.
            return app && app->onlineReminderFlag() == 0 && app->onlineReminderList().contains(userId);
        });
    }
    connect(manager, &DataManager::onlineReminder, this, &OnlineReminderListener::remind);
}

OnlineReminderListener::~OnlineReminderListener()
{
    onlineReminderDialog::destroyOnlineReminder();
}

void OnlineReminderListener::remind(const QString &userId)
{
    const AppSettings *settings = m_manager->appSettings();
    const SoundSetting sound = settings ? settings->m_soundMap.value(QStringLiteral("Online")) : SoundSetting();
    if (sound.enabled)
        MediaModule::play(sound.path);
    onlineReminderDialog::showOnlineReminder(userId);
}
