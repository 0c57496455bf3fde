#include "collectionstore.h"

#include "storedtime.h"
#include "userdatabase.h"

#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStringList>
#include <QTextCodec>
#include <QVariant>
#include <QVector>

#include <sqlite3.h>

void CollectionStore::addCollectionMsgLog(const QString &msgId, const QString &senderId, const QString &senderName,
                                          const QString &source, const QDateTime &createTime, int msgFlag, int msgType,
                                          const QString &content, const QString &savePath)
{
    batch();
    if (exists(QStringLiteral("SELECT 1 FROM vel_Collection_Msg WHERE Msg_ID = ?"), {msgId}))
        return;
    write(QStringLiteral("INSERT OR REPLACE INTO vel_Collection_Msg (Msg_ID, Sender_ID, Sender_Name, "
                         "Source, Create_Time, Msg_Flag, Msg_Type, Msg_Content, Save_path) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          {msgId, senderId, senderName, source, StoredTime::text(createTime), msgFlag, msgType, content, savePath});
}

namespace {

sqlite3 *nativeHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

// Checked a slice at a time, so that no copy of a long text is made.
bool isUtf8(const QByteArray &bytes)
{
    constexpr int Slice = 64 * 1024;
    QTextCodec *codec = QTextCodec::codecForMib(106);
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    for (int at = 0; at < bytes.size(); at += Slice) {
        codec->toUnicode(bytes.constData() + at, qMin(Slice, bytes.size() - at), &state);
        if (state.invalidChars > 0)
            return false;
    }
    // Nor may it end inside a character.
    return state.remainingChars == 0;
}

// Reads the start of bodies straight from the file, one row after another
// through one handle, without loading the rest of a body of megabytes.
class PrefixReader
{
public:
    explicit PrefixReader(sqlite3 *connection)
        : m_connection(connection)
    {
    }
    ~PrefixReader() { sqlite3_blob_close(m_blob); }
    PrefixReader(const PrefixReader &) = delete;
    PrefixReader &operator=(const PrefixReader &) = delete;

    bool usable() const { return m_connection != nullptr; }

    // The first chars UTF-16 units of the text in that row; false where the
    // file cannot give them so.
    bool read(qint64 row, int chars, QString *content)
    {
        if (!m_connection || chars <= 0)
            return false;
        if (!m_blob || sqlite3_blob_reopen(m_blob, row) != SQLITE_OK) {
            // A handle that failed to move is of no further use.
            sqlite3_blob_close(m_blob);
            m_blob = nullptr;
            if (sqlite3_blob_open(m_connection, "main", "vel_Collection_Msg", "Msg_Content", row, 0, &m_blob)
                != SQLITE_OK) {
                sqlite3_blob_close(m_blob);
                m_blob = nullptr;
                return false;
            }
        }
        // No character takes more than three bytes for each UTF-16 unit it gives.
        const int size = int(qMin<qint64>(sqlite3_blob_bytes(m_blob), qint64(chars) * 3));
        QByteArray bytes(size, Qt::Uninitialized);
        if (size > 0 && sqlite3_blob_read(m_blob, bytes.data(), size, 0) != SQLITE_OK)
            return false;
        // A character cut at the end stays in the decoder, not in the text.
        QTextDecoder decoder(QTextCodec::codecForMib(106), QTextCodec::IgnoreHeader);
        *content = decoder.toUnicode(bytes);
        if (content->size() > chars)
            content->truncate(content->at(chars - 1).isHighSurrogate() ? chars - 1 : chars);
        return true;
    }

private:
    sqlite3 *m_connection;
    sqlite3_blob *m_blob = nullptr;
};

} // namespace

bool CollectionStore::isUtf8Database() const
{
    bool utf8 = false;
    run(QStringLiteral("PRAGMA encoding"), {}, [&utf8](QSqlQuery &query) {
        utf8 = query.next() && query.value(0).toString() == QLatin1String("UTF-8");
    });
    return utf8;
}

sqlite3 *CollectionStore::prefixConnection() const
{
    const QSqlDatabase db = database() ? database()->database() : UserDatabase::connection();
    sqlite3 *connection = nativeHandle(db);
    return connection && isUtf8Database() ? connection : nullptr;
}

void CollectionStore::addCollectedUtf8(const QString &msgId, const QString &senderId, const QString &senderName,
                                       const QString &source, const QDateTime &createTime, const QByteArray &content)
{
    if (!isUtf8(content) || !isUtf8Database()) {
        addCollectionMsgLog(msgId, senderId, senderName, source, createTime, 0, 0, QString::fromUtf8(content),
                            QString());
        return;
    }
    batch();
    if (exists(QStringLiteral("SELECT 1 FROM vel_Collection_Msg WHERE Msg_ID = ?"), {msgId}))
        return;
    // Bound as bytes and cast: SQLite keeps them as the text they spell.
    write(QStringLiteral("INSERT OR REPLACE INTO vel_Collection_Msg (Msg_ID, Sender_ID, Sender_Name, "
                         "Source, Create_Time, Msg_Flag, Msg_Type, Msg_Content, Save_path) "
                         "VALUES (?, ?, ?, ?, ?, 0, 0, CAST(? AS TEXT), '')"),
          {msgId, senderId, senderName, source, StoredTime::text(createTime), content.isNull() ? QByteArray("") : content});
}

QStringList CollectionStore::collectionIds()
{
    QStringList ids;
    run(QStringLiteral("SELECT Msg_ID FROM vel_Collection_Msg"), {}, [&](QSqlQuery &query) {
        while (query.next())
            ids.append(query.value(0).toString());
    });
    return ids;
}

void CollectionStore::addCollectionRow(const CollectionRow &row)
{
    write(QStringLiteral("INSERT OR IGNORE INTO vel_Collection_Msg (Msg_ID, Sender_ID, Sender_Name, "
                         "Source, Create_Time, Msg_Flag, Msg_Type, Msg_Content, Save_path) "
                         "VALUES (?, ?, ?, ?, ?, 0, 0, ?, '')"),
          {row.id, row.senderId, row.senderName, row.source, StoredTime::text(row.created), row.content});
}

QList<CollectionStore::CollectionRow> CollectionStore::collectionRows(int contentChars)
{
    QList<CollectionRow> rows;
    PrefixReader reader(prefixConnection());
    if (reader.usable()) {
        // The rows first, then the start of each body on its own.
        QVector<qint64> textRows;
        run(QStringLiteral("SELECT Msg_ID, Sender_ID, Sender_Name, Source, Create_Time, "
                           "CASE WHEN typeof(Msg_Content) = 'text' THEN rowid ELSE -1 END "
                           "FROM vel_Collection_Msg ORDER BY Create_Time"),
            {}, [&](QSqlQuery &query) {
                while (query.next()) {
                    rows.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                                 query.value(3).toString(), StoredTime::parse(query.value(4).toString()), QString()});
                    textRows.append(query.value(5).toLongLong());
                }
            });
        for (int i = 0; i < rows.size(); ++i) {
            if (textRows.at(i) >= 0 && !reader.read(textRows.at(i), contentChars, &rows[i].content))
                collectionContent(rows.at(i).id, &rows[i].content, contentChars);
        }
        return rows;
    }
    run(QStringLiteral("SELECT Msg_ID, Sender_ID, Sender_Name, Source, Create_Time, substr(Msg_Content, 1, ?) "
                       "FROM vel_Collection_Msg ORDER BY Create_Time"),
        {contentChars}, [&rows](QSqlQuery &query) {
            while (query.next()) {
                rows.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                             query.value(3).toString(), StoredTime::parse(query.value(4).toString()),
                             query.value(5).toString()});
            }
        });
    return rows;
}

