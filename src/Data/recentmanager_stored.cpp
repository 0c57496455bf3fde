#include "recentmanager.h"

#include "baserecentnode.h"
#include "chatfriendnode.h"
#include "chatpersonnode.h"
#include "datamanager.h"
#include "depnode.h"
#include "recentmodel.h"
#include "Data/Store/recentstore.h"
#include "Data/Store/storedtime.h"

#include <memory>

// Loading the list from its stored rows at start, and the conversations
// whose unread messages were committed without a row.

void RecentManager::loadNode(int nodeType, const QString &id, const QDateTime &storedTime,
                             const QString &msgId, const QString &text, bool top,
                             QStringList &presence)
{
    // An older version kept a send time from outside as it came: one far
    // ahead would stay above every newer conversation.
    const QDateTime time = notFarAheadOfLocal(storedTime);
    BaseNode *node = nullptr;
    int unread = 0;
    Type kind = Person;
    switch (nodeType) {
    case BaseNode::Person:
        node = new ChatPersonNode(msgId, text, id, time, m_model.get());
        unread = storeOf(m_directory).personUnread(id);
        queuePresence(node, presence);
        break;
    case BaseNode::Group:
        kind = Group;
        node = makeGroupNode(id, msgId, text, time);
        if (node)
            unread = storeOf(m_directory).groupUnread(id);
        break;
    case BaseNode::Bulk:
        kind = Bulk;
        node = makeBulkNode(id, msgId, text, time);
        break;
    case BaseNode::Board:
        kind = Board;
        node = makeBoardNode(id, msgId, text, time);
        if (node)
            unread = storeOf(m_directory).appUnread(id);
        break;
    case BaseNode::Verify: {
        kind = Verify;
        const int verifyKind = id.mid(7).toInt();
        node = new ChatFriendNode(verifyKind, id, verifyName(verifyKind), msgId, text, time, m_model.get());
        unread = storeOf(m_directory).verifyUnread(verifyKind);
        break;
    }
    default:
        break;
    }
    std::unique_ptr<BaseNode> made(node);
    BaseRecentNode *recent = RecentModel::recentNode(node);
    if (!recent)
        return;
    const QString key = recentKey(kind, id);
    // Two rows whose ids differ only in case: one entry.
    if (isListed(m_nodes.value(key, nullptr)))
        return;
    recent->alwaysTop = top;
    recent->unreadCount = unread;
    m_nodes.insert(key, node);
    m_model->root()->addPerson(made.release());
}

void RecentManager::readSettings()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_model->velBeginResetModel();

    // Rows are selected by comparing ALWAYS_TOP with the text 'false', the
    // default the schema gives the column.
    QStringList presence;
    RecentStore store = storeOf(m_directory);
    store.trimTexts();
    for (bool pinned : {true, false}) {
        for (const RecentStore::Row &row : store.rows(pinned))
            loadNode(row.type, row.id, StoredTime::parse(row.time), row.msgId, row.text, pinned, presence);
    }
    const QList<BaseNode *> unlisted = loadUnlisted(presence);
    if (!presence.isEmpty()) {
        m_directory->addOnlineCheck(presence);
    }
    m_model->velEndResetModel();
    for (BaseNode *node : unlisted) {
        moveByTime(node);
        writeRow(node, false);
    }
    if (applicationsListed())
        addUnlistedBoards();
    updateTotal(false);
}

QList<BaseNode *> RecentManager::loadUnlisted(QStringList &presence)
{
    // A conversation's row is written after its messages are committed: a
    // program killed in between left unread messages without one. Only as
    // many as the list holds: any number of senders may have written.
    const struct
    {
        int nodeType;
        Type kind;
    } sources[] = {{BaseNode::Person, Person}, {BaseNode::Group, Group}};
    const RecentStore store = storeOf(m_directory);
    QList<BaseNode *> found;
    for (const auto &source : sources) {
        const Conversation::Kind kind = source.kind == Group ? Conversation::Group : Conversation::Person;
        for (const RecentStore::Row &row : store.newestUnread(kind, MaxRows)) {
            if (getNode(source.kind, row.id))
                continue;
            loadNode(source.nodeType, row.id, StoredTime::parse(row.time), row.msgId, row.text, false, presence);
            if (BaseNode *node = getNode(source.kind, row.id))
                found.append(node);
        }
    }
    return found;
}
