#include "recentmanager.h"

#include "baserecentnode.h"
#include "chatbulknode.h"
#include "chatfriendnode.h"
#include "chatpersonnode.h"
#include "conversationscreen.h"
#include "datamanager.h"
#include "depnode.h"
#include "recentmodel.h"
#include "Data/Store/recentstore.h"
#include "Data/Store/storedtime.h"
#include "Network/fieldbounds.h"
#include "Network/loginvalues.h"
#include "Network/servertime.h"

#include <QVariant>
#include <utility>

RecentStore RecentManager::storeOf(DataManager *directory)
{
    return RecentStore(*directory->userDatabase());
}

QString RecentManager::verifyName(int kind)
{
    if (kind == 0)
        return RecentManager::tr("Friend verification");
    if (kind == 1)
        return RecentManager::tr("Group verification");
    return QString();
}

// A stored time was judged by the server's clock when it came, which may run
// ahead of a slow local one; only what no clock explains is brought back.
QDateTime RecentManager::notFarAheadOfLocal(const QDateTime &stored)
{
    return FieldBounds::notFarAhead(stored, QDateTime::currentDateTime().addSecs(ServerTime::MaxSkewSecs));
}

// A group row's text as a live message writes it: "Name: text".
QString RecentManager::groupLine(const QString &sender, const QString &subject)
{
    return sender.isEmpty() ? subject : sender + QStringLiteral(": ") + subject;
}

RecentManager::RecentManager(DataManager *directory)
    : QObject()
    , m_directory(directory)
    , m_model(std::make_unique<RecentModel>(directory))
{
}

RecentManager::~RecentManager()
{
    m_nodes.clear();
}

QString RecentManager::recentKey(RecentManager::Type kind, const QString &id)
{
    switch (kind) {
    case Person:
        return QStringLiteral("person#") + id;
    case Group:
        return QStringLiteral("group#") + id;
    case Bulk:
        return QStringLiteral("bulk#") + id;
    case Board:
        return QStringLiteral("app#") + id;
    case Verify:
        return id;
    default:
        return QString();
    }
}

int RecentManager::rowOf(BaseNode *node) const
{
    const QVector<BaseNode *> &rows = m_model->root()->persons();
    for (int i = rows.size() - 1; i >= 0; --i) {
        if (rows.at(i) == node)
            return i;
    }
    return -1;
}

bool RecentManager::isListed(BaseNode *node) const
{
    return node && node->parent() == m_model->root();
}

BaseNode *RecentManager::getNode(RecentManager::Type kind, const QString &id) const
{
    const QString key = recentKey(kind, id);
    if (key.isEmpty())
        return nullptr;
    BaseNode *node = m_nodes.value(key, nullptr);
    return isListed(node) ? node : nullptr;
}

BaseNode *RecentManager::foundChatNode(RecentManager::Type kind, const QString &id) const
{
    return getNode(kind, id);
}

void RecentManager::updateTotal(bool report)
{
    int total = 0;
    for (BaseNode *node : m_model->root()->persons()) {
        if (BaseRecentNode *recent = RecentModel::recentNode(node))
            total += recent->unreadCount;
    }
    m_totalUnread = total;
    if (report && m_totalHolds > 0)
        m_totalHeld = true;
    else if (report)
        emit totalUnreadChanged(qMin(total, 999));
}

RecentManager::TotalHold::TotalHold(RecentManager &recent)
    : m_recent(recent)
{
    ++m_recent.m_totalHolds;
}

RecentManager::TotalHold::~TotalHold()
{
    if (--m_recent.m_totalHolds > 0 || !std::exchange(m_recent.m_totalHeld, false))
        return;
    emit m_recent.totalUnreadChanged(qMin(m_recent.m_totalUnread, 999));
}

QString RecentManager::storedMsgId(BaseNode *node) const
{
    if (auto *bulk = dynamic_cast<ChatBulkNode *>(node))
        return bulk->senderId();
    BaseRecentNode *recent = RecentModel::recentNode(node);
    return recent ? recent->msgId : QString();
}

