#include "recentmanager.h"

#include "baserecentnode.h"
#include "chatboardnode.h"
#include "chatbulknode.h"
#include "chatfriendnode.h"
#include "chatgroupnode.h"
#include "chatpersonnode.h"
#include "conversationscreen.h"
#include "datamanager.h"
#include "depnode.h"
#include "groupdata.h"
#include "plugininfo.h"
#include "recentmodel.h"
#include "storedtime.h"
#include "Network/loginvalues.h"
#include "Network/messagestate.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// Bound as text: a null QString would be stored as NULL, which no later
// "Msg_ID = ?" matches.
QVariant text(const QString &value)
{
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

int count(const QString &sql, const QVariantList &values)
{
    QSqlQuery query;
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec() || !query.next())
        return 0;
    return query.value(0).toInt();
}

int appUnread(const QString &appId)
{
    return count(QStringLiteral("SELECT COUNT(*) FROM vel_Msg_App WHERE Msg_State = ? AND App_ID = ?"),
                 {int(MessageState::Unread), appId});
}

// Received one-to-one messages of a person not read yet.
int personUnread(const QString &userId)
{
    return count(QStringLiteral("SELECT COUNT(*) FROM vel_Msg WHERE User_ID = ? AND Msg_State = ? "
                                "AND Msg_Type = ? AND Msg_Sender = 'false'"),
                 {userId, int(MessageState::Unread), int(MessageType::Plain)});
}

int groupUnread(const QString &groupId)
{
    return count(QStringLiteral("SELECT COUNT(*) FROM vel_Msg_Group WHERE Group_ID = ? AND Msg_State = ?"),
                 {groupId, int(MessageState::Unread)});
}

// The name the group's newest stored message carries; null without one.
QString storedGroupName(const QString &groupId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT Group_Name FROM vel_Msg_Group WHERE Group_ID = ? AND Msg_ID <> '' "
                                 "ORDER BY rowid DESC LIMIT 1"));
    query.addBindValue(groupId);
    if (!query.exec() || !query.next())
        return QString();
    const QString name = query.value(0).toString();
    return name.isNull() ? QStringLiteral("") : name;
}

// Verification requests of a kind not answered yet.
int verifyUnread(int verifyKind)
{
    return count(QStringLiteral("SELECT COUNT(*) FROM vel_Msg_Verify WHERE Msg_State = ? AND Type = ?"),
                 {int(VerifyState::New), verifyKind});
}

QString verifyName(int kind)
{
    if (kind == 0)
        return RecentManager::tr("Friend verification");
    if (kind == 1)
        return RecentManager::tr("Group verification");
    return QString();
}

} // namespace

RecentManager::RecentManager(DataManager *directory)
    : QObject(directory)
    , m_directory(directory)
    , m_model(new RecentModel(directory, this))
{
}

RecentManager::~RecentManager()
{
    m_nodes.clear();
    delete m_model;
    m_model = nullptr;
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
            total += recent->m_unreadCount;
    }
    m_totalUnread = total;
    if (report)
        emit totalUnreadChanged(qMin(total, 999));
}

QString RecentManager::storedMsgId(BaseNode *node) const
{
    if (auto *bulk = dynamic_cast<ChatBulkNode *>(node))
        return bulk->m_senderId;
    BaseRecentNode *recent = RecentModel::recentNode(node);
    return recent ? recent->m_msgId : QString();
}

void RecentManager::writeRow(BaseNode *node, bool withTop)
{
    BaseRecentNode *recent = RecentModel::recentNode(node);
    if (!recent)
        return;
    // The replaced row takes the column's default when the pin is left out: not pinned.
    const QString statement = withTop
        ? QStringLiteral("INSERT OR REPLACE INTO vel_Recent_Contact (User_ID, Contact_Date, "
                         "Recent_MSG, Type, Msg_ID, ALWAYS_TOP) VALUES (?, ?, ?, ?, ?, ?)")
        : QStringLiteral("INSERT OR REPLACE INTO vel_Recent_Contact (User_ID, Contact_Date, "
                         "Recent_MSG, Type, Msg_ID) VALUES (?, ?, ?, ?, ?)");
    QVariantList values{text(RecentModel::conversationId(node)),
                        text(recent->m_time.isValid() ? StoredTime::text(recent->m_time) : QString()),
                        text(recent->m_lastText), int(node->nodeType()), text(storedMsgId(node))};
    if (withTop)
        values.append(recent->m_alwaysTop ? QStringLiteral("true") : QStringLiteral("false"));
    // Every update of a conversation rewrites its row, so the write joins
    // the current batch on the kept statement.
    m_directory->batchWrites();
    DataManager::runStatement(m_directory, statement, values);
}

