/*
 * Reads user rows in blocks of IdsPerStatement ids through UserDatabase::runStatement() and
 * gathers them in one hash. Both the stored id and a later lookup have to pass through key(),
 * since the table may hold an id in another case than the caller's. A block that fails is logged
 * and passed over, so its ids look the same as ids without a row.
 */
#include "personrowstore.h"

#include "datalog.h"
#include "userdatabase.h"

#include <QSqlQuery>
#include <QVariant>

PersonRowStore::PersonRowStore(UserDatabase *database)
    : m_database(database)
{
}

QHash<QString, PersonRow> PersonRowStore::rows(const QStringList &ids) const
{
    // Every statement binds the same number of ids (the last chunk repeats
    // one), so a single prepared statement serves every chunk.
    static const QString statement = [] {
        QStringList marks;
        for (int i = 0; i < IdsPerStatement; ++i)
            marks << QStringLiteral("?");
        return QStringLiteral("SELECT User_ID, Name, SSID, Head, \"DESC\", Full_Spell, brandid, Account_state "
                              "FROM vel_User WHERE User_ID IN (%1)")
            .arg(marks.join(QLatin1Char(',')));
    }();
    QHash<QString, PersonRow> found;
    found.reserve(ids.size());
    for (int start = 0; start < ids.size(); start += IdsPerStatement) {
        QVariantList values;
        values.reserve(IdsPerStatement);
        // 1200 ids make three rounds: 0 to 499, 500 to 999 and 1000 to 1199.
        const int end = qMin(int(ids.size()), start + IdsPerStatement);
        for (int i = start; i < end; ++i)
            values << ids.at(i);
        // With 1200 ids the last 200 are followed by 300 copies of the id at 1000; a repeated
        // value inside IN adds no row.
        while (values.size() < IdsPerStatement)
            values << ids.at(start);
        const bool ran = UserDatabase::runStatement(m_database, statement, values, [&found](QSqlQuery &query) {
            while (query.next()) {
                PersonRow row;
                row.name = query.value(1).toString();
                row.ssid = query.value(2).toString();
                row.head = query.value(3).toString();
                row.note = query.value(4).toString();
                row.fullSpell = query.value(5).toString();
                row.brandid = query.value(6).toString();
                row.accountState = query.value(7).toInt();
                found.insert(key(query.value(0).toString()), row);
            }
        });
        if (!ran)
            qCWarning(lcData) << "reading user rows failed";
    }
    return found;
}

QString PersonRowStore::key(const QString &id)
{
    QString folded = id;
    for (QChar &c : folded) {
        // Other letters stay as they are: "AB-É" becomes "ab-É".
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return folded;
}
