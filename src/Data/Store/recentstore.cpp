/*
 * Keeps the list of recent conversations in vel_Recent_Contact and answers questions about their
 * messages by asking the stores that own the message tables. The methods on the table itself each
 * run one statement with bound values, and the reading ones collect their result in a lambda that
 * walks the open query. The others build a message store for that single call with on() and
 * reshape the ListedMessage values it gives into a Row or a Message. Ids, texts and pins are bound
 * through text() and pinText(), so that writes and later comparisons use the same stored form.
 */
#include "recentstore.h"

#include "groupmessagestore.h"
#include "noticestore.h"
#include "personmessagestore.h"
#include "storedtime.h"
#include "userdatabase.h"
#include "verifymessagestore.h"
#include "Network/fieldbounds.h"
#include "Network/messagestate.h"

#include <QPair>
#include <QSqlQuery>

namespace {

// Bound as text: a null QString would be stored as NULL, which no later
// "Msg_ID = ?" matches.
QVariant text(const QString &value)
{
    // Only a null string is swapped; the literal is empty but not null, so SQLite gets '' and an
    // equality test can match it.
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

// The column's default is the text 'false', so the pin is written and compared as text too. A bool
// would be bound as 1 or 0 and never equal that text.
QString pinText(bool pinned)
{
    return pinned ? QStringLiteral("true") : QStringLiteral("false");
}

// The message tables' own store on the same database.
template <typename Store>
Store on(UserDatabase &database)
{
    // The lambda holds the address by value, so the store works after this function returns, for
    // as long as the database object lives.
    UserDatabase *const kept = &database;
    Store store;
    store.setDatabase([kept] { return kept; });
    return store;
}

// The order of the messages is kept and chatId becomes the row's id. The type stays 0 in each row,
// so a caller must know from its own request which kind it asked for.
QVector<RecentStore::Row> listRows(const QVector<ListedMessage> &messages)
{
    QVector<RecentStore::Row> rows;
    rows.reserve(messages.size());
    for (const ListedMessage &message : messages)
        rows.append({0, message.chatId, message.time, message.msgId, message.subject});
    return rows;
}

// The result is true so that callers can chain this after a lookup with &&: when the lookup fails
// this is not run, and the caller's message stays as it was.
bool listMessage(const ListedMessage &found, RecentStore::Message *message)
{
    *message = {found.msgId, found.subject, found.time, found.sender};
    return true;
}

} // namespace

RecentStore::RecentStore(UserDatabase &database)
    : m_database(database)
{
}

// The unread counts are not kept here: each call asks the table's store again, so there is nothing
// to refresh after a message is read.
int RecentStore::appUnread(const QString &appId) const
{
    return on<NoticeStore>(m_database).unreadCount(appId);
}

int RecentStore::personUnread(const QString &userId) const
{
    return on<PersonMessageStore>(m_database).unreadCount(userId);
}

int RecentStore::groupUnread(const QString &groupId) const
{
    return on<GroupMessageStore>(m_database).unreadCount(groupId);
}

int RecentStore::verifyUnread(int verifyKind) const
{
    return on<VerifyMessageStore>(m_database).unreadCount(verifyKind);
}

QVector<RecentStore::Row> RecentStore::rows(bool pinned) const
{
    // The pin is compared with its text: rows written without the column
    // hold the default 'false'.
    QVector<Row> found;
    // The values follow the placeholders, so the length of the cut comes before the pin. SQLite's
    // substr counts characters from 1, hence the 1 for the start of the text.
    UserDatabase::runStatement(&m_database,
                               QStringLiteral("SELECT Type, User_ID, Contact_Date, Msg_ID, "
                                              "substr(Recent_MSG, 1, ?) FROM vel_Recent_Contact "
                                              "WHERE ALWAYS_TOP = ? ORDER BY Contact_Date DESC"),
                               {FieldBounds::Subject, pinText(pinned)}, [&found](QSqlQuery &query) {
                                   while (query.next()) {
                                       // The braces fill Row by position (type, id, time, msgId,
                                       // text). The SELECT list has that same order, and the two
                                       // must change together.
                                       found.append({query.value(0).toInt(), query.value(1).toString(),
                                                     query.value(2).toString(), query.value(3).toString(),
                                                     query.value(4).toString()});
                                   }
                               });
    return found;
}

QVector<RecentStore::Row> RecentStore::newestUnread(Conversation::Kind kind, int limit) const
{
    // Every kind other than Group is answered from the person messages.
    const QVector<ListedMessage> newest = kind == Conversation::Group
                                              ? on<GroupMessageStore>(m_database).newestUnread(limit)
                                              : on<PersonMessageStore>(m_database).newestUnread(limit);
    return listRows(newest);
}

QVector<RecentStore::Row>
RecentStore::newestUnreadNotices(const std::function<bool(const QString &appKey)> &wanted) const
{
    return listRows(on<NoticeStore>(m_database).newestUnread(wanted));
}

bool RecentStore::newestPersonMessage(const QString &userId, Message *message) const
{
    ListedMessage found;
    return on<PersonMessageStore>(m_database).newestPlain(userId, &found) && listMessage(found, message);
}

bool RecentStore::newestGroupMessage(const QString &groupId, Message *message) const
{
    ListedMessage found;
    return on<GroupMessageStore>(m_database).newest(groupId, &found) && listMessage(found, message);
}

bool RecentStore::bulkMessage(const QString &msgId, Message *message) const
{
    ListedMessage found;
    return on<PersonMessageStore>(m_database).bulkMessage(msgId, &found) && listMessage(found, message);
}

// The length test leaves rows that are short enough unwritten, so a second run changes nothing; a
// null text fails the test and stays null.
void RecentStore::trimTexts()
{
    UserDatabase::runStatement(&m_database,
                               QStringLiteral("UPDATE vel_Recent_Contact SET Recent_MSG = substr(Recent_MSG, 1, ?) "
                                              "WHERE length(Recent_MSG) > ?"),
                               {FieldBounds::Subject, FieldBounds::Subject});
}

// User_ID alone is the table's primary key, compared without regard to ASCII case, so REPLACE
// removes the earlier row for that id whatever its type. The earlier pin goes with it: a caller
// who wants to keep it has to pass it in.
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
    // Both statements name these five columns in this order and the pin comes last, so one list
    // serves both and only the longer one needs the extra value.
    QVariantList values{text(row.id), text(row.time), text(row.text), row.type, text(row.msgId)};
    if (withPin)
        values.append(pinText(pinned.toBool()));
    UserDatabase::runStatement(&m_database, statement, values);
}