void RecentManager::deleteRow(BaseNode *node)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("DELETE FROM vel_Recent_Contact WHERE User_ID = ? AND Type = ? AND Msg_ID = ?"));
    query.addBindValue(text(RecentModel::conversationId(node)));
    query.addBindValue(int(node->nodeType()));
    query.addBindValue(text(storedMsgId(node)));
    query.exec();
}

void RecentManager::removeRow(int row)
{
    BaseNode *node = m_model->root()->persons().value(row, nullptr);
    if (!node)
        return;
    for (auto it = m_nodes.begin(); it != m_nodes.end();) {
        if (it.value() == node)
            it = m_nodes.erase(it);
        else
            ++it;
    }
    m_model->removePerson(row);
}

// --- ordering ----------------------------------------------------------------

namespace {

bool pinnedOf(BaseNode *node)
{
    BaseRecentNode *recent = RecentModel::recentNode(node);
    return recent && recent->m_alwaysTop;
}

QDateTime timeOf(BaseNode *node)
{
    BaseRecentNode *recent = RecentModel::recentNode(node);
    return recent ? recent->m_time : QDateTime::currentDateTime();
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

// --- building nodes ------------------------------------------------------------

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
        return new ChatGroupNode(record->kind(), msgId, text, record->name(), id, time, m_model, groups);
    // Before the server's group list has come, a group known from an earlier
    // run is shown as it was stored, so the list is complete at start.
    QString name;
    int kind = 0;
    bool shield = false;
    if (!groups->storedGroup(id, &name, &kind, &shield)) {
        // Messages of a group may come before its record (a login brings the
        // waiting pushes before the group list): listed under the name they
        // carry, as a group until the list says more.
        name = storedGroupName(id);
        if (name.isNull())
            return nullptr;
    }
    auto *node = new ChatGroupNode(kind, msgId, text, name, id, time, m_model, groups);
    node->groupData()->setName(name);
    node->groupData()->setShieldFlag(shield);
    return node;
}

BaseNode *RecentManager::makeBulkNode(const QString &bulkId, const QString &senderId,
                                      const QString &text, const QDateTime &time)
{
    const QString name = m_directory->getPersonData(senderId)->name();
    return new ChatBulkNode(tr("Bulk-%1").arg(name), bulkId, text, senderId, time, m_model);
}

void RecentManager::loadNode(int nodeType, const QString &id, const QDateTime &time,
                             const QString &msgId, const QString &text, bool top,
                             QStringList &presence)
{
    BaseNode *node = nullptr;
    int unread = 0;
    Type kind = Person;
    switch (nodeType) {
    case BaseNode::Person:
        node = new ChatPersonNode(msgId, text, id, time, m_model);
        unread = personUnread(id);
        queuePresence(node, presence);
        break;
    case BaseNode::Group:
        kind = Group;
        node = makeGroupNode(id, msgId, text, time);
        if (node)
            unread = groupUnread(id);
        break;
    case BaseNode::Bulk:
        kind = Bulk;
        node = makeBulkNode(id, msgId, text, time);
        break;
    case BaseNode::Board: {
        kind = Board;
        const PluginInfo *entry = RecentModel::application(m_directory, id);
        if (!entry)
            break;
        node = new ChatBoardNode(id, entry->name, msgId, text, time, m_model);
        unread = appUnread(id);
        break;
    }
    case BaseNode::Verify: {
        kind = Verify;
        const int verifyKind = id.mid(7).toInt();
        node = new ChatFriendNode(verifyKind, id, verifyName(verifyKind), msgId, text, time, m_model);
        unread = verifyUnread(verifyKind);
        break;
    }
    default:
        break;
    }
    BaseRecentNode *recent = RecentModel::recentNode(node);
    if (!recent) {
        delete node;
        return;
    }
    const QString key = recentKey(kind, id);
    if (isListed(m_nodes.value(key, nullptr))) {
        // Two rows whose ids differ only in case: one entry.
        delete node;
        return;
    }
    recent->m_alwaysTop = top;
    recent->m_unreadCount = unread;
    m_nodes.insert(key, node);
    m_model->root()->addPerson(node);
}

void RecentManager::readSettings()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_model->velBeginResetModel();

