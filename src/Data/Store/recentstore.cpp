#include "recentstore.h"

#include "userdatabase.h"
#include "Network/messagestate.h"

#include <QPair>
#include <QSqlQuery>

namespace {

// Bound as text: a null QString would be stored as NULL, which no later
// "Msg_ID = ?" matches.
QVariant text(const QString &value)
{
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

QString pinText(bool pinned)
{
    return pinned ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

RecentStore::RecentStore(UserDatabase *database)
    : m_database(database)
{
}

int RecentStore::count(const QString &statement, const QVariantList &values) const
{
    int found = 0;
    UserDatabase::runStatement(m_database, statement, values, [&found](QSqlQuery &query) {
        if (query.next())
            found = query.value(0).toInt();
    });
    return found;
}

int RecentStore::appUnread(const QString &appId) const
{
    return count(QStringLiteral("SELECT COUNT(*) FROM vel_Msg_App WHERE Msg_State = ? AND App_ID = ?"),
                 {int(MessageState::Unread), appId});
}

int RecentStore::personUnread(const QString &userId) const
{
    return count(QStringLiteral("SELECT COUNT(*) FROM vel_Msg WHERE User_ID = ? AND Msg_State = ? "
                                "AND Msg_Type = ? AND Msg_Sender = 'false'"),
                 {userId, int(MessageState::Unread), int(MessageType::Plain)});
}

int RecentStore::groupUnread(const QString &groupId) const
{
    return count(QStringLiteral("SELECT COUNT(*) FROM vel_Msg_Group WHERE Group_ID = ? AND Msg_State = ?"),
                 {groupId, int(MessageState::Unread)});
}

int RecentStore::verifyUnread(int verifyKind) const
{
    return count(QStringLiteral("SELECT COUNT(*) FROM vel_Msg_Verify WHERE Msg_State = ? AND Type = ?"),
                 {int(VerifyState::New), verifyKind});
}

QString RecentStore::storedGroupName(const QString &groupId) const
{
    QString name;
    UserDatabase::runStatement(m_database,
                               QStringLiteral("SELECT Group_Name FROM vel_Msg_Group WHERE Group_ID = ? "
                                              "AND Msg_ID <> '' ORDER BY rowid DESC LIMIT 1"),
                               {groupId}, [&name](QSqlQuery &query) {
                                   if (query.next()) {
                                       name = query.value(0).toString();
                                       if (name.isNull())
                                           name = QStringLiteral("");
                                   }
                               });
    return name;
}

QVector<RecentStore::Row> RecentStore::rows(bool pinned) const
{
    // The pin is compared with its text: rows written without the column
    // hold the default 'false'.
    QVector<Row> found;
    UserDatabase::runStatement(m_database,
                               QStringLiteral("SELECT Type, User_ID, Contact_Date, Msg_ID, Recent_MSG "
                                              "FROM vel_Recent_Contact WHERE ALWAYS_TOP = ? "
                                              "ORDER BY Contact_Date DESC"),
                               {pinText(pinned)}, [&found](QSqlQuery &query) {
                                   while (query.next()) {
                                       found.append({query.value(0).toInt(), query.value(1).toString(),
                                                     query.value(2).toString(), query.value(3).toString(),
                                                     query.value(4).toString()});
                                   }
                               });
    return found;
}

QVector<RecentStore::Row> RecentStore::newestUnread(bool group) const
{
    const QString newest = group
        ? QStringLiteral("SELECT Group_ID, MAX(rowid) FROM vel_Msg_Group WHERE Msg_State = ? "
                         "AND Msg_Sender = 'false' AND Msg_ID <> '' GROUP BY Group_ID")
        : QStringLiteral("SELECT User_ID, MAX(rowid) FROM vel_Msg WHERE Msg_State = ? AND Msg_Type = ? "
                         "AND Msg_Sender = 'false' GROUP BY User_ID");
    const QString row = group
        ? QStringLiteral("SELECT Msg_ID, Sender_Name || ': ' || Msg_Subject, Send_Time FROM vel_Msg_Group "
                         "WHERE rowid = ?")
        : QStringLiteral("SELECT Msg_ID, Msg_Subject, Send_Time FROM vel_Msg WHERE rowid = ?");
    QVariantList values{int(MessageState::Unread)};
    if (!group)
        values.append(int(MessageType::Plain));
    QVector<QPair<QString, QVariant>> newestRows;
    UserDatabase::runStatement(m_database, newest, values, [&newestRows](QSqlQuery &query) {
        while (query.next())
            newestRows.append({query.value(0).toString(), query.value(1)});
    });
    QVector<Row> found;
    for (const auto &entry : qAsConst(newestRows)) {
        if (entry.first.isEmpty())
            continue;
        UserDatabase::runStatement(m_database, row, {entry.second}, [&](QSqlQuery &query) {
            if (query.next()) {
                found.append({0, entry.first, query.value(2).toString(), query.value(0).toString(),
                              query.value(1).toString()});
            }
        });
    }
    return found;
}

QVector<RecentStore::Row>
RecentStore::newestUnreadNotices(const std::function<bool(const QString &appKey)> &wanted) const
{
    QVector<QPair<QString, QVariant>> newestRows;
    UserDatabase::runStatement(m_database,
                               QStringLiteral("SELECT App_ID, MAX(rowid) FROM vel_Msg_App WHERE Msg_State = ? "
                                              "GROUP BY App_ID"),
                               {int(MessageState::Unread)}, [&newestRows](QSqlQuery &query) {
                                   while (query.next())
                                       newestRows.append({query.value(0).toString(), query.value(1)});
                               });
    QVector<Row> found;
    for (const auto &entry : qAsConst(newestRows)) {
        if (entry.first.isEmpty() || !wanted(entry.first))
            continue;
        UserDatabase::runStatement(m_database,
                                   QStringLiteral("SELECT Msg_ID, Msg_Subject, Send_Time FROM vel_Msg_App "
                                                  "WHERE rowid = ?"),
                                   {entry.second}, [&](QSqlQuery &query) {
                                       if (query.next()) {
                                           found.append({0, entry.first, query.value(2).toString(),
                                                         query.value(0).toString(), query.value(1).toString()});
                                       }
                                   });
    }
    return found;
}

bool RecentStore::message(const QString &statement, const QVariantList &values, Message *message) const
{
    bool found = false;
    UserDatabase::runStatement(m_database, statement, values, [&](QSqlQuery &query) {
        if (!query.next())
            return;
        found = true;
        message->msgId = query.value(0).toString();
        message->subject = query.value(1).toString();
        message->time = query.value(2).toString();
        message->sender = query.value(3).toString();
    });
    return found;
}

bool RecentStore::newestPersonMessage(const QString &userId, Message *message) const
{
    return this->message(QStringLiteral("SELECT Msg_ID, Msg_Subject, Send_Time, NULL FROM vel_Msg "
                                        "WHERE User_ID = ? AND Msg_Type = ? ORDER BY Send_Time DESC LIMIT 1"),
                         {userId, int(MessageType::Plain)}, message);
}

bool RecentStore::newestGroupMessage(const QString &groupId, Message *message) const
{
    return this->message(QStringLiteral("SELECT Msg_ID, Msg_Subject, Send_Time, Sender_Name FROM vel_Msg_Group "
                                        "WHERE Group_ID = ? ORDER BY Send_Time DESC LIMIT 1"),
                         {groupId}, message);
}

bool RecentStore::bulkMessage(const QString &msgId, Message *message) const
{
    return this->message(QStringLiteral("SELECT Msg_ID, Msg_Subject, Send_Time, User_ID FROM vel_Msg "
                                        "WHERE Msg_ID = ?"),
                         {msgId}, message);
}

void RecentStore::writeRow(const Row &row, const QVariant &pinned)
{
    // The replaced row takes the column's default when the pin is left out:
    // not pinned.
    const bool withPin = pinned.isValid();
    const QString statement = withPin
        ? QStringLiteral("INSERT OR REPLACE INTO vel_Recent_Contact (User_ID, Contact_Date, "
                         "Recent_MSG, Type, Msg_ID, ALWAYS_TOP) VALUES (?, ?, ?, ?, ?, ?)")
        : QStringLiteral("INSERT OR REPLACE INTO vel_Recent_Contact (User_ID, Contact_Date, "
                         "Recent_MSG, Type, Msg_ID) VALUES (?, ?, ?, ?, ?)");
    QVariantList values{text(row.id), text(row.time), text(row.text), row.type, text(row.msgId)};
    if (withPin)
        values.append(pinText(pinned.toBool()));
    UserDatabase::runStatement(m_database, statement, values);
}

void RecentStore::setPinned(const QString &id, int type, bool pinned)
{
    UserDatabase::runStatement(m_database,
                               QStringLiteral("UPDATE vel_Recent_Contact SET ALWAYS_TOP = ? "
                                              "WHERE User_ID = ? AND Type = ?"),
                               {pinText(pinned), text(id), type});
}

void RecentStore::deleteRow(const QString &id, int type, const QString &msgId)
{
    UserDatabase::runStatement(m_database,
                               QStringLiteral("DELETE FROM vel_Recent_Contact WHERE User_ID = ? AND Type = ? "
                                              "AND Msg_ID = ?"),
                               {text(id), type, text(msgId)});
}

void RecentStore::deleteConversation(const QString &id, int type)
{
    UserDatabase::runStatement(m_database,
                               QStringLiteral("DELETE FROM vel_Recent_Contact WHERE User_ID = ? AND Type = ?"),
                               {text(id), type});
}

void RecentStore::replaceMessage(const QString &id, int type, const QString &msgId, const QString &notice)
{
    UserDatabase::runStatement(m_database,
                               QStringLiteral("UPDATE vel_Recent_Contact SET Recent_MSG = ?, Msg_ID = '' "
                                              "WHERE User_ID = ? AND Type = ? AND Msg_ID = ?"),
                               {text(notice), text(id), type, text(msgId)});
}

QStringList RecentStore::ids(int type) const
{
    QStringList found;
    UserDatabase::runStatement(m_database,
                               QStringLiteral("SELECT User_ID FROM vel_Recent_Contact WHERE Type = ? "
                                              "ORDER BY Contact_Date DESC"),
                               {type}, [&found](QSqlQuery &query) {
                                   while (query.next())
                                       found.append(query.value(0).toString());
                               });
    return found;
}

bool RecentStore::bulkReceivers(const QString &msgId, QString *receivers) const
{
    bool found = false;
    UserDatabase::runStatement(m_database, QStringLiteral("SELECT Receive_Id FROM vel_Msg WHERE Msg_ID = ? LIMIT 1"),
                               {msgId}, [&found, receivers](QSqlQuery &query) {
                                   found = query.next();
                                   if (found)
                                       *receivers = query.value(0).toString();
                               });
    return found;
}
