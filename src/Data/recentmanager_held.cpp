#include "recentmanager.h"

#include "chatboardnode.h"
#include "Data/Store/datalog.h"
#include "datamanager.h"
#include "depnode.h"
#include "plugininfo.h"
#include "recentmodel.h"
#include "Data/Store/recentstore.h"
#include "Data/Store/storedtime.h"

#include <utility>

// Conversations waiting for a list from the server: groups held until a
// group list names them, boards until the application list does.

void RecentManager::holdGroup(const QString &id)
{
    if (m_heldGroups.contains(id))
        return;
    // Bounded: a server may name any number of groups, and long ids.
    const qint64 bytes = qint64(id.size()) * qint64(sizeof(QChar));
    if (m_heldGroups.size() >= MaxHeldGroups || m_heldBytes + bytes > MaxHeldBytes) {
        // Once per filling: a flood would otherwise write a line a message.
        if (!std::exchange(m_heldGroupsFullLogged, true))
            qCWarning(lcData) << "group conversations past" << MaxHeldGroups << "are not held for the group list";
        return;
    }
    m_heldGroups.insert(id);
    m_heldBytes += bytes;
}

void RecentManager::groupsListed()
{
    // Held groups the list names are listed as loading lists them, from
    // their newest stored message; the others wait for a later list (a
    // list may be written before the server adds a group the user joined).
    const RecentStore store = storeOf(m_directory);
    QStringList listed;
    const QSet<QString> held = m_heldGroups;
    for (const QString &id : held) {
        if (!m_directory->groups()->groupData(id))
            continue;
        m_heldGroups.remove(id);
        m_heldBytes -= qint64(id.size()) * qint64(sizeof(QChar));
        m_heldGroupsFullLogged = false;
        if (getNode(Group, id)) {
            listed.append(id);
            continue;
        }
        RecentStore::Message newest;
        if (!store.newestGroupMessage(id, &newest))
            continue;
        const QString text = groupLine(newest.sender, newest.subject);
        BaseNode *node = makeGroupNode(id, newest.msgId, text,
                                       notFarAheadOfLocal(StoredTime::parse(newest.time)));
        if (!node)
            continue;
        RecentModel::recentNode(node)->unreadCount = store.groupUnread(id);
        m_nodes.insert(recentKey(Group, id), node);
        insertByTime(node);
        writeRow(node, false);
        listed.append(id);
    }
    if (listed.isEmpty())
        return;
    dropOverflow();
    updateTotal();
    for (const QString &id : qAsConst(listed))
        emit heldGroupListed(id);
}

void RecentManager::onApplicationsListed()
{
    if (!m_loaded || !applicationsListed())
        return;
    QStringList gone;
    for (BaseNode *node : m_model->root()->persons()) {
        auto *board = dynamic_cast<ChatBoardNode *>(node);
        if (!board)
            continue;
        if (const PluginInfo *entry = RecentModel::application(m_directory, board->appKey())) {
            board->setAppName(entry->name);
            m_model->updateData(node, {Qt::DisplayRole, Qt::DecorationRole});
        } else {
            gone << board->appKey();
        }
    }
    for (const QString &appKey : qAsConst(gone)) {
        reportUnlistedApplication(appKey);
        closeChat(Board, appKey);
    }

    addUnlistedBoards();
    dropOverflow();
    updateTotal();
}

void RecentManager::addUnlistedBoards()
{
    // Notices kept while their application was not listed yet.
    const RecentStore store = storeOf(m_directory);
    const auto wanted = [this](const QString &appKey) {
        return !getNode(Board, appKey) && RecentModel::application(m_directory, appKey);
    };
    for (const RecentStore::Row &row : store.newestUnreadNotices(wanted)) {
        BaseNode *node = makeBoardNode(row.id, row.msgId, row.text, StoredTime::parse(row.time));
        RecentModel::recentNode(node)->unreadCount = storeOf(m_directory).appUnread(row.id);
        m_nodes.insert(recentKey(Board, row.id), node);
        insertByTime(node);
        writeRow(node, false);
    }
}
