#include "personsearchindex.h"

#include "Data/Store/personrowstore.h"
#include "pickersearchstore.h"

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

PersonSearchIndex::PersonSearchIndex(UserDatabase &database)
    : m_database(database)
{
}

PersonSearchIndex::~PersonSearchIndex() = default;

QString PersonSearchIndex::changeStamp() const
{
    return PersonRowStore(m_database).searchedRowsStamp();
}

bool PersonSearchIndex::watchChanges() const
{
    return PersonRowStore(m_database).watchSearchedRows();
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
    const bool read = PersonRowStore(m_database).searchedRows([this](const PersonRowStore::SearchedRow &row) {
        m_ids.append(row.id);
        m_starts.append(m_text.size());
        for (const QVariant &value : row.columns) {
            // NULL matches nothing, an empty text only the empty pattern.
            if (!value.isNull())
                appendFolded(m_text, value.toString());
            m_text += Separator;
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
