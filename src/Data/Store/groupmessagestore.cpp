/*
 * Adds the group-only statements to the shared message table: storing a message, telling an empty
 * placeholder from a real one, reading and marking unread rows, and withdrawing. An id may already
 * have a row without its text, so callers ask groupMessageStored() and groupPlaceholder() before
 * choosing between addGroupLog() and fillGroupPlaceholder(). Lookups hand a callback to run() and
 * report through a found flag, leaving the output arguments untouched when no row matches.
 * Single-message changes match on both message id and group id.
 */
#include "groupmessagestore.h"

#include "storedtime.h"

#include <QSqlQuery>

GroupMessageStore::GroupMessageStore()
    : ConversationTable(Conversation::Group)
{
}

// Inserts without looking for an existing row of that id. The values are bound by position, so
// their order has to follow the column list exactly.
void GroupMessageStore::addGroupLog(const QString &groupId, const QString &groupName, const QString &msgId,
                                    const QDateTime &time, const QString &content, const QString &subject, bool own,
                                    MessageState::State state, const QString &senderId, const QString &senderName,
                                    int msgFlag, int msgType, int platform)
{
    batch();
    write(QStringLiteral("INSERT INTO vel_Msg_Group (Group_ID, Group_Name, Msg_ID, Send_Time, "
                         "Msg_Content, Msg_Subject, Msg_Sender, Msg_State, Msg_Flag, Sender_ID, "
                         "Sender_Name, Msg_Type, PlatForm) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          {groupId, groupName, msgId, StoredTime::text(time), content, subject, boolText(own), int(state), msgFlag,
           senderId, senderName, msgType, platform});
}

// A placeholder is a row in state Read with empty content, and both conditions must hold for it to
// be left out. An unread row with empty content therefore counts as stored, and so does a read row
// with the body "hi".
bool GroupMessageStore::groupMessageStored(const QString &groupId, const QString &msgId)
{
    return exists(QStringLiteral("SELECT 1 FROM vel_Msg_Group WHERE Msg_ID = ? AND Group_ID = ? "
                                 "AND NOT (Msg_State = ? AND Msg_Content = '') LIMIT 1"),
                  {msgId, groupId, int(MessageState::Read)});
}

// Tests the same pair of conditions as groupMessageStored(), but asks for them. An id without a
// row gives false from both methods, which is how a new message is told from one to be filled in.
bool GroupMessageStore::groupPlaceholder(const QString &groupId, const QString &msgId)
{
    return exists(QStringLiteral("SELECT 1 FROM vel_Msg_Group WHERE Msg_ID = ? AND Group_ID = ? "
                                 "AND Msg_State = ? AND Msg_Content = '' LIMIT 1"),
                  {msgId, groupId, int(MessageState::Read)});
}

// Matches on the read state and not on empty content, so groupPlaceholder() has to be asked first.
// The state stays Read, and the filled message does not turn up as unread.
void GroupMessageStore::fillGroupPlaceholder(const QString &groupId, const QString &msgId, const QString &body)
{
    batchedChange(QStringLiteral("UPDATE vel_Msg_Group SET Msg_Content = ? WHERE Msg_ID = ? AND Group_ID = ? "
                                 "AND Msg_State = ?"),
                  {body, msgId, groupId, int(MessageState::Read)});
}

// The send time of each UnreadRow is left empty because the query does not read it. Call this
// before markGroupReadHere(), after which the same rows no longer match.
QList<ConversationTable::UnreadRow> GroupMessageStore::unreadInGroup(const QString &groupId)
{
    QList<UnreadRow> unread;
    run(QStringLiteral("SELECT Msg_ID, Msg_Subject, Sender_ID FROM vel_Msg_Group WHERE Group_ID = ? "
                       "AND Msg_State = ? AND Msg_Sender = 'false'"),
        {groupId, int(MessageState::Unread)}, [&unread](QSqlQuery &query) {
            while (query.next()) {
                unread.append(
                    {query.value(0).toString(), QString(), query.value(1).toString(), query.value(2).toString()});
            }
        });
    return unread;
}

// Moves the rows unreadInGroup() lists from Unread to ReadElsewhere; own messages and rows in
// other states keep theirs.
void GroupMessageStore::markGroupReadHere(const QString &groupId)
{
    batchedChange(QStringLiteral("UPDATE vel_Msg_Group SET Msg_State = ? WHERE Group_ID = ? AND Msg_State = ? "
                                 "AND Msg_Sender = 'false'"),
                  {int(MessageState::ReadElsewhere), groupId, int(MessageState::Unread)});
}

int GroupMessageStore::unreadCount(const QString &groupId)
{
    return count(QStringLiteral("SELECT COUNT(*) FROM vel_Msg_Group WHERE Group_ID = ? AND Msg_State = ?"),
                 {groupId, int(MessageState::Unread)});
}

// Newest is decided by comparing Send_Time as stored, so the stored form has to sort in time
// order. Rows with equal times have no further ordering here.
bool GroupMessageStore::newest(const QString &groupId, ListedMessage *message)
{
    bool found = false;
    run(QStringLiteral("SELECT Msg_ID, Msg_Subject, Send_Time, Sender_Name FROM vel_Msg_Group "
                       "WHERE Group_ID = ? ORDER BY Send_Time DESC LIMIT 1"),
        {groupId}, [&](QSqlQuery &query) {
            if ((found = query.next()))
                *message = {groupId, query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                            query.value(3).toString()};
        });
    return found;
}

// Looks by message id alone, for callers that do not know the group, and takes the first row
// found. Only the exact text "true" in Msg_Sender makes the message own.
bool GroupMessageStore::groupOrigin(const QString &msgId, GroupOrigin *origin)
{
    bool found = false;
    run(QStringLiteral("SELECT Msg_Subject, Sender_ID, Msg_Sender FROM vel_Msg_Group WHERE Msg_ID = ?"), {msgId},
        [&](QSqlQuery &query) {
            if ((found = query.next())) {
                *origin = {query.value(0).toString(), query.value(1).toString(),
                           query.value(2).toString() == QLatin1String("true")};
            }
        });
    return found;
}

bool GroupMessageStore::groupSender(const QString &groupId, const QString &msgId, QString *senderId, bool *own)
{
    bool found = false;
    run(QStringLiteral("SELECT Sender_ID, Msg_Sender FROM vel_Msg_Group WHERE Msg_ID = ? AND Group_ID = ? LIMIT 1"),
        {msgId, groupId}, [&](QSqlQuery &query) {
            if (!(found = query.next()))
                return;
            *senderId = query.value(0).toString();
            *own = query.value(1).toString() == QLatin1String("true");
        });
    return found;
}

void GroupMessageStore::removeGroup(const QString &groupId)
{
    run(QStringLiteral("DELETE FROM vel_Msg_Group WHERE Group_ID = ?"), {groupId});
}

// Clearing Msg_ID takes the row out of reach of later lookups: once "m7" is withdrawn,
// groupMessageStored() is false for it and a second withdrawal changes nothing. The notice goes
// into the subject as well, so reads of the subject, such as newest(), show it instead of the old
// text.
void GroupMessageStore::withdrawInGroup(const QString &groupId, const QString &msgId, const QString &notice)
{
    batchedChange(QStringLiteral("UPDATE vel_Msg_Group SET Msg_State = ?, Msg_Content = ?, Msg_Subject = ?, "
                                 "Msg_ID = '' WHERE Msg_ID = ? AND Group_ID = ?"),
                  {int(MessageState::Withdrawn), notice, notice, msgId, groupId});
}
