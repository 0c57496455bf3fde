#ifndef PERSONROWSTORE_H
#define PERSONROWSTORE_H

#include <QHash>
#include <QVector>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <array>
#include <functional>
#include <vector>

class UserDatabase;
struct sqlite3;
struct sqlite3_stmt;

// The columns of vel_User that a user's in-memory record is built from.
struct PersonRow
{
    QString name;
    QString ssid;
    QString head;
    QString note;
    QString fullSpell;
    QString brandid;
    int accountState = 0;
};

// Reads the rows of many users at once: a department of thousands builds
// its records from a few statements instead of one each.
class PersonRowStore
{
public:
    // Nothing here opens a closed file.
    explicit PersonRowStore(UserDatabase &database);

    // Ids bound by one statement; below SQLite's oldest variable limit.
    static constexpr int IdsPerStatement = 500;

    // The rows of the ids the table holds, keyed by key(id); the others are
    // absent.
    QHash<QString, PersonRow> rows(const QStringList &ids) const;
    // Ids compare as the table does: ASCII letters without regard to case.
    static QString key(const QString &id);

    // One user's row, read with a statement the database keeps (records are
    // made by the thousand when a department opens); false when the file is
    // closed or holds no row for id.
    bool row(const QString &id, PersonRow *row) const;
    // The named columns of id's row, in the order given; empty when the file
    // is closed or holds no row for id.
    QVariantList columns(const QString &id, const QStringList &names) const;
    // Writes each value, a null one as empty text, to the named column.
    void setColumns(const QString &id, const QStringList &names, const QStringList &values) const;
    // One entry of a user list as its row is written: UTF-8 texts as they
    // are stored, and only the columns the entry carries. The texts are the
    // caller's until add() returns.
    struct ListedRow
    {
        // In the table's order.
        enum Column {
            Name, Position, Tel, ShortNumber, Address, Mobile, Email, Head, Desc, Birthday, FullSpell,
            SimpleSpell, Sex, AccountState, Brandid, ColumnCount
        };
        const char *id = nullptr;
        int idSize = 0;
        quint32 given = 0; // bit per column carried
        const char *texts[ColumnCount] = {};
        int sizes[ColumnCount] = {};
        int numbers[ColumnCount] = {}; // Sex and AccountState

        void setText(Column column, const char *data, int size)
        {
            given |= 1u << column;
            texts[column] = data;
            sizes[column] = size;
        }
        void setNumber(Column column, int value)
        {
            given |= 1u << column;
            numbers[column] = value;
        }
    };
    // Rows one statement of a ListWriter writes at most.
    static constexpr int MostProfilesPerStatement = 32;

    // Writes the rows of a user list: a new row starts as a normal account
    // of no known sex and site; then only the columns given are written, so
    // columns stored earlier (the site among them) survive a list that
    // leaves them out. Neighbours that carry the same columns share a
    // statement, so a company's list costs a statement per batch of people,
    // not one each; the texts go to SQLite as the UTF-8 they are, with no
    // copy of each value on the way. Rows are written by flush() or when the
    // writer goes, which must be before the event loop turns: the caller
    // holds the transaction. Nothing while the file is closed.
    class ListWriter
    {
    public:
        explicit ListWriter(UserDatabase &database);
        ~ListWriter();
        ListWriter(const ListWriter &) = delete;
        ListWriter &operator=(const ListWriter &) = delete;

        void add(const ListedRow &row);
        void flush();

    private:
        struct Pending
        {
            int offsets[ListedRow::ColumnCount + 1];
            int sizes[ListedRow::ColumnCount + 1]; // the id last
            int numbers[ListedRow::ColumnCount];
        };
        // The statement for rows rows of the columns given, prepared once
        // for this writer; null when it failed.
        sqlite3_stmt *statement(quint32 given, int rows);

        sqlite3 *m_handle = nullptr;
        quint32 m_given = 0;
        std::vector<char> m_texts;
        std::vector<Pending> m_pending;
        QHash<quint32, sqlite3_stmt *> m_statements;
    };

    // Gives id a row of its name and ssid unless it has one; false when
    // the file could not be read or written.
    bool sign(const QString &id, const QString &name, const QString &ssid) const;
    struct Signature
    {
        QString id;
        QString name;
        QString ssid;
    };
    // The same for many, a few statements for all of them; false when one
    // of the statements failed.
    bool signMany(const QVector<Signature> &persons) const;

    // Ids of the users whose name, spellings, mobile or telephone number
    // match the LIKE pattern (escaped with a backslash); at most limit.
    QStringList search(const QString &pattern, int limit) const;

    // Ids of the users one of whose name, spellings, mobile or telephone
    // number holds, within its first `length` characters, a match of the LIKE
    // pattern (escaped with a backslash); at most limit, in the table's
    // order. False when the query failed.
    bool searchHeads(const QString &pattern, int length, int limit, QStringList *ids) const;

    // The columns a colleague search looks in, as stored (null stays null).
    struct SearchedRow
    {
        QString id;
        std::array<QVariant, 5> columns; // name, both spellings, mobile, telephone
    };
    // Every row's searched columns in the table's order; false when the
    // table could not be read.
    bool searchedRows(const std::function<void(const SearchedRow &)> &take) const;
    // Has the connection count the writes to those columns from now on;
    // false when it could not.
    bool watchSearchedRows() const;
    // A text that changes whenever the searched columns may have (on this
    // connection or another); empty while unwatched (a connection opened
    // again has lost the watch) or unreadable.
    QString searchedRowsStamp() const;

    // A colleague the directory's tree names, unless already there.
    void addNamed(const QString &userId, const QString &name, const QString &fullSpell,
                  const QString &simpleSpell) const;
    // The same, or a known user's name and spellings over his earlier ones;
    // his other columns stay.
    void setNamed(const QString &userId, const QString &name, const QString &fullSpell,
                  const QString &simpleSpell) const;
    // A row of only the name, unless id has one.
    void addName(const QString &userId, const QString &name) const;

private:
    UserDatabase &m_database;
};

#endif // PERSONROWSTORE_H
