#ifndef CHATCONTEXT_H
#define CHATCONTEXT_H

#include "Chat/Engine/chatattention.h"
#include "Data/appsettings.h"
#include "Data/groupdata.h"
#include "Data/persondata.h"
#include "Data/persondirectory.h"
#include "Data/recentmanager.h"
#include "Group/Engine/groupmanager.h"

// What the chat handlers and pages reach of the directory and the widget
// side, as the chat engine was handed them. The attention is null while no
// widget side listens, the group list in a directory that keeps none.
class ChatContext
{
public:
    ChatContext(PersonDirectory &people, RecentManager &recent, AppSettings &settings, GroupManager *groups,
                ChatAttention *attention)
        : m_people(people)
        , m_recent(recent)
        , m_settings(settings)
        , m_groups(groups)
        , m_attention(attention)
    {
    }

    PersonDirectory &people() const { return m_people; }
    RecentManager &recent() const { return m_recent; }

    // Null for a group not known here.
    GroupData *group(const QString &groupId) const { return m_groups ? m_groups->groupData(groupId) : nullptr; }

    // The login's settings, which the directory holds.
    AppSettings &settings() const { return m_settings; }

    // The user works elsewhere: alerts are due.
    bool panelInBackground() const { return m_attention && m_attention->inBackground(); }

    // Draws the user's eye to the main panel.
    void alert() const
    {
        if (m_attention)
            m_attention->alert();
    }

    // A name from the person registry, empty when the id is not registered.
    QString registeredName(const QString &userId) const
    {
        PersonData *person = m_people.findPersonData(userId);
        return person ? person->name() : QString();
    }

    // The person's name; the record is made (and asked for) when missing.
    QString personName(const QString &userId) const
    {
        return userId.isEmpty() ? QString() : m_people.getPersonData(userId)->name();
    }

private:
    PersonDirectory &m_people;
    RecentManager &m_recent;
    AppSettings &m_settings;
    GroupManager *m_groups;
    ChatAttention *m_attention;
};

#endif // CHATCONTEXT_H
