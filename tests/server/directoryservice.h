#ifndef DIRECTORYSERVICE_H
#define DIRECTORYSERVICE_H

#include "company.h"

#include <QObject>

#include <functional>

class MessageConnection;
class MessageServer;
class Packet;

// The directory commands of the messaging endpoint: profiles, organisation and
// user-list synchronisation, presence queries, contacts and groups. Edits
// change the company, so later lists show them.
class DirectoryService : public QObject
{
    Q_OBJECT

public:
    DirectoryService(MessageServer *server, Company *company, QObject *parent = nullptr);

    // Sends an organisation change (mode 0) to every logged-in client.
    void pushOrganisationChanges(const QString &fromSyncId);

    // Told of every group change it answered: the command, who made it, the
    // group before (empty for a new one) and its id (the group may be gone).
    using GroupWatcher = std::function<void(quint16 command, const QString &actorId,
                                            const Company::Group &before, const QString &groupId)>;
    void setGroupWatcher(GroupWatcher watcher) { m_groupWatcher = std::move(watcher); }

private:
    void handleUserInfo(MessageConnection *c, const Packet &request);
    void handleSetUserInfo(MessageConnection *c, const Packet &request);
    void handleOrganisation(MessageConnection *c, const Packet &request);
    void handleSyncState(MessageConnection *c, const Packet &request);
    void handleUserList(MessageConnection *c, const Packet &request);
    void handlePresenceQuery(MessageConnection *c, const Packet &request);

    void handleContacts(MessageConnection *c, const Packet &request);
    void handleAddContact(MessageConnection *c, const Packet &request);
    void handleRemoveContact(MessageConnection *c, const Packet &request);
    void handleCreateCategory(MessageConnection *c, const Packet &request);
    void handleRenameCategory(MessageConnection *c, const Packet &request);
    void handleDeleteCategory(MessageConnection *c, const Packet &request);
    void handleMoveContacts(MessageConnection *c, const Packet &request);

    void handleGroupList(MessageConnection *c, const Packet &request);
    void handleGroupInfo(MessageConnection *c, const Packet &request);
    void handleCreateGroup(MessageConnection *c, const Packet &request);
    void handleGroupEdit(MessageConnection *c, const Packet &request);
    void handleMutedGroups(MessageConnection *c, const Packet &request);
    void handleGroupNotice(MessageConnection *c, const Packet &request);
    void handleMemberList(MessageConnection *c, const Packet &request);
    void handleGroupMembers(MessageConnection *c, const Packet &request);

    Company::Account *accountOf(MessageConnection *c) const;
    // Found, or made in front of the others, on first use.
    Company::Category *defaultCategory(Company::Account *account);
    // The group named by parameter 0 when the user is a member; otherwise
    // null after an error reply.
    Company::Group *memberGroup(MessageConnection *c, const Packet &request, const QString &id);
    // The same for a request whose one parameter is the group id.
    const Company::Group *requestedGroup(MessageConnection *c, const Packet &request);
    Packet organisationPacket(const QString &fromSyncId, bool *changed) const;

    MessageServer *m_server;
    Company *m_company;
    GroupWatcher m_groupWatcher;
};

#endif // DIRECTORYSERVICE_H
