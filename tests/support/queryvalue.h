#ifndef QUERYVALUE_H
#define QUERYVALUE_H

#include "Data/Store/userdatabase.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// Reads of the default database connection, with binds in order.

inline QSqlQuery boundQuery(const QString &sql, const QVariantList &binds)
{
    QSqlQuery query(UserDatabase::connection());
    query.prepare(sql);
    for (const QVariant &bound : binds)
        query.addBindValue(bound);
    return query;
}

// The first column of the first row; invalid when the statement fails or
// finds nothing.
inline QVariant queryValue(const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery query = boundQuery(sql, binds);
    if (!query.exec() || !query.next())
        return QVariant();
    return query.value(0);
}

// The first column of every row, as text.
inline QStringList queryRows(const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery query = boundQuery(sql, binds);
    QStringList rows;
    if (query.exec()) {
        while (query.next())
            rows << query.value(0).toString();
    }
    return rows;
}

#endif // QUERYVALUE_H
