/*
 * Turns typed text into an escaped LIKE pattern for the colleague search and copies recent
 * conversations into the picker's own entries, leaving the SQL to PersonRowStore and RecentStore.
 */
#include "pickersearchstore.h"

#include "basenode.h"
#include "Data/Store/datalog.h"
#include "Data/Store/personrowstore.h"
#include "Data/Store/recentstore.h"

PickerSearchStore::PickerSearchStore(UserDatabase &database)
    : m_database(database)
{
}

QString PickerSearchStore::containsPattern(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        // The escape sign is escaped as well, or a typed backslash would change the meaning of the
        // character after it. Typed 5%_a gives %5\%\_a%.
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
    QStringList ids;
    if (text.size() > SearchedLength)
        return ids;
    // The caller cannot tell a failed search from one without matches; only the log does.
    if (!PersonRowStore(m_database).searchHeads(containsPattern(text), SearchedLength, MaxPersons, &ids))
        qCWarning(lcData) << "picker search failed";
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
