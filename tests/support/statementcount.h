#ifndef STATEMENTCOUNT_H
#define STATEMENTCOUNT_H

#include "Data/Store/userdatabase.h"

#include <QByteArray>
#include <QHash>
#include <QSqlDriver>
#include <QStringList>
#include <QVector>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>

// Counts the statements SQLite runs on the user's connection while it lives:
// the work of a burst, told without a clock.
class StatementCount
{
public:
    StatementCount()
    {
        const QVariant handle = UserDatabase::connection().driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_handle = *static_cast<sqlite3 *const *>(handle.constData());
        if (m_handle) {
            // A connection has one trace: counts that live together (a wait
            // for a quiet database inside a counted case) share it.
            live().append(this);
            sqlite3_trace_v2(m_handle, SQLITE_TRACE_STMT, &StatementCount::traced, nullptr);
        }
    }
    ~StatementCount()
    {
        if (!m_handle)
            return;
        live().removeOne(this);
        const bool shared = std::any_of(live().cbegin(), live().cend(),
                                        [this](const StatementCount *other) { return other->m_handle == m_handle; });
        if (!shared)
            sqlite3_trace_v2(m_handle, 0, nullptr, nullptr);
    }
    // The test's own reads while it lives (a wait polling for a stored
    // row) are not the client's work and count nowhere.
    class Uncounted
    {
    public:
        Uncounted() { ++depth(); }
        ~Uncounted() { --depth(); }
        Uncounted(const Uncounted &) = delete;
        Uncounted &operator=(const Uncounted &) = delete;
    };
    StatementCount(const StatementCount &) = delete;
    StatementCount &operator=(const StatementCount &) = delete;

    // False when the connection is not SQLite's (the count stays 0).
    bool isTracing() const { return m_handle != nullptr; }
    int count() const { return m_count; }
    // Of those, the statements whose text holds part, e.g. a table's name.
    int count(const char *part) const
    {
        int n = 0;
        for (auto it = m_byText.constBegin(); it != m_byText.constEnd(); ++it) {
            if (it.key().contains(part))
                n += it.value();
        }
        return n;
    }
    // The texts run, the most frequent first, each cut to a line: what a
    // failed count says it was made of.
    QString summary(int texts = 12) const
    {
        QVector<QPair<int, QByteArray>> ranked;
        for (auto it = m_byText.constBegin(); it != m_byText.constEnd(); ++it)
            ranked.append({it.value(), it.key()});
        std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        QStringList lines;
        for (int i = 0; i < ranked.size() && i < texts; ++i)
            lines << QStringLiteral("%1x %2").arg(ranked.at(i).first).arg(QString::fromUtf8(ranked.at(i).second.left(100)).simplified());
        return lines.join(QLatin1String("; "));
    }

private:
    static QVector<StatementCount *> &live()
    {
        static QVector<StatementCount *> counts;
        return counts;
    }
    static int &depth()
    {
        static int uncounted = 0;
        return uncounted;
    }
    static int traced(unsigned, void *, void *statement, void *x)
    {
        // Statements inside triggers come as comments; only top-level ones count.
        const char *text = static_cast<const char *>(x);
        if ((text && qstrncmp(text, "--", 2) == 0) || depth() > 0)
            return 0;
        sqlite3 *handle = sqlite3_db_handle(static_cast<sqlite3_stmt *>(statement));
        for (StatementCount *self : live()) {
            if (self->m_handle != handle)
                continue;
            ++self->m_count;
            // Prepared statements repeat: a few texts, counted each.
            ++self->m_byText[QByteArray(text)];
        }
        return 0;
    }

    sqlite3 *m_handle = nullptr;
    int m_count = 0;
    QHash<QByteArray, int> m_byText;
};

#endif // STATEMENTCOUNT_H
