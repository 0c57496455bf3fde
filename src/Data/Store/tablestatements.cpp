/*
 * Gives the table stores their common ways to run SQL, all of which end in run() and so in
 * UserDatabase::runStatement. The helpers differ in what they do around it: some replace null
 * texts, some open the write batch first, and some take a result out of the query through a
 * callback. Lookups of many ids are cut into chunks of equal size, so their statement text stays
 * the same.
 */
#include "tablestatements.h"

#include "userdatabase.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// Only null strings are replaced; nulls of other types still reach the database as NULL.
void bindNullTextsEmpty(QVariantList &values)
{
    for (QVariant &value : values) {
        if (value.userType() == QMetaType::QString && value.toString().isNull())
            value = QStringLiteral("");
    }
}

} // namespace

void TableStatements::setDatabase(DatabaseSource database)
{
    m_database = std::move(database);
}

UserDatabase *TableStatements::database() const
{
    return m_database ? m_database() : nullptr;
}

bool TableStatements::run(const QString &statement, const QVariantList &values,
                          const std::function<void(QSqlQuery &)> &read) const
{
    return UserDatabase::runStatement(database(), statement, values, read);
}

// Opens no batch of its own, unlike change() and batchedChange(). The values come by copy so that
// they can be altered here.
bool TableStatements::write(const QString &statement, QVariantList values) const
{
    bindNullTextsEmpty(values);
    return run(statement, values);
}

int TableStatements::change(const QString &statement, const QVariantList &values) const
{
    // Must come before the statement, or the write would commit by itself instead of joining the
    // transaction.
    batch();
    int changed = 0;
    // The count is taken inside the callback, while the query that ran is still at hand; a failed
    // statement never calls it and leaves 0.
    run(statement, values, [&changed](QSqlQuery &query) { changed = query.numRowsAffected(); });
    return changed;
}

int TableStatements::batchedChange(const QString &statement, QVariantList values) const
{
    bindNullTextsEmpty(values);
    return change(statement, values);
}

bool TableStatements::exists(const QString &statement, const QVariantList &values) const
{
    bool found = false;
    run(statement, values, [&found](QSqlQuery &query) { found = query.next(); });
    return found;
}

int TableStatements::count(const QString &statement, const QVariantList &values) const
{
    int found = 0;
    run(statement, values, [&found](QSqlQuery &query) {
        if (query.next())
            found = query.value(0).toInt();
    });
    return found;
}

QString TableStatements::chunkOf(const QString &item)
{
    QStringList items;
    items.reserve(LookupChunk);
    for (int i = 0; i < LookupChunk; ++i)
        items << item;
    return items.join(QLatin1Char(','));
}

QVariantList TableStatements::chunkValues(const QStringList &ids, int from)
{
    QVariantList values;
    values.reserve(LookupChunk);
    // For 250 ids the chunk from 200 holds 50 ids and 50 NULLs. Each placeholder thus gets a
    // value, which runStatement requires before it uses a kept statement.
    for (int i = from; i < from + LookupChunk; ++i)
        values << (i < ids.size() ? QVariant(ids.at(i)) : QVariant(QVariant::String));
    return values;
}

void TableStatements::runChunks(const QString &statement, const QStringList &ids,
                                const std::function<void(QSqlQuery &)> &read) const
{
    // No ids means no statement at all. A chunk that fails does not stop the ones after it.
    for (int from = 0; from < ids.size(); from += LookupChunk)
        run(statement, chunkValues(ids, from), read);
}

QSet<QString> TableStatements::heldIds(const QString &table, const QStringList &ids) const
{
    // SQLite names the column of a VALUES list column1. Selecting it, not Msg_ID, returns the ids
    // as the caller spelled them, and the NULL filling equals nothing and so finds no row.
    const QString statement = QStringLiteral("SELECT asked.column1 FROM (VALUES %1) AS asked WHERE EXISTS "
                                             "(SELECT 1 FROM %2 WHERE Msg_ID = asked.column1)")
                                  .arg(chunkOf(QStringLiteral("(?)")), table);
    QSet<QString> found;
    runChunks(statement, ids, [&found](QSqlQuery &query) {
        while (query.next())
            found.insert(query.value(0).toString());
    });
    return found;
}

void TableStatements::batch() const
{
    if (UserDatabase *db = database())
        db->batchWrites();
}

QString TableStatements::boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