    QSqlQuery query;
    query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS vel_Recent_Contact ("
                              "User_ID varchar(50) COLLATE NOCASE PRIMARY KEY, Contact_Date datetime, "
                              "Recent_MSG varchar(50), Type int default '0', Msg_ID varchar(50), "
                              "ALWAYS_TOP bool DEFAULT 'false')"));
    // Rows are selected by comparing with the text 'false': the keyword false
    // would store 0 in the rows written without the column, and they would
    // never load again.
    query.exec(QStringLiteral("ALTER TABLE vel_Recent_Contact ADD ALWAYS_TOP bool DEFAULT 'false'"));

    QStringList presence;
    for (const QString &top : {QStringLiteral("true"), QStringLiteral("false")}) {
        QSqlQuery rows;
        rows.prepare(QStringLiteral("SELECT Type, User_ID, Contact_Date, Msg_ID, Recent_MSG "
                                    "FROM vel_Recent_Contact WHERE ALWAYS_TOP = ? ORDER BY Contact_Date DESC"));
        rows.addBindValue(top);
        if (!rows.exec())
            continue;
        while (rows.next()) {
            loadNode(rows.value(0).toInt(), rows.value(1).toString(),
                     StoredTime::parse(rows.value(2).toString()), rows.value(3).toString(),
                     rows.value(4).toString(), top == QLatin1String("true"), presence);
        }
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
    updateTotal(false);
}

