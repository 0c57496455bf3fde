#include "pickersearchstore.h"

#include "basenode.h"
#include "Data/Store/datalog.h"
#include "Data/Store/recentstore.h"
#include "Data/Store/userdatabase.h"

#include <QSqlQuery>
#include <QVariant>

PickerSearchStore::PickerSearchStore(UserDatabase *database)
    : m_database(database)
{
}

QString PickerSearchStore::containsPattern(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QStringList PickerSearchStore::findPersons(const QString &text) const
{
    // Each column is looked at up to the longest text the directory keeps,
    // so a row stored longer costs no more; nothing longer can be found.
    static const QString statement = QStringLiteral(
        "SELECT User_ID FROM vel_User WHERE substr(Name, 1, ?) LIKE ? ESCAPE '\\' "
        "OR substr(Simple_Spell, 1, ?) LIKE ? ESCAPE '\\' OR substr(Full_Spell, 1, ?) LIKE ? ESCAPE '\\' "
        "OR substr(Mobile, 1, ?) LIKE ? ESCAPE '\\' OR substr(Tel, 1, ?) LIKE ? ESCAPE '\\' "
        "LIMIT ? OFFSET 0");
    QStringList ids;
    if (text.size() > SearchedLength)
        return ids;
    const QString pattern = containsPattern(text);
    QVariantList values;
    for (int column = 0; column < 5; ++column)
        values << SearchedLength << pattern;
    values << MaxPersons;
    const bool ran = UserDatabase::runStatement(m_database, statement, values, [&ids](QSqlQuery &query) {
        while (query.next())
            ids << query.value(0).toString();
    });
    if (!ran)
        qCWarning(lcData) << "picker search failed:" << statement;
    return ids;
}

QVector<PickerSearchStore::RecentEntry> PickerSearchStore::recentEntries(bool withGroups) const
{
    QVector<RecentEntry> entries;
    const RecentStore recent(m_database);
    const int type = withGroups ? int(BaseNode::Bulk) : int(BaseNode::Person);
    for (const RecentStore::Row &row : recent.kinds(type, withGroups))
        entries.append(RecentEntry{row.id, row.type});
    return entries;
}
