#ifndef STOREDPREFIX_H
#define STOREDPREFIX_H

#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_blob;
class QSqlDatabase;

// Reads the start of a text column straight from the file, one row after
// another through one handle, without loading the rest: a body an older
// version kept whole (30 MB) costs no more to read than its start.
class StoredPrefix
{
public:
    // Unusable (every read false) when the connection is not SQLite's. A
    // file an older version made may keep its text as UTF-16.
    StoredPrefix(const QSqlDatabase &database, const char *table, const char *column);
    ~StoredPrefix();
    StoredPrefix(const StoredPrefix &) = delete;
    StoredPrefix &operator=(const StoredPrefix &) = delete;

    bool usable() const { return m_connection != nullptr; }
    // Bytes the file spends on one UTF-16 unit at least: 1 for UTF-8, 2 for UTF-16.
    int unitBytes() const { return m_mib == Utf8 ? 1 : 2; }
    // The value in that row, decoded (a character cut at the end is left
    // out), when it has at most maxBytes; the first longerBytes of it when
    // it has more. Its whole size in bytes goes to *bytes. False where the
    // file cannot give them so (a null or a number).
    bool read(qint64 row, int maxBytes, int longerBytes, QString *start, qint64 *bytes);

private:
    enum Mib { Utf8 = 106, Utf16Be = 1013, Utf16Le = 1014 };

    sqlite3 *m_connection = nullptr;
    int m_mib = Utf8;
    sqlite3_blob *m_blob = nullptr;
    const char *m_table;
    const char *m_column;
};

#endif // STOREDPREFIX_H
