#ifndef CHATSQL_H
#define CHATSQL_H

#include "Data/datamanager.h"

#include <QSqlQuery>
#include <QVariant>
#include <QVariantList>

// Statements of the chat handlers on the per-user database of the directory
// they were handed (null: nothing runs), values bound in order. Writes join
// the connection's write batch.
namespace ChatSql {

// A null text would be stored as NULL, which no "= ?" finds again.
inline QVariantList bound(QVariantList values)
{
    for (QVariant &value : values) {
        if (value.userType() == QMetaType::QString && value.toString().isNull())
            value = QStringLiteral("");
    }
    return values;
}

// Rows changed; 0 when the statement failed.
inline int write(DataManager *data, const QString &statement, const QVariantList &values = {})
{
    if (data)
        data->batchWrites();
    int changed = 0;
    DataManager::runStatement(data, statement, bound(values),
                              [&changed](QSqlQuery &query) { changed = query.numRowsAffected(); });
    return changed;
}

// The rows of a read, `columns` wide.
inline QList<QVariantList> rows(DataManager *data, const QString &statement, const QVariantList &values,
                                int columns)
{
    QList<QVariantList> found;
    DataManager::runStatement(data, statement, values, [&](QSqlQuery &query) {
        while (query.next()) {
            QVariantList row;
            for (int i = 0; i < columns; ++i)
                row.append(query.value(i));
            found.append(row);
        }
    });
    return found;
}

// The first row of a read; empty when nothing matched.
inline QVariantList firstRow(DataManager *data, const QString &statement, const QVariantList &values, int columns)
{
    const QList<QVariantList> found = rows(data, statement, values, columns);
    return found.isEmpty() ? QVariantList() : found.first();
}

} // namespace ChatSql

#endif // CHATSQL_H