void RecentManager::writeRow(BaseNode *node, bool withTop)
{
    BaseRecentNode *recent = RecentModel::recentNode(node);
    if (!recent)
        return;
    const RecentStore::Row row{int(node->nodeType()), RecentModel::conversationId(node),
                               recent->time.isValid() ? StoredTime::text(recent->time) : QString(),
                               storedMsgId(node), recent->lastText};
    // Every update of a conversation rewrites its row, so the write joins
    // the current batch on the kept statement.
    m_directory->batchWrites();
    storeOf(m_directory).writeRow(row, withTop ? QVariant(recent->alwaysTop) : QVariant());
}

void RecentManager::deleteRow(BaseNode *node)
{
    storeOf(m_directory).deleteRow(RecentModel::conversationId(node), int(node->nodeType()), storedMsgId(node));
}

void RecentManager::dropOverflow()
{
    if (m_model->root()->personCount() <= MaxRows)
        return;
    while (m_model->root()->personCount() > MaxRows) {
        // The current row stays: dropping it would make the row above it
        // current and open that conversation's page, once per new
        // conversation while a stream of them arrives.
        int last = m_model->root()->personCount() - 1;
        if (m_screen && isCurrentRow(m_model->root()->persons().at(last)))
            --last;
        BaseNode *dropped = m_model->root()->persons().at(last);
        deleteRow(dropped);
        removeRow(last);
    }
}

bool RecentManager::isCurrentRow(BaseNode *node) const
{
    return m_screen->isCurrent(BaseNode::kindOf(node->nodeType()), RecentModel::conversationId(node));
}

void RecentManager::removeRow(int row)
{
    BaseNode *node = m_model->root()->persons().value(row, nullptr);
    if (!node)
        return;
    // Found by its key: a stream of new conversations drops a row each.
    const QString key = recentKey(BaseNode::kindOf(node->nodeType()), RecentModel::conversationId(node));
    const auto entry = m_nodes.find(key);
    if (entry != m_nodes.end() && entry.value() == node) {
        m_nodes.erase(entry);
    } else {
        for (auto it = m_nodes.begin(); it != m_nodes.end();) {
            if (it.value() == node)
                it = m_nodes.erase(it);
            else
                ++it;
        }
    }
    m_model->removePerson(row);
}

// --- ordering ----------------------------------------------------------------

namespace {

bool pinnedOf(BaseNode *node)
{
    BaseRecentNode *recent = RecentModel::recentNode(node);
    return recent && recent->alwaysTop;
}

QDateTime timeOf(BaseNode *node)
{
    BaseRecentNode *recent = RecentModel::recentNode(node);
    return recent ? recent->time : QDateTime::currentDateTime();
}

// Where a node of that flag and time belongs among the rows, skipping one
// row; the row count when it belongs at the end.
int placeOf(const QVector<BaseNode *> &rows, bool pinned, const QDateTime &time, int skip)
{
    for (int i = 0; i < rows.size(); ++i) {
        if (i == skip)
            continue;
        const bool rowPinned = pinnedOf(rows.at(i));
        if (rowPinned == pinned && timeOf(rows.at(i)) < time)
            return i;
        if (pinned && rowPinned != pinned)
            return i;
    }
    return rows.size();
}

} // namespace

void RecentManager::insertByTime(BaseNode *node)
{
    const QVector<BaseNode *> &rows = m_model->root()->persons();
    m_model->insertPerson(node, placeOf(rows, pinnedOf(node), timeOf(node), -1));
}

void RecentManager::moveByTime(BaseNode *node)
{
    const QVector<BaseNode *> &rows = m_model->root()->persons();
    const int from = rowOf(node);
    if (from < 0)
        return;
    const int j = placeOf(rows, pinnedOf(node), timeOf(node), from);
    if (j >= rows.size())
        m_model->movePerson(from, rows.size() - 1);
    else
        m_model->movePerson(from, from < j ? j - 1 : j);
}

void RecentManager::insertToTop(BaseNode *node)
{
    const QVector<BaseNode *> &rows = m_model->root()->persons();
    int position = 0;
    if (!pinnedOf(node)) {
        while (position < rows.size() && pinnedOf(rows.at(position)))
            ++position;
    }
    m_model->insertPerson(node, position);
}

