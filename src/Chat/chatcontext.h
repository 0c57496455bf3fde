#ifndef CHATCONTEXT_H
#define CHATCONTEXT_H

#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Data/persondata.h"
#include "Data/recentmanager.h"
#include "Group/groupmanager.h"
#include "Workstation/maindialog.h"
#include "velapplication.h"

// What the chat handlers reach through the application object; each is null
// while it does not exist.
namespace ChatContext {

inline DataManager *data()
{
    return DataManager::instance();
}

inline RecentManager *recent()
{
    DataManager *manager = data();
    return manager ? manager->recentManager() : nullptr;
}

inline GroupData *group(const QString &groupId)
{
    DataManager *manager = data();
    GroupManager *groups = manager ? manager->groupManager() : nullptr;
    return groups ? groups->groupData(groupId) : nullptr;
}

inline AppSettings *settings()
{
    if (DataManager *manager = data()) {
        if (manager->appSettings())
            return manager->appSettings();
    }
    VelApplication *app = VelApplication::instance();
    return app ? app->settings() : nullptr;
}

inline MainDialog *panel()
{
    VelApplication *app = VelApplication::instance();
    return app ? app->mainDialog() : nullptr;
}

// The user works elsewhere: alerts are due.
inline bool panelInBackground()
{
    MainDialog *main = panel();
    return main && (!main->isActiveWindow() || main->isMinimized());
}

// A name from the person registry, empty when the id is not registered.
inline QString registeredName(const QString &userId)
{
    DataManager *manager = data();
    PersonData *person = manager ? manager->findPersonData(userId) : nullptr;
    return person ? person->name() : QString();
}

// The person's name; the record is made (and asked for) when missing.
inline QString personName(const QString &userId)
{
    DataManager *manager = data();
    return manager && !userId.isEmpty() ? manager->getPersonData(userId)->name() : QString();
}

} // namespace ChatContext

#endif // CHATCONTEXT_H
