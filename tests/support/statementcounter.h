#ifndef STATEMENTCOUNTER_H
#define STATEMENTCOUNTER_H

#include "Data/userdatabase.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

// Counts the statements SQLite starts on the user's connection while it
// lives, so a test weighs a change by the work it makes rather than by time.
// Commits and the statements of triggers count as SQLite reports them.
class StatementCounter
{
public:
    StatementCounter()
    {
        const QVariant handle = UserDatabase::connection().driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_connection = *static_cast<sqlite3 *const *>(handle.data());
        if (m_connection)
            sqlite3_trace_v2(m_connection, SQLITE_TRACE_STMT, &StatementCounter::started, this);
    }
    ~StatementCounter()
    {
        if (m_connection)
            sqlite3_trace_v2(m_connection, 0, nullptr, nullptr);
    }
    StatementCounter(const StatementCounter &) = delete;
    StatementCounter &operator=(const StatementCounter &) = delete;

    bool isCounting() const { return m_connection != nullptr; }
    int count() const { return m_count; }

private:
    static int started(unsigned, void *context, void *, void *)
    {
        ++static_cast<StatementCounter *>(context)->m_count;
        return 0;
    }

    sqlite3 *m_connection = nullptr;
    int m_count = 0;
};

#endif // STATEMENTCOUNTER_H