QList<BaseNode *> RecentManager::loadUnlisted(QStringList &presence)
{
    // A conversation's row is written after its messages are committed: a
    // program killed in between left unread messages without one.
    const struct
    {
        int nodeType;
        Type kind;
        const char *newest; // the newest unread row of each conversation
        const char *row;
    } sources[] = {
        {BaseNode::Person, Person,
         "SELECT User_ID, MAX(rowid) FROM vel_Msg WHERE Msg_State = ? AND Msg_Type = ? AND Msg_Sender = 'false' "
         "GROUP BY User_ID",
         "SELECT Msg_ID, Msg_Subject, Send_Time FROM vel_Msg WHERE rowid = ?"},
        {BaseNode::Group, Group,
         "SELECT Group_ID, MAX(rowid) FROM vel_Msg_Group WHERE Msg_State = ? AND Msg_Sender = 'false' "
         "AND Msg_ID <> '' GROUP BY Group_ID",
         "SELECT Msg_ID, Sender_Name || ': ' || Msg_Subject, Send_Time FROM vel_Msg_Group WHERE rowid = ?"},
    };
    QList<BaseNode *> found;
    for (const auto &source : sources) {
        QSqlQuery newest;
        newest.prepare(QLatin1String(source.newest));
        newest.addBindValue(int(MessageState::Unread));
        if (source.kind == Person)
            newest.addBindValue(int(MessageType::Plain));
        if (!newest.exec())
            continue;
        while (newest.next()) {
            const QString id = newest.value(0).toString();
            if (id.isEmpty() || getNode(source.kind, id))
                continue;
            QSqlQuery row;
            row.prepare(QLatin1String(source.row));
            row.addBindValue(newest.value(1));
            if (!row.exec() || !row.next())
                continue;
            loadNode(source.nodeType, id, StoredTime::parse(row.value(2).toString()), row.value(0).toString(),
                     row.value(1).toString(), false, presence);
            if (BaseNode *node = getNode(source.kind, id))
                found.append(node);
        }
    }
    return found;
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
    if (kind == Person) {
        QSqlQuery query;
        query.prepare(QStringLiteral("SELECT Msg_ID, Msg_Subject, Send_Time FROM vel_Msg WHERE User_ID = ? "
                                     "AND Msg_Type = ? ORDER BY Send_Time DESC LIMIT 1"));
        query.addBindValue(id);
        query.addBindValue(int(MessageType::Plain));
        if (query.exec() && query.next()) {
            node = new ChatPersonNode(query.value(0).toString(), query.value(1).toString(), id,
                                      StoredTime::parse(query.value(2).toString()), m_model);
            checkPresence(node);
        } else {
            node = new ChatPersonNode(QString(), QString(), id, QDateTime(), m_model);
        }
    } else if (kind == Group) {
        QSqlQuery query;
        query.prepare(QStringLiteral("SELECT Msg_ID, Msg_Subject, Send_Time, Sender_Name FROM vel_Msg_Group "
                                     "WHERE Group_ID = ? ORDER BY Send_Time DESC LIMIT 1"));
        query.addBindValue(id);
        if (query.exec() && query.next()) {
            const QString sender = query.value(3).toString();
            const QString subject = query.value(1).toString();
            node = makeGroupNode(id, query.value(0).toString(),
                                 sender.isEmpty() ? subject : sender + QLatin1Char(':') + subject,
                                 StoredTime::parse(query.value(2).toString()));
        } else {
            node = makeGroupNode(id, QString(), QString(), QDateTime());
        }
        if (!node)
            return nullptr;
    } else {
        QSqlQuery query;
        query.prepare(QStringLiteral("SELECT User_ID, Send_Time, Msg_Subject FROM vel_Msg WHERE Msg_ID = ?"));
        query.addBindValue(id);
        if (query.exec() && query.next()) {
            node = makeBulkNode(id, query.value(0).toString(), query.value(2).toString(),
                                StoredTime::parse(query.value(1).toString()));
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

const ConversationScreen *RecentManager::s_screen = nullptr;

void RecentManager::setScreen(const ConversationScreen *screen)
{
    s_screen = screen;
}

bool RecentManager::isShown(RecentManager::Type kind, const QString &id) const
{
    return s_screen && s_screen->isShown(kind, id);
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
        recent->m_lastText = text;
        if (kind != Bulk)
            recent->m_msgId = msgId;
        recent->m_time = time;
        recent->m_unreadCount = qMax(0, recent->m_unreadCount + increment);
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
        node = new ChatPersonNode(msgId, text, id, time, m_model);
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
        if (const PluginInfo *entry = RecentModel::application(m_directory, id)) {
            node = new ChatBoardNode(id, entry->name, msgId, text, time, m_model);
            unread += appUnread(id);
        }
        break;
    case Verify: {
        const int verifyKind = id.mid(7).toInt();
        node = new ChatFriendNode(verifyKind, id, verifyName(verifyKind), msgId, text, time, m_model);
        unread += verifyUnread(verifyKind);
        break;
    }
    }
    if (!node) {
        m_nodes.remove(key);
        return increment;
    }
    RecentModel::recentNode(node)->m_unreadCount = qMax(0, unread);

    m_directory->dbtransaction();
    m_nodes.insert(key, node);
    insertByTime(node);
    updateTotal();
    writeRow(node, false);
    while (m_model->root()->personCount() > MaxRows) {
        const int last = m_model->root()->personCount() - 1;
        BaseNode *dropped = m_model->root()->persons().at(last);
        deleteRow(dropped);
        removeRow(last);
        updateTotal();
    }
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
    RecentModel::recentNode(node)->m_unreadCount = 0;
    updateTotal();
    m_model->updateData(node, {Qt::DecorationRole});
}

void RecentManager::changeUnread(RecentManager::Type kind, const QString &id, int delta)
{
    BaseNode *node = getNode(kind, id);
    if (!node)
        return;
    BaseRecentNode *recent = RecentModel::recentNode(node);
    recent->m_unreadCount = qMax(0, recent->m_unreadCount + delta);
    updateTotal();
    m_model->updateData(node, {Qt::DecorationRole});
}

void RecentManager::setTop(BaseNode *node, bool top)
{
    BaseRecentNode *recent = RecentModel::recentNode(node);
    if (!recent)
        return;
    recent->m_alwaysTop = top;
    if (recent->m_time.isValid()) {
        moveByTime(node);
        QSqlQuery query;
        query.prepare(QStringLiteral("UPDATE vel_Recent_Contact SET ALWAYS_TOP = ? WHERE User_ID = ? AND Type = ?"));
        query.addBindValue(top ? QStringLiteral("true") : QStringLiteral("false"));
        query.addBindValue(text(RecentModel::conversationId(node)));
        query.addBindValue(int(node->nodeType()));
        query.exec();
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
        recent->m_lastText.clear();
        recent->m_time = QDateTime();
        m_model->updateData(node, {Qt::DisplayRole});
    }
    if (kind < Person || kind > Verify)
        return;
    QSqlQuery query;
    query.prepare(QStringLiteral("DELETE FROM vel_Recent_Contact WHERE User_ID = ? AND Type = ?"));
    query.addBindValue(text(id));
    query.addBindValue(int(BaseNode::typeOf(kind)));
    query.exec();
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
        if (recent->m_msgId == msgId) {
            recent->m_lastText = notice;
            recent->m_msgId = QStringLiteral("");
            m_model->updateData(node, {Qt::DisplayRole});
        }
    }
    QSqlQuery query;
    query.prepare(QStringLiteral("UPDATE vel_Recent_Contact SET Recent_MSG = ?, Msg_ID = '' "
                                 "WHERE User_ID = ? AND Type = ? AND Msg_ID = ?"));
    query.addBindValue(text(notice));
    query.addBindValue(text(id));
    query.addBindValue(int(BaseNode::typeOf(kind)));
    query.addBindValue(text(msgId));
    query.exec();
}

void RecentManager::onPluginImageChange(QString key)
{
    if (BaseNode *node = getNode(Board, key))
        m_model->updateData(node, {Qt::DisplayRole});
}
