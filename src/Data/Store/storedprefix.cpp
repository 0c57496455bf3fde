/*
 * Reads the beginning of a column's values through SQLite's incremental blob calls, on the
 * connection Qt already holds. The constructor takes the raw handle from the Qt driver and learns
 * the file's text encoding; read() then moves one blob handle from row to row and decodes the
 * bytes it fetched. The connection is borrowed, while the blob handle is owned and closed here.
 */
#include "storedprefix.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTextCodec>
#include <QVariant>

#include <sqlite3.h>

StoredPrefix::StoredPrefix(const QSqlDatabase &database, const char *table, const char *column)
    : m_table(table)
    , m_column(column)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    QSqlQuery encoding(database);
    if (!encoding.exec(QStringLiteral("PRAGMA encoding")) || !encoding.next())
        return;
    const QString name = encoding.value(0).toString();
    if (name == QLatin1String("UTF-16le"))
        m_mib = Utf16Le;
    else if (name == QLatin1String("UTF-16be"))
        m_mib = Utf16Be;
    else if (name != QLatin1String("UTF-8"))
        return;
    // Set last, so each early return above leaves it null and read() gives false.
    m_connection = *static_cast<sqlite3 *const *>(handle.constData());
}

StoredPrefix::~StoredPrefix()
{
    sqlite3_blob_close(m_blob);
}

bool StoredPrefix::read(qint64 row, int maxBytes, int longerBytes, QString *start, qint64 *bytes)
{
    if (!m_connection)
        return false;
    if (!m_blob || sqlite3_blob_reopen(m_blob, row) != SQLITE_OK) {
        // A handle that failed to move is of no further use.
        sqlite3_blob_close(m_blob);
        m_blob = nullptr;
        if (sqlite3_blob_open(m_connection, "main", m_table, m_column, row, 0, &m_blob) != SQLITE_OK) {
            sqlite3_blob_close(m_blob);
            m_blob = nullptr;
            return false;
        }
    }
    *bytes = sqlite3_blob_bytes(m_blob);
    // With maxBytes 1000 and longerBytes 200, a value of 1000 bytes is read whole and one of 1001
    // gives its first 200.
    int size = int(*bytes > maxBytes ? qMin(longerBytes, maxBytes) : *bytes);
    size -= size % unitBytes();
    QByteArray read(size, Qt::Uninitialized);
    if (size > 0 && sqlite3_blob_read(m_blob, read.data(), size, 0) != SQLITE_OK)
        return false;
    // A stateful decoder holds back an incomplete sequence at the end instead of turning it into a
    // replacement character.
    QTextDecoder decoder(QTextCodec::codecForMib(m_mib), QTextCodec::IgnoreHeader);
    *start = decoder.toUnicode(read);
    return true;
}