bool CollectionStore::collectionContent(const QString &id, QString *content, int contentChars)
{
    // The start of a long body is read alone: SQL would load all of it first.
    qint64 row = -1;
    bool text = false;
    run(QStringLiteral("SELECT rowid, typeof(Msg_Content) = 'text' FROM vel_Collection_Msg WHERE Msg_ID = ?"), {id},
        [&](QSqlQuery &query) {
            if (query.next()) {
                row = query.value(0).toLongLong();
                text = query.value(1).toBool();
            }
        });
    if (row < 0)
        return false;
    if (text && PrefixReader(prefixConnection()).read(row, contentChars, content))
        return true;
    bool found = false;
    run(QStringLiteral("SELECT substr(Msg_Content, 1, ?) FROM vel_Collection_Msg WHERE Msg_ID = ?"),
        {contentChars, id}, [&](QSqlQuery &query) {
        found = query.next();
        if (found)
            *content = query.value(0).toString();
    });
    return found;
}

QString CollectionStore::collectionSavePath(const QString &id)
{
    QString path;
    run(QStringLiteral("SELECT Save_path FROM vel_Collection_Msg WHERE Msg_ID = ?"), {id}, [&path](QSqlQuery &query) {
        if (query.next())
            path = query.value(0).toString();
    });
    return path;
}

void CollectionStore::setCollectionSavePath(const QString &id, const QString &path)
{
    write(QStringLiteral("UPDATE vel_Collection_Msg SET Save_path = ? WHERE Msg_ID = ?"), {path, id});
}

void CollectionStore::removeCollection(const QString &id)
{
    write(QStringLiteral("DELETE FROM vel_Collection_Msg WHERE Msg_ID = ?"), {id});
}
