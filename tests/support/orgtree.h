#ifndef ORGTREE_H
#define ORGTREE_H

#include "Data/basemodel.h"
#include "Data/Store/userdatabase.h"

#include <QAbstractItemModel>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

// An organisation tree as text, one line per row, two spaces of indent per
// level: "id name members/online" for a department, "id name" for a member.
// Asking for the rows loads every department.
inline QStringList orgTreeLines(const QAbstractItemModel *model, const QModelIndex &parent = QModelIndex(),
                                int depth = 0)
{
    QStringList lines;
    const QString indent(depth * 2, QLatin1Char(' '));
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        QString line = indent + index.data(IdRole).toString() + QLatin1Char(' ') + index.data().toString();
        if (index.data(NodeTypeRole).toInt() == 1) {
            line += QStringLiteral(" %1/%2").arg(index.data(PersonCountRole).toInt())
                        .arg(index.data(OnlineCountRole).toInt());
            lines << line << orgTreeLines(model, index, depth + 1);
        } else {
            lines << line;
        }
    }
    return lines;
}

// Every row of a query, its columns joined with '|', sorted.
inline QStringList tableRows(const QString &select)
{
    QStringList rows;
    QSqlQuery query(UserDatabase::connection());
    if (!query.exec(select))
        return {QStringLiteral("query failed: ") + select};
    while (query.next()) {
        QStringList columns;
        for (int i = 0; i < query.record().count(); ++i)
            columns << query.value(i).toString();
        rows << columns.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}

inline QStringList orgRows()
{
    return tableRows(QStringLiteral("SELECT Org_ID, Name, Parent_ID, Item_Index FROM vel_Org"));
}

inline QStringList relationRows()
{
    return tableRows(QStringLiteral("SELECT Parent_ID, Child_ID, Item_Index FROM vel_User_Relation"));
}

#endif // ORGTREE_H
