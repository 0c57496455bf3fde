#ifndef CHATCONTEXT_H
#define CHATCONTEXT_H

#include "Chat/chathost.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Data/persondata.h"
#include "Data/recentmanager.h"
#include "Group/groupmanager.h"

// What the chat handlers reach through the directory and the widget side;
// each is null while it does not exist.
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
    ChatHost *host = ChatHost::installed();
    return host ? host->settings() : nullptr;
}

// The user works elsewhere: alerts are due.
inline bool panelInBackground()
{
    ChatHost *host = ChatHost::installed();
    return host && host->inBackground();
}

// Draws the user's eye to the main panel.
inline void alert()
{
    if (ChatHost *host = ChatHost::installed())
        host->alert();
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
