#ifndef TABLESTATEMENTS_H
#define TABLESTATEMENTS_H

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class QSqlQuery;
class UserDatabase;

// What every table store of the message side runs its SQL through: the
// user's database of the moment, asked at every statement. Without one the
// statements run on the user's connection, each prepared afresh, outside
// any batch.
class TableStatements
{
public:
    using DatabaseSource = std::function<UserDatabase *()>;

    void setDatabase(DatabaseSource database);
    UserDatabase *database() const;

    // Ids looked up together go LookupChunk to a statement, the last chunk
    // filled up with NULL, so one kept statement serves every chunk.
    static constexpr int LookupChunk = 100;

protected:
    bool run(const QString &statement, const QVariantList &values,
             const std::function<void(QSqlQuery &)> &read = {}) const;
    // Null texts are bound empty: NULL would never match "= ?" again.
    bool write(const QString &statement, QVariantList values) const;
    // Rows changed, the write joining the batch; 0 when the statement failed.
    int change(const QString &statement, const QVariantList &values) const;
    // change() with null texts bound empty.
    int batchedChange(const QString &statement, QVariantList values) const;
    // Whether the read finds a row.
    bool exists(const QString &statement, const QVariantList &values) const;
    // LookupChunk times item (e.g. "?"), comma-separated.
    static QString chunkOf(const QString &item);
    // The chunk of ids that begins at from, filled up with NULL.
    static QVariantList chunkValues(const QStringList &ids, int from);
    // The statement (its ids placed by chunkOf) run for each chunk of ids.
    void runChunks(const QString &statement, const QStringList &ids,
                   const std::function<void(QSqlQuery &)> &read) const;
    // Of ids, those some row of table holds as its Msg_ID, returned as asked
    // (the column may compare them without case).
    QSet<QString> heldIds(const QString &table, const QStringList &ids) const;
    // The first column of the first row as a number; 0 without one.
    int count(const QString &statement, const QVariantList &values) const;
    // Message writes come in bursts; they share the connection's write batch.
    void batch() const;

    static QString boolText(bool value);

private:
    DatabaseSource m_database;
};

#endif // TABLESTATEMENTS_H
