/*
 * Keeps favourites in vel_Collection_Msg and reads their bodies back, cut to a given length. The
 * adding methods leave a favourite already stored as it is, either by looking for its id first or
 * by ignoring the conflict. Reading tries StoredPrefix first, which fetches just the start of a
 * body, and turns to SQL's substr where that does not work. The save path is kept apart from the
 * body and can be set later, once the row exists.
 */
#include "collectionstore.h"

#include "storedprefix.h"
#include "storedtime.h"
#include "userdatabase.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTextCodec>
#include <QVariant>
#include <QVector>

#include <limits>

void CollectionStore::addCollectionMsgLog(const QString &msgId, const QString &senderId, const QString &senderName,
                                          const QString &source, const QDateTime &createTime, int msgFlag, int msgType,
                                          const QString &content, const QString &savePath)
{
    batch();
    // The look has to come first: on a conflict INSERT OR REPLACE deletes the old row, and a
    // Save_path set since it was added would go with it.
    if (exists(QStringLiteral("SELECT 1 FROM vel_Collection_Msg WHERE Msg_ID = ?"), {msgId}))
        return;
    write(QStringLiteral("INSERT OR REPLACE INTO vel_Collection_Msg (Msg_ID, Sender_ID, Sender_Name, "
                         "Source, Create_Time, Msg_Flag, Msg_Type, Msg_Content, Save_path) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          {msgId, senderId, senderName, source, StoredTime::text(createTime), msgFlag, msgType, content, savePath});
}

namespace {

// Checked a slice at a time, so that no copy of a long text is made.
bool isUtf8(const QByteArray &bytes)
{
    constexpr int Slice = 64 * 1024;
    // 106 is the MIB number of UTF-8.
    QTextCodec *codec = QTextCodec::codecForMib(106);
    // The state carries an unfinished character over to the next slice: a three-byte character
    // with one byte at the end of a slice is completed by the next two and not counted as invalid.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    for (int at = 0; at < bytes.size(); at += Slice) {
        codec->toUnicode(bytes.constData() + at, qMin(Slice, bytes.size() - at), &state);
        if (state.invalidChars > 0)
            return false;
    }
    // Nor may it end inside a character.
    return state.remainingChars == 0;
}

// The first chars UTF-16 units of the text in that row, read straight from
// the file without loading the rest of a body of megabytes; false where the
// file cannot give them so.
bool readStart(StoredPrefix &reader, qint64 row, int chars, QString *content)
{
    // A length of 0 or less is refused too, which sends the callers to substr. For 100 chars the
    // limit below is 300 bytes of UTF-8 or 200 of UTF-16. The product is taken in 64 bits and then
    // capped, since the default length, the largest int, would overflow when multiplied.
    if (!reader.usable() || chars <= 0)
        return false;
    // No character takes more than three bytes of UTF-8, or two of UTF-16,
    // for each unit it gives.
    const int most = int(qMin<qint64>(qint64(chars) * (reader.unitBytes() == 1 ? 3 : 2),
                                      std::numeric_limits<int>::max()));
    qint64 bytes = 0;
    // With both bounds equal, a body up to that size comes whole and a longer one gives its first
    // bytes up to it.
    if (!reader.read(row, most, most, content, &bytes))
        return false;
    // ASCII gives one unit per byte, so the 300 bytes read for 100 chars may hold 300 units. Where
    // the hundredth is the first half of a surrogate pair, the cut falls before it and leaves 99.
    if (content->size() > chars)
        content->truncate(content->at(chars - 1).isHighSurrogate() ? chars - 1 : chars);
    return true;
}

} // namespace

bool CollectionStore::isUtf8Database() const
{
    bool utf8 = false;
    run(QStringLiteral("PRAGMA encoding"), {}, [&utf8](QSqlQuery &query) {
        utf8 = query.next() && query.value(0).toString() == QLatin1String("UTF-8");
    });
    return utf8;
}

std::unique_ptr<StoredPrefix> CollectionStore::prefixReader() const
{
    const QSqlDatabase db = database() ? database()->database() : UserDatabase::connection();
    return std::make_unique<StoredPrefix>(db, "vel_Collection_Msg", "Msg_Content");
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
    // As in addCollectionMsgLog, this guards the stored row from the REPLACE. A null QByteArray
    // would bind as SQL NULL, which the cast keeps, so the statement's last value swaps it for one
    // that is not null.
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
    const std::unique_ptr<StoredPrefix> reader = prefixReader();
    if (reader->usable()) {
        // The rows first, then the start of each body on its own.
        QVector<qint64> textRows;
        // Sorted by Create_Time as stored, before it is parsed, so the order relies on
        // StoredTime::text writing times that sort by date. A body not stored as text gets -1, and
        // its content stays empty.
        run(QStringLiteral("SELECT Msg_ID, Sender_ID, Sender_Name, Source, Create_Time, "
                           "CASE WHEN typeof(Msg_Content) = 'text' THEN rowid ELSE -1 END "
                           "FROM vel_Collection_Msg ORDER BY Create_Time"),
            {}, [&](QSqlQuery &query) {
                while (query.next()) {
                    rows.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                                 query.value(3).toString(), StoredTime::parse(query.value(4).toString()), QString()});
                    // Appended in step with rows, so that one index names the same favourite in
                    // both lists.
                    textRows.append(query.value(5).toLongLong());
                }
            });
        for (int i = 0; i < rows.size(); ++i) {
            // The fallback finds the favourite again by its id. Its result is not needed: the row
            // stays in the list even if no body could be read.
            if (textRows.at(i) >= 0 && !readStart(*reader, textRows.at(i), contentChars, &rows[i].content))
                collectionContent(rows.at(i).id, &rows[i].content, contentChars);
        }
        return rows;
    }
    // substr counts whole characters where readStart counts UTF-16 units: for a contentChars of
    // 10, ten emoji outside the basic plane come back as 20 units here, but only five of them
    // there.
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
    // No such favourite; *content is left as it was.
    if (row < 0)
        return false;
    if (text && readStart(*prefixReader(), row, contentChars, content))
        return true;
    // Reached for a body not stored as text, or one that readStart could not give. A NULL body
    // ends up here and yields an empty string with true, since the favourite itself exists.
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
    // An unknown id and a favourite with no saved path look the same to the caller: both give an
    // empty string.
    run(QStringLiteral("SELECT Save_path FROM vel_Collection_Msg WHERE Msg_ID = ?"), {id}, [&path](QSqlQuery &query) {
        if (query.next())
            path = query.value(0).toString();
    });
    return path;
}

void CollectionStore::setCollectionSavePath(const QString &id, const QString &path)
{
    // Changes an existing row only, so the favourite must be added first; for an unknown id
    // nothing is stored and nothing reported.
    write(QStringLiteral("UPDATE vel_Collection_Msg SET Save_path = ? WHERE Msg_ID = ?"), {path, id});
}

void CollectionStore::removeCollection(const QString &id)
{
    // Only the row goes; whatever Save_path names on disk is not touched here, so a caller that
    // needs the path must read it before this.
    write(QStringLiteral("DELETE FROM vel_Collection_Msg WHERE Msg_ID = ?"), {id});
}