void RecentManager::moveToTop(BaseNode *node)
{
    const QVector<BaseNode *> &rows = m_model->root()->persons();
    const int from = rowOf(node);
    if (from < 0)
        return;
    int target = 0;
    if (!pinnedOf(node)) {
        // The pinned rows above it, the node itself not counted.
        for (int i = 0; i < rows.size(); ++i) {
            if (i == from)
                continue;
            if (!pinnedOf(rows.at(i)))
                break;
            ++target;
        }
    }
    m_model->movePerson(from, target);
}

// --- opening and recording -----------------------------------------------------

BaseNode *RecentManager::updateItem(RecentManager::Type kind, const QString &id)
{
    if (kind < Person || kind > Verify)
        return nullptr;
    if (BaseNode *node = getNode(kind, id)) {
        if (kind == Person || kind == Group) {
            moveToTop(node);
            return node;
        }
        if (kind == Bulk)
            return node;
    }
    if (kind == Board || kind == Verify)
        return nullptr;

    BaseNode *node = nullptr;
    const RecentStore store = storeOf(m_directory);
    RecentStore::Message newest;
    if (kind == Person) {
        if (store.newestPersonMessage(id, &newest)) {
            node = new ChatPersonNode(newest.msgId, newest.subject, id, StoredTime::parse(newest.time), m_model.get());
            checkPresence(node);
        } else {
            node = new ChatPersonNode(QString(), QString(), id, QDateTime(), m_model.get());
        }
    } else if (kind == Group) {
        if (store.newestGroupMessage(id, &newest)) {
            const QString &sender = newest.sender;
            const QString &subject = newest.subject;
            node = makeGroupNode(id, newest.msgId, groupLine(sender, subject),
                                 StoredTime::parse(newest.time));
        } else {
            node = makeGroupNode(id, QString(), QString(), QDateTime());
        }
        if (!node)
            return nullptr;
    } else {
        if (store.bulkMessage(id, &newest)) {
            node = makeBulkNode(id, newest.sender, newest.subject, StoredTime::parse(newest.time));
        } else {
            const LoginValues *login = m_directory->loginValues();
            node = makeBulkNode(id, login ? login->userId : QString(), QString(), QDateTime::currentDateTime());
        }
    }
    m_nodes.insert(recentKey(kind, id), node);
    insertToTop(node);
    return node;
}

bool RecentManager::mayListMessage(RecentManager::Type kind, const QString &id, const QString &msgId) const
{
    BaseNode *node = getNode(kind, id);
    return !RecentModel::recentNode(node) || storedMsgId(node) == msgId;
}

bool RecentManager::isShown(RecentManager::Type kind, const QString &id) const
{
    return m_screen && m_screen->isShown(kind, id);
}

int RecentManager::updateItem(const QDateTime &time, RecentManager::Type kind, const QString &msgId,
                              const QString &id, const QString &text, int increment)
{
    if ((kind == Person || kind == Group) && isShown(kind, id))
        increment = 0;
    if (kind < Person || kind > Verify)
        return increment;

    const QString key = recentKey(kind, id);
    if (BaseNode *node = getNode(kind, id)) {
        BaseRecentNode *recent = RecentModel::recentNode(node);
        recent->setLastText(text);
        if (kind != Bulk)
            recent->msgId = msgId;
        recent->time = time;
        recent->unreadCount = qMax(0, recent->unreadCount + increment);
        updateTotal();
        writeRow(node, true);
        moveByTime(node);
        m_model->updateData(node, {});
        return increment;
    }

    BaseNode *node = nullptr;
    int unread = increment;
    switch (kind) {
    case Person: {
        node = new ChatPersonNode(msgId, text, id, time, m_model.get());
        checkPresence(node);
        break;
    }
    case Group:
        node = makeGroupNode(id, msgId, text, time);
        break;
    case Bulk:
        node = makeBulkNode(id, msgId, text, time);
        break;
    case Board:
        node = makeBoardNode(id, msgId, text, time);
        if (node)
            unread += storeOf(m_directory).appUnread(id);
        break;
    case Verify: {
        const int verifyKind = id.mid(7).toInt();
        node = new ChatFriendNode(verifyKind, id, verifyName(verifyKind), msgId, text, time, m_model.get());
        unread += storeOf(m_directory).verifyUnread(verifyKind);
        break;
    }
    }
    if (!node) {
        m_nodes.remove(key);
        return increment;
    }
    RecentModel::recentNode(node)->unreadCount = qMax(0, unread);

    m_directory->dbtransaction();
    m_nodes.insert(key, node);
    insertByTime(node);
    writeRow(node, false);
    dropOverflow();
    updateTotal();
    m_directory->dbcommit();
    return increment;
}

