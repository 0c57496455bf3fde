#include "recentmanager.h"

#include "chatboardnode.h"
#include "chatbulknode.h"
#include "chatgroupnode.h"
#include "Data/Store/datalog.h"
#include "datamanager.h"
#include "groupdata.h"
#include "persondata.h"
#include "personnode.h"
#include "plugininfo.h"
#include "recentmodel.h"
#include "webapplicationservice.h"
#include "Network/fieldbounds.h"

// Making a conversation's node: what each kind needs from the directory,
// and when a group or board gets none yet.

void RecentManager::queuePresence(BaseNode *node, QStringList &presence) const
{
    auto *person = dynamic_cast<PersonNode *>(node);
    PersonData *record = person ? person->personData() : nullptr;
    if (!record || record->isOnlineQueued())
        return;
    presence.append(record->id());
    record->setOnlineQueued(true);
}

void RecentManager::checkPresence(BaseNode *node) const
{
    QStringList presence;
    queuePresence(node, presence);
    if (presence.isEmpty())
        return;
    m_directory->addOnlineCheck(presence);
}

BaseNode *RecentManager::makeGroupNode(const QString &id, const QString &msgId, const QString &text,
                                       const QDateTime &time)
{
    GroupRegistry *groups = m_directory->groups();
    if (GroupData *record = groups->groupData(id))
        return new ChatGroupNode(record->kind(), msgId, text, record->name(), id, time, m_model.get(), groups);
    // Before the server's group list has come, a group known from an earlier
    // run is shown as it was stored, so the list is complete at start.
    QString name;
    int kind = 0;
    bool shield = false;
    if (!groups->storedGroup(id, &name, &kind, &shield)) {
        // Not a group of the user's until the group list names it, whatever
        // name its messages carry. A login brings the waiting messages before
        // the list: the conversation is held and listed once the list is in.
        holdGroup(id);
        return nullptr;
    }
    auto *node = new ChatGroupNode(kind, msgId, text, name, id, time, m_model.get(), groups);
    node->groupData()->setName(name);
    node->groupData()->setShieldFlag(shield);
    return node;
}

BaseNode *RecentManager::makeBulkNode(const QString &bulkId, const QString &senderId,
                                      const QString &text, const QDateTime &time)
{
    const QString name = m_directory->getPersonData(senderId)->name();
    return new ChatBulkNode(tr("Bulk-%1").arg(name), bulkId, text, senderId, time, m_model.get());
}

bool RecentManager::applicationsListed() const
{
    const WebApplicationService *service = m_directory ? m_directory->webApplications() : nullptr;
    return service && service->isListed();
}

void RecentManager::reportUnlistedApplication(const QString &appKey)
{
    // Bounded: a server may name any number of applications.
    if (m_reportedApplications.size() >= MaxReportedApplications || m_reportedApplications.contains(appKey))
        return;
    m_reportedApplications.insert(appKey);
    qCWarning(lcData) << "notices of the application" << appKey.left(MaxLoggedKeyChars)
                      << "are kept but get no board: the application list names no such application";
}

BaseNode *RecentManager::makeBoardNode(const QString &appKey, const QString &msgId, const QString &text,
                                       const QDateTime &time)
{
    if (const PluginInfo *entry = RecentModel::application(m_directory, appKey))
        return new ChatBoardNode(appKey, entry->name, msgId, text, time, m_model.get());
    if (applicationsListed()) {
        reportUnlistedApplication(appKey);
        return nullptr;
    }
    // The list comes from the server after the conversations are shown; the
    // key is the application's name, so the board is whole but its picture.
    // A key an older version stored whole is shown as a new one is cut.
    return new ChatBoardNode(appKey, FieldBounds::line(appKey, FieldBounds::ApplicationKey), msgId, text, time,
                             m_model.get());
}
