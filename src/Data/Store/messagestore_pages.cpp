// What the conversation pages read and change in the message tables.
#include "messagestore.h"

#include "storedtime.h"

namespace {

QString messageTable(bool group)
{
    return group ? QStringLiteral("vel_Msg_Group") : QStringLiteral("vel_Msg");
}

QString ownerColumn(bool group)
{
    return group ? QStringLiteral("Group_ID") : QStringLiteral("User_ID");
}

// Group tip lines have no id, so the row number orders them there.
QString tieColumn(bool group)
{
    // Both columns serve as the second sort key after Send_Time. Their types differ, a number here
    // and text there, which is why the tie travels as a QVariant.
    return group ? QStringLiteral("rowid") : QStringLiteral("Msg_ID");
}

} // namespace

MessageStore::HistoryQuery MessageStore::historyQuery(bool group, const QString &chatId, const QString &columns,
                                                     const HistoryWindow &window)
{
    // The conversation index holds the owner, the send time and the tie in
    // this order, so a page is read off it newest first without a sort.
    const QString tie = tieColumn(group);
    HistoryQuery query;
    // The tie is selected after the caller's columns, so it is the last value of each row. Column
    // and table names can't be bound and are put into the text; the arg call with several strings
    // replaces them in one pass, so a percent sign inside columns is not taken for a marker.
    query.statement = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                          .arg(columns, tie, messageTable(group), ownerColumn(group));
    query.values = {chatId};
    // Values are bound by position, so each condition must append its values in the order its
    // question marks appear.
    if (window.before) {
        // Continues after the boundary row. With a boundary at time T and tie 42, a row of time T
        // with tie 41 comes next, while 42 is not repeated. Comparing the time alone would lose
        // the remaining rows of that same time.
        query.statement += QStringLiteral(" AND (Send_Time < ? OR (Send_Time = ? AND %1 < ?))").arg(tie);
        query.values << window.beforeTime << window.beforeTime << window.beforeTie;
    }
    // An invalid date means no lower limit. A row sent exactly at since is included, unlike the
    // boundary row above.
    if (window.since.isValid()) {
        query.statement += QStringLiteral(" AND Send_Time >= ?");
        query.values << StoredTime::text(window.since);
    }
    query.statement += QStringLiteral(" ORDER BY Send_Time DESC, %1 DESC").arg(tie);
    // Zero or a negative limit reads the whole window.
    if (window.limit > 0) {
        query.statement += QStringLiteral(" LIMIT ?");
        query.values << window.limit;
    }
    return query;
}

QList<QVariantList> MessageStore::history(bool group, const QString &chatId, const QString &columns, int width,
                                          const HistoryWindow &window)
{
    const HistoryQuery query = historyQuery(group, chatId, columns, window);
    // width counts the caller's columns only; one more is read for the tie that historyQuery adds,
    // so each row returned has width + 1 values.
    return rows(query.statement, query.values, width + 1);
}

// An empty list stands for a message this conversation doesn't hold, so callers must test for it
// before reading values. width must equal the number of names in columns.
QVariantList MessageStore::conversationRow(bool group, const QString &chatId, const QString &msgId,
                                           const QString &columns, int width)
{
    const QList<QVariantList> found =
        rows(QStringLiteral("SELECT %1 FROM %2 WHERE Msg_ID = ? AND %3 = ?")
                 .arg(columns, messageTable(group), ownerColumn(group)),
             {msgId, chatId}, width);
    return found.isEmpty() ? QVariantList() : found.first();
}

// Gives the two values that place a message in the history order, ready to serve as beforeTime and
// beforeTie of a HistoryWindow. For a group the tie is the row number, so it can't be replaced by
// the message id. The outputs are untouched when the message is not found.
bool MessageStore::historyPosition(bool group, const QString &chatId, const QString &msgId, QString *sendTime,
                                   QVariant *tie)
{
    const QVariantList row = conversationRow(group, chatId, msgId,
                                             QStringLiteral("Send_Time, %1").arg(tieColumn(group)), 2);
    if (row.isEmpty())
        return false;
    *sendTime = row.at(0).toString();
    *tie = row.at(1);
    return true;
}

// Removes the message rows alone. A group's pinned entries are in vel_Group_Top and need
// clearGroupTops.
void MessageStore::clearConversation(bool group, const QString &chatId)
{
    batchedChange(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(messageTable(group), ownerColumn(group)),
                  {chatId});
}

// Matches by message id without the conversation, so each row of the table with that id gets the
// new content.
void MessageStore::setContent(const QString &msgId, const QString &content, bool group)
{
    batchedChange(QStringLiteral("UPDATE %1 SET Msg_Content = ? WHERE Msg_ID = ?").arg(messageTable(group)),
                  {content, msgId});
}