void RecentStore::setPinned(const QString &id, int type, bool pinned)
{
    UserDatabase::runStatement(&m_database,
                               QStringLiteral("UPDATE vel_Recent_Contact SET ALWAYS_TOP = ? "
                                              "WHERE User_ID = ? AND Type = ?"),
                               {pinText(pinned), text(id), type});
}

// The message id is part of the condition so that a row which has moved on survives: if the
// conversation now shows m2, deleting for m1 removes nothing.
void RecentStore::deleteRow(const QString &id, int type, const QString &msgId)
{
    UserDatabase::runStatement(&m_database,
                               QStringLiteral("DELETE FROM vel_Recent_Contact WHERE User_ID = ? AND Type = ? "
                                              "AND Msg_ID = ?"),
                               {text(id), type, text(msgId)});
}

void RecentStore::deleteConversation(const QString &id, int type)
{
    UserDatabase::runStatement(&m_database,
                               QStringLiteral("DELETE FROM vel_Recent_Contact WHERE User_ID = ? AND Type = ?"),
                               {text(id), type});
}

// The row changes only while it still shows that message. Its Msg_ID is then emptied, so a later
// deleteRow() or touchMessage() for the withdrawn id no longer finds it; Contact_Date is
// untouched, so the conversation keeps its place in the list.
void RecentStore::replaceMessage(const QString &id, int type, const QString &msgId, const QString &notice)
{
    UserDatabase::runStatement(&m_database,
                               QStringLiteral("UPDATE vel_Recent_Contact SET Recent_MSG = ?, Msg_ID = '' "
                                              "WHERE User_ID = ? AND Type = ? AND Msg_ID = ?"),
                               {text(notice), text(id), type, text(msgId)});
}

// The row is found by message id alone, and its new time can move the conversation within the
// lists ordered by Contact_Date.
void RecentStore::touchMessage(const QString &msgId, const QDateTime &time)
{
    UserDatabase::runStatement(&m_database,
                               QStringLiteral("UPDATE vel_Recent_Contact SET Contact_Date = ? WHERE Msg_ID = ?"),
                               {StoredTime::text(time), text(msgId)});
}

// With type 3, below set gives the rows of types 0, 1 and 2 but not 3 itself; without it only type
// 3 is given. Both statements take the one bound value.
QVector<RecentStore::Row> RecentStore::kinds(int type, bool below) const
{
    static const QString only =
        QStringLiteral("SELECT User_ID, Type FROM vel_Recent_Contact WHERE Type = ? ORDER BY Contact_Date DESC");
    static const QString lower =
        QStringLiteral("SELECT User_ID, Type FROM vel_Recent_Contact WHERE Type < ? ORDER BY Contact_Date DESC");
    QVector<Row> found;
    UserDatabase::runStatement(&m_database, below ? lower : only, {type}, [&found](QSqlQuery &query) {
        while (query.next()) {
            // Time, message id and text are not selected and stay empty, so such a row is not fit
            // to be handed to writeRow().
            Row row;
            row.id = query.value(0).toString();
            row.type = query.value(1).toInt();
            found.append(row);
        }
    });
    return found;
}

QStringList RecentStore::ids(int type) const
{
    QStringList found;
    UserDatabase::runStatement(&m_database,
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
    return on<PersonMessageStore>(m_database).bulkReceivers(msgId, receivers);
}
