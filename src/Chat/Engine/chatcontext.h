#ifndef CHATCONTEXT_H
#define CHATCONTEXT_H

#include "Chat/Engine/chathost.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Data/persondata.h"
#include "Data/recentmanager.h"
#include "Group/Engine/groupmanager.h"

// What the chat handlers and pages reach through the directory and the
// widget side, as the chat engine was handed them; each is null while it
// does not exist.
class ChatContext
{
public:
    ChatContext(DataManager *directory, ChatHost *host)
        : m_directory(directory)
        , m_host(host)
    {
    }

    DataManager *data() const { return m_directory; }
    ChatHost *host() const { return m_host; }

    RecentManager *recent() const { return m_directory ? m_directory->recentManager() : nullptr; }

    GroupData *group(const QString &groupId) const
    {
        GroupManager *groups = m_directory ? m_directory->groupManager() : nullptr;
        return groups ? groups->groupData(groupId) : nullptr;
    }

    // The login's settings, which the directory holds.
    AppSettings *settings() const { return m_directory ? m_directory->appSettings() : nullptr; }

    // The user works elsewhere: alerts are due.
    bool panelInBackground() const { return m_host && m_host->inBackground(); }

    // Draws the user's eye to the main panel.
    void alert() const
    {
        if (m_host)
            m_host->alert();
    }

    // A name from the person registry, empty when the id is not registered.
    QString registeredName(const QString &userId) const
    {
        PersonData *person = m_directory ? m_directory->findPersonData(userId) : nullptr;
        return person ? person->name() : QString();
    }

    // The person's name; the record is made (and asked for) when missing.
    QString personName(const QString &userId) const
    {
        return m_directory && !userId.isEmpty() ? m_directory->getPersonData(userId)->name() : QString();
    }

private:
    DataManager *m_directory;
    ChatHost *m_host;
};

#endif // CHATCONTEXT_H