// False means that no attachment row exists; a row with an empty path still returns true, so the
// caller has to look at *localPath as well.
bool MessageStore::attachmentFile(const QString &msgId, QString *localPath, QString *fileName)
{
    const QList<QVariantList> found =
        rows(QStringLiteral("SELECT Local_Path, File_Name FROM vel_Msg_Attach WHERE MSG_ID = ?"), {msgId}, 2);
    if (found.isEmpty())
        return false;
    *localPath = found.first().at(0).toString();
    *fileName = found.first().at(1).toString();
    return true;
}

// Group_ID names the conversation in a group row, so its author is read from Sender_ID; in the
// other table User_ID is used.
bool MessageStore::authorAndContent(const QString &msgId, bool group, QString *authorId, QString *content)
{
    const QList<QVariantList> found =
        rows(QStringLiteral("SELECT %1, Msg_Content FROM %2 WHERE Msg_ID = ?")
                 .arg(group ? QStringLiteral("Sender_ID") : QStringLiteral("User_ID"), messageTable(group)),
             {msgId}, 2);
    if (found.isEmpty())
        return false;
    *authorId = found.first().at(0).toString();
    *content = found.first().at(1).toString();
    return true;
}

// Lists only received messages of the Plain type that are still Unread. userId goes into each
// row's last field, as the query is already limited to that person.
QList<MessageStore::UnreadRow> MessageStore::unreadFrom(const QString &userId)
{
    QList<UnreadRow> unread;
    const QList<QVariantList> found =
        rows(QStringLiteral("SELECT Msg_ID, Send_Time, Msg_Subject FROM vel_Msg WHERE User_ID = ? "
                            "AND Msg_State = ? AND Msg_Type = ? AND Msg_Sender = 'false'"),
             {userId, int(MessageState::Unread), int(MessageType::Plain)}, 3);
    for (const QVariantList &row : found)
        unread.append({row.at(0).toString(), row.at(1).toString(), row.at(2).toString(), userId});
    return unread;
}

// Unlike unreadFrom this takes messages of every type. The send time stays empty because it is not
// read, and the last field holds the message's sender, which differs from row to row in a group.
QList<MessageStore::UnreadRow> MessageStore::unreadInGroup(const QString &groupId)
{
    QList<UnreadRow> unread;
    const QList<QVariantList> found =
        rows(QStringLiteral("SELECT Msg_ID, Msg_Subject, Sender_ID FROM vel_Msg_Group WHERE Group_ID = ? "
                            "AND Msg_State = ? AND Msg_Sender = 'false'"),
             {groupId, int(MessageState::Unread)}, 3);
    for (const QVariantList &row : found)
        unread.append({row.at(0).toString(), QString(), row.at(1).toString(), row.at(2).toString()});
    return unread;
}

// Call unreadInGroup first if the list is needed, since it finds nothing after this. The state
// written is ReadElsewhere and not Read, which keeps these rows out of the Read state that marks a
// placeholder in groupPlaceholder.
void MessageStore::markGroupReadHere(const QString &groupId)
{
    batchedChange(QStringLiteral("UPDATE vel_Msg_Group SET Msg_State = ? WHERE Group_ID = ? AND Msg_State = ? "
                                 "AND Msg_Sender = 'false'"),
                  {int(MessageState::ReadElsewhere), groupId, int(MessageState::Unread)});
}

QList<MessageStore::TopRow> MessageStore::groupTops(const QString &groupId)
{
    // Oldest first, the reverse of the history pages.
    QList<TopRow> tops;
    const QList<QVariantList> found =
        rows(QStringLiteral("SELECT Msg_ID, Msg_Content, Type, Send_Time FROM vel_Group_Top WHERE Group_ID = ? "
                            "ORDER BY Send_Time"),
             {groupId}, 4);
    for (const QVariantList &row : found)
        tops.append({row.at(0).toString(), row.at(1).toString(), row.at(2).toInt(), row.at(3).toString()});
    return tops;
}

// Unpins the message by its id; the message's own row is not touched.
void MessageStore::removeGroupTop(const QString &msgId)
{
    batchedChange(QStringLiteral("DELETE FROM vel_Group_Top WHERE Msg_ID = ?"), {msgId});
}

void MessageStore::clearGroupTops(const QString &groupId)
{
    batchedChange(QStringLiteral("DELETE FROM vel_Group_Top WHERE Group_ID = ?"), {groupId});
}

// Reads what a group message says of its source, with the sent flag turned from text into a bool.
// The fields are set by position and stay unchanged when the id is unknown.
bool MessageStore::groupOrigin(const QString &msgId, GroupOrigin *origin)
{
    const QList<QVariantList> found =
        rows(QStringLiteral("SELECT Msg_Subject, Sender_ID, Msg_Sender FROM vel_Msg_Group WHERE Msg_ID = ?"),
             {msgId}, 3);
    if (found.isEmpty())
        return false;
    const QVariantList &row = found.first();
    *origin = {row.at(0).toString(), row.at(1).toString(), row.at(2).toString() == QLatin1String("true")};
    return true;
}