// --- unread counts, pinning, removal --------------------------------------------

void RecentManager::cheanUnread(RecentManager::Type kind, const QString &id)
{
    if (kind != Person && kind != Group && kind != Bulk)
        return;
    BaseNode *node = getNode(kind, id);
    if (!node)
        return;
    RecentModel::recentNode(node)->unreadCount = 0;
    updateTotal();
    m_model->updateData(node, {Qt::DecorationRole});
}

void RecentManager::changeUnread(RecentManager::Type kind, const QString &id, int delta)
{
    BaseNode *node = getNode(kind, id);
    if (!node)
        return;
    BaseRecentNode *recent = RecentModel::recentNode(node);
    recent->unreadCount = qMax(0, recent->unreadCount + delta);
    updateTotal();
    m_model->updateData(node, {Qt::DecorationRole});
}

void RecentManager::setTop(BaseNode *node, bool top)
{
    BaseRecentNode *recent = RecentModel::recentNode(node);
    if (!recent)
        return;
    recent->alwaysTop = top;
    if (recent->time.isValid()) {
        moveByTime(node);
        storeOf(m_directory).setPinned(RecentModel::conversationId(node), int(node->nodeType()), top);
    } else {
        moveToTop(node);
        writeRow(node, true);
    }
    m_model->updateData(node, {AlwaysTopRole});
}

void RecentManager::closeChat(RecentManager::Type kind, const QString &id)
{
    BaseNode *node = getNode(kind, id);
    if (!node)
        return;
    deleteRow(node);
    removeRow(rowOf(node));
    m_nodes.remove(recentKey(kind, id));
    updateTotal();
}

void RecentManager::closeAllChat()
{
    for (int row = m_model->root()->personCount() - 1; row >= 0; --row) {
        const QModelIndex index = m_model->index(row, 0);
        closeChat(BaseNode::kindOf(index.data(NodeTypeRole).toInt()), index.data(IdRole).toString());
    }
}

void RecentManager::removePerson(BaseNode *node)
{
    const int row = rowOf(node);
    if (row < 0)
        return;
    removeRow(row);
    updateTotal();
}

void RecentManager::cheanChat(RecentManager::Type kind, const QString &id)
{
    BaseNode *node = getNode(kind, id);
    if (node && kind == Bulk)
        return;
    if (node) {
        BaseRecentNode *recent = RecentModel::recentNode(node);
        recent->lastText.clear();
        recent->time = QDateTime();
        m_model->updateData(node, {Qt::DisplayRole});
    }
    if (kind < Person || kind > Verify)
        return;
    storeOf(m_directory).deleteConversation(id, int(BaseNode::typeOf(kind)));
}

void RecentManager::withoutItem(RecentManager::Type kind, const QString &id, const QString &msgId,
                                const QString &notice)
{
    if (kind < Person || kind > Verify)
        return;
    if (kind == Bulk) {
        if (BaseNode *node = getNode(kind, msgId)) {
            removeRow(rowOf(node));
            m_nodes.remove(recentKey(kind, msgId));
            updateTotal();
        }
    } else if (BaseNode *node = getNode(kind, id)) {
        BaseRecentNode *recent = RecentModel::recentNode(node);
        if (recent->msgId == msgId) {
            recent->setLastText(notice);
            recent->msgId = QStringLiteral("");
            m_model->updateData(node, {Qt::DisplayRole});
        }
    }
    storeOf(m_directory).replaceMessage(id, int(BaseNode::typeOf(kind)), msgId, notice);
}

void RecentManager::onPluginImageChange(QString key)
{
    if (BaseNode *node = getNode(Board, key))
        m_model->updateData(node, {Qt::DisplayRole});
}
