#include "personsearchindex.h"

#include "Data/Store/personrowstore.h"
#include "pickersearchstore.h"
#include "Data/Store/userdatabase.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace {

// Ends every column, so no match runs from one column into the next.
constexpr QChar Separator(0x1);

// SQLite's LIKE folds only ASCII letters.
void appendFolded(QString &out, const QString &text)
{
    for (const QChar c : text)
        out += (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ? QChar(c.unicode() + 32) : c;
}

// Counts the writes to vel_User on this connection; other connections'
// commits show in data_version, a table dropped and made again in
// schema_version.
const char *const watchStatements[] = {
    "CREATE TEMP TABLE IF NOT EXISTS vel_user_writes (n INTEGER)",
    "INSERT INTO vel_user_writes SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM vel_user_writes)",
    "CREATE TEMP TRIGGER IF NOT EXISTS vel_user_inserted AFTER INSERT ON main.vel_User "
    "BEGIN UPDATE vel_user_writes SET n = n + 1; END",
    "CREATE TEMP TRIGGER IF NOT EXISTS vel_user_deleted AFTER DELETE ON main.vel_User "
    "BEGIN UPDATE vel_user_writes SET n = n + 1; END",
    "CREATE TEMP TRIGGER IF NOT EXISTS vel_user_updated AFTER UPDATE OF User_ID, Name, Simple_Spell, Full_Spell, "
    "Mobile, Tel ON main.vel_User BEGIN UPDATE vel_user_writes SET n = n + 1; END",
};

const QString stampStatement = QStringLiteral(
    "SELECT (SELECT n FROM temp.vel_user_writes), (SELECT data_version FROM pragma_data_version), "
    "(SELECT schema_version FROM pragma_schema_version)");

// The first place at or after from where needle starts, found by looking
// for its character at pivot with the vectorised single-character search and
// comparing the whole needle there. Qt's own search tries every position in
// turn for needles of two to five characters, several times slower here.
qsizetype findFrom(QStringView haystack, QStringView needle, int pivot, qsizetype from)
{
    const QChar mark = needle.at(pivot);
    for (qsizetype at = from + pivot;; ++at) {
        at = haystack.indexOf(mark, at, Qt::CaseSensitive);
        const qsizetype start = at - pivot;
        if (at < 0 || start + needle.size() > haystack.size())
            return -1;
        if (haystack.mid(start, needle.size()) == needle)
            return start;
    }
}

} // namespace

PersonSearchIndex::PersonSearchIndex(UserDatabase *database)
    : m_database(database)
{
}

PersonSearchIndex::~PersonSearchIndex() = default;

QString PersonSearchIndex::changeStamp() const
{
    // A connection opened again has lost its temporary table.
    bool watched = false;
    UserDatabase::runStatement(
        m_database,
        QStringLiteral("SELECT count(*) FROM sqlite_temp_master WHERE type = 'table' AND name = 'vel_user_writes'"), {},
        [&watched](QSqlQuery &query) { watched = query.next() && query.value(0).toInt() == 1; });
    QString stamp;
    if (!watched)
        return stamp;
    UserDatabase::runStatement(m_database, stampStatement, {}, [&stamp](QSqlQuery &query) {
        if (query.next() && !query.value(0).isNull())
            stamp = query.value(0).toString() + QLatin1Char('/') + query.value(1).toString() + QLatin1Char('/')
                + query.value(2).toString();
    });
    return stamp;
}

bool PersonSearchIndex::watchChanges() const
{
    for (const char *statement : watchStatements) {
        if (!UserDatabase::runStatement(m_database, QString::fromLatin1(statement), {}))
            return false;
    }
    return true;
}

void PersonSearchIndex::rebuild()
{
    m_text.clear();
    m_counts.clear();
    m_starts.clear();
    m_ids.clear();
    m_stamp.clear();
    if (!watchChanges())
        return;
    // Read after the watch is set, so a write in between is not missed.
    const QString stamp = changeStamp();
    const bool read = UserDatabase::runStatement(
        m_database,
        QStringLiteral("SELECT User_ID, Name, Simple_Spell, Full_Spell, Mobile, Tel FROM vel_User ORDER BY rowid"),
        {}, [this](QSqlQuery &query) {
            while (query.next()) {
                m_ids.append(query.value(0).toString());
                m_starts.append(m_text.size());
                for (int column = 1; column <= 5; ++column) {
                    const QVariant value = query.value(column);
                    // NULL matches nothing, an empty text only the empty pattern.
                    if (!value.isNull())
                        appendFolded(m_text, value.toString());
                    m_text += Separator;
                }
            }
        });
    if (read)
        m_stamp = stamp;
    m_text.squeeze();
    for (const QChar c : qAsConst(m_text))
        ++m_counts[c.unicode()];
}

QStringList PersonSearchIndex::search(const QString &text, int limit)
{
    // What the columns may hold as well as any text: the table answers.
    if (text.isEmpty() || text.contains(Separator) || limit <= 0)
        return PersonRowStore(m_database).search(PickerSearchStore::containsPattern(text), limit);
    const QString stamp = changeStamp();
    if (stamp.isEmpty() || stamp != m_stamp)
        rebuild();
    if (m_stamp.isEmpty())
        return PersonRowStore(m_database).search(PickerSearchStore::containsPattern(text), limit);

    QString needle;
    needle.reserve(text.size());
    appendFolded(needle, text);
    // The needle's rarest character gives the fewest places to compare.
    int pivot = 0;
    for (int i = 0; i < needle.size(); ++i) {
        if (m_counts.value(needle.at(i).unicode()) < m_counts.value(needle.at(pivot).unicode()))
            pivot = i;
    }
    QStringList found;
    if (!m_counts.contains(needle.at(pivot).unicode()))
        return found;
    const QStringView haystack(m_text);
    int from = 0;
    while (found.size() < limit) {
        const int at = int(findFrom(haystack, needle, pivot, from));
        if (at < 0)
            break;
        const int row = int(std::upper_bound(m_starts.cbegin(), m_starts.cend(), at) - m_starts.cbegin()) - 1;
        found.append(m_ids.at(row));
        // One hit per row: go on with the next row.
        if (row + 1 >= m_starts.size())
            break;
        from = m_starts.at(row + 1);
    }
    return found;
}
