// What the packet handlers read and change in the message tables: read
// receipts, group messages filled in later, withdrawals and verifications.
#include "messagestore.h"

#include "storedtime.h"

namespace {

// Msg_Sender holds these words as text in vel_Msg, so a flag bound into a statement needs exactly
// this spelling to match the literals 'true' and 'false' in the other queries.
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// An unknown id returns false and leaves *row as it was. The fields are filled by position, so the
// order of the selected columns must follow that of ReceiptRow, and the last argument of rows()
// must equal their number.
bool MessageStore::receiptRow(const QString &msgId, ReceiptRow *row)
{
    const QList<QVariantList> found =
        rows(QStringLiteral("SELECT Msg_Type, User_ID, Msg_Sender FROM vel_Msg WHERE Msg_ID = ? LIMIT 1"), {msgId}, 3);
    if (found.isEmpty())
        return false;
    const QVariantList &first = found.first();
    *row = {first.at(0).toInt(), first.at(1).toString(), first.at(2).toString() == QLatin1String("true")};
    return true;
}

// The Msg_Sender test limits the change to messages the user sent: a received row with the same id
// keeps its state.
void MessageStore::markOwnRead(const QString &msgId)
{
    batchedChange(QStringLiteral("UPDATE vel_Msg SET Msg_State = ? WHERE Msg_ID = ? AND Msg_Sender = 'true'"),
                  {int(MessageState::Read), msgId});
}

// chatId is a group's id or the other person's id depending on group, and it is matched together
// with the message id, so a row of another conversation with the same id stays as it is.
void MessageStore::markReadElsewhere(const QString &msgId, bool group, const QString &chatId)
{
    if (group) {
        batchedChange(QStringLiteral("UPDATE vel_Msg_Group SET Msg_State = ? WHERE Msg_ID = ? AND Group_ID = ?"),
                      {int(MessageState::ReadElsewhere), msgId, chatId});
    } else {
        batchedChange(QStringLiteral("UPDATE vel_Msg SET Msg_State = ? WHERE Msg_ID = ? AND User_ID = ?"),
                      {int(MessageState::ReadElsewhere), msgId, chatId});
    }
}

void MessageStore::setSendTime(const QString &msgId, const QDateTime &time)
{
    // The time goes through StoredTime::text because the history queries compare and sort
    // Send_Time in that stored form.
    batchedChange(QStringLiteral("UPDATE vel_Msg SET Send_Time = ? WHERE Msg_ID = ?"), {StoredTime::text(time), msgId});
}

// An empty result means either an unknown id or a message stored without a subject; the two can't
// be told apart here.
QString MessageStore::subject(const QString &msgId)
{
    const QList<QVariantList> found =
        rows(QStringLiteral("SELECT Msg_Subject FROM vel_Msg WHERE Msg_ID = ? LIMIT 1"), {msgId}, 1);
    return found.isEmpty() ? QString() : found.first().at(0).toString();
}

// A row in state Read with empty content is a placeholder and does not count as stored. With only
// such a row for the id this returns false and groupPlaceholder returns true, so the body can
// still be filled in; once the content is set, the answers swap. Both tests must keep the same
// condition.
bool MessageStore::groupMessageStored(const QString &groupId, const QString &msgId)
{
    return !rows(QStringLiteral("SELECT 1 FROM vel_Msg_Group WHERE Msg_ID = ? AND Group_ID = ? "
                                "AND NOT (Msg_State = ? AND Msg_Content = '') LIMIT 1"),
                 {msgId, groupId, int(MessageState::Read)}, 1)
                .isEmpty();
}

// The counterpart of groupMessageStored: it finds the row that is already marked Read but still
// waits for its text. A message with no row at all gives false in both methods.
bool MessageStore::groupPlaceholder(const QString &groupId, const QString &msgId)
{
    return !rows(QStringLiteral("SELECT 1 FROM vel_Msg_Group WHERE Msg_ID = ? AND Group_ID = ? "
                                "AND Msg_State = ? AND Msg_Content = '' LIMIT 1"),
                 {msgId, groupId, int(MessageState::Read)}, 1)
                .isEmpty();
}

// Call this after groupPlaceholder has said yes, as the UPDATE itself tests the state but not the
// empty content. The row stays Read, so a message filled in late does not turn up as unread.
void MessageStore::fillGroupPlaceholder(const QString &groupId, const QString &msgId, const QString &body)
{
    batchedChange(QStringLiteral("UPDATE vel_Msg_Group SET Msg_Content = ? WHERE Msg_ID = ? AND Group_ID = ? "
                                 "AND Msg_State = ?"),
                  {body, msgId, groupId, int(MessageState::Read)});
}

// --- withdrawals -------------------------------------------------------------------

bool MessageStore::groupSender(const QString &groupId, const QString &msgId, QString *senderId, bool *own)
{
    // The sender has to be looked up before withdrawInGroup runs, because that blanks the id this
    // query searches by. When no row is found, neither output is written.
    const QList<QVariantList> found =
        rows(QStringLiteral("SELECT Sender_ID, Msg_Sender FROM vel_Msg_Group WHERE Msg_ID = ? AND Group_ID = ? LIMIT 1"),
             {msgId, groupId}, 2);
    if (found.isEmpty())
        return false;
    *senderId = found.first().at(0).toString();
    *own = found.first().at(1).toString() == QLatin1String("true");
    return true;
}

// The row is kept and turned into a notice line. Its id is emptied, so later lookups by msgId no
// longer find it, and a second withdrawal of the same message changes nothing.
void MessageStore::withdrawInGroup(const QString &groupId, const QString &msgId, const QString &notice)
{
    batchedChange(QStringLiteral("UPDATE vel_Msg_Group SET Msg_State = ?, Msg_Content = ?, Msg_Subject = ?, "
                                 "Msg_ID = '' WHERE Msg_ID = ? AND Group_ID = ?"),
                  {int(MessageState::Withdrawn), notice, notice, msgId, groupId});
    // The pinned copy lives in its own table and would go on showing the withdrawn text. It is
    // matched by the old id from the argument, so the blanking above does not disturb it.
    batchedChange(QStringLiteral("DELETE FROM vel_Group_Top WHERE Msg_ID = ? AND Group_ID = ?"), {msgId, groupId});
}

// Finds the conversation of a message the user sent, for when only the message id is known.
// User_ID is the conversation's key even in sent rows, so it does not name the sender.
bool MessageStore::ownRowOwner(const QString &msgId, QString *userId)
{
    const QList<QVariantList> found =
        rows(QStringLiteral("SELECT User_ID FROM vel_Msg WHERE Msg_ID = ? AND Msg_Sender = 'true' LIMIT 1"), {msgId}, 1);
    if (found.isEmpty())
        return false;
    *userId = found.first().at(0).toString();
    return true;
}

// Tells whether the row was sent or received, which is the own value withdrawInConversation needs.
// False as the return value means no such row, and *own is then unchanged; false in *own means a
// received message.
bool MessageStore::rowSender(const QString &msgId, const QString &userId, bool *own)
{
    const QList<QVariantList> found =
        rows(QStringLiteral("SELECT Msg_Sender FROM vel_Msg WHERE Msg_ID = ? AND User_ID = ? LIMIT 1"),
             {msgId, userId}, 1);
    if (found.isEmpty())
        return false;
    *own = found.first().at(0).toString() == QLatin1String("true");
    return true;
}

// As in a group, the row becomes a notice without an id. own is part of the match, so where a sent
// and a received row share id and person, only the one asked for is changed.
void MessageStore::withdrawInConversation(const QString &msgId, const QString &userId, bool own,
                                          const QString &notice)
{
    batchedChange(QStringLiteral("UPDATE vel_Msg SET Msg_State = ?, Msg_Content = ?, Msg_Subject = ?, Msg_ID = '' "
                                 "WHERE Msg_ID = ? AND User_ID = ? AND Msg_Sender = ?"),
                  {int(MessageState::Withdrawn), notice, notice, msgId, userId, boolText(own)});
}

// --- verifications -----------------------------------------------------------------

QList<MessageStore::VerifyRow> MessageStore::verifications(int kind, int rows, const QString &beforeTime,
                                                           const QString &beforeId)
{
    QString statement = QStringLiteral("SELECT User_ID, User_Name, Msg_ID, Send_Time, Msg_Content, Group_ID, "
                                       "Msg_State, Msg_Sender FROM vel_Msg_Verify WHERE Type = ?");
    QVariantList values{kind};
    // Null, not empty, means the first page. The boundary row itself is left out: after a page
    // ending at time T with id "m5", the next one takes "m4" of time T and everything earlier, but
    // not "m5" or "m6".
    if (!beforeTime.isNull()) {
        statement += QStringLiteral(" AND (Send_Time < ? OR (Send_Time = ? AND Msg_ID < ?))");
        values << beforeTime << beforeTime << beforeId;
    }
    // The order must use the same two columns as the boundary above, or pages would repeat or skip
    // rows that share a send time.
    statement += QStringLiteral(" ORDER BY Send_Time DESC, Msg_ID DESC LIMIT ?");
    values << rows;
    QList<VerifyRow> found;
    // The parameter rows hides the method of that name, hence this->.
    for (const QVariantList &row : this->rows(statement, values, 8)) {
        found.append({row.at(0).toString(), row.at(1).toString(), row.at(2).toString(), row.at(3).toString(),
                      row.at(4).toString(), row.at(5).toString(), row.at(6).toInt(), row.at(7).toInt()});
    }
    return found;
}

bool MessageStore::isVerificationKnown(const QString &msgId)
{
    return !rows(QStringLiteral("SELECT 1 FROM vel_Msg_Verify WHERE Msg_ID = ? LIMIT 1"), {msgId}, 1).isEmpty();
}

// The columns are not in the order of VerifyRow: the state comes before the group id, so the
// values must follow the statement and not the struct. Nothing here looks for an existing row;
// isVerificationKnown answers that.
void MessageStore::addVerification(const VerifyRow &row, int kind)
{
    batchedChange(QStringLiteral("INSERT INTO vel_Msg_Verify (User_ID, User_Name, Msg_ID, Send_Time, "
                                 "Msg_Content, Msg_State, Group_ID, Type, Msg_Sender) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {row.userId, row.userName, row.msgId, row.sendTime, row.content, row.state, row.groupId, kind,
                   row.sender});
}

// The old state is part of the match, so the change happens only from the expected state. After a
// move from 0 to 1, the same call again matches no row.
int MessageStore::changeVerificationState(const QString &msgId, int from, int to)
{
    return batchedChange(QStringLiteral("UPDATE vel_Msg_Verify SET Msg_State = ? WHERE Msg_ID = ? AND Msg_State = ?"),
                         {to, msgId, from});
}

// Moves all entries of one kind and direction at once, leaving those in other states alone.
// Msg_Sender is a number in this table, not the 'true' or 'false' text of the message tables.
int MessageStore::changeVerificationStates(int kind, int sender, int from, int to)
{
    return batchedChange(QStringLiteral("UPDATE vel_Msg_Verify SET Msg_State = ? WHERE Type = ? AND Msg_Sender = ? "
                                        "AND Msg_State = ?"),
                         {to, kind, sender, from});
}

// Sets the state whatever it was before; use changeVerificationState where the earlier state
// matters.
void MessageStore::setVerificationState(const QString &msgId, int state)
{
    batchedChange(QStringLiteral("UPDATE vel_Msg_Verify SET Msg_State = ? WHERE Msg_ID = ?"), {state, msgId});
}
