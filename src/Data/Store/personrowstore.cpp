/*
 * Reads and writes the persons of vel_User: lookups by id, singly or in chunks, inserts that leave
 * known users alone, searches, and a bulk writer for long lists. Most statements go through
 * UserDatabase, whereas ListWriter takes the raw SQLite handle from the Qt driver, gathers rows in
 * memory and writes many with one upsert. Statements over lists come in a few fixed sizes, so that
 * few texts need preparing. For callers that hold on to what searchedRows gave them,
 * watchSearchedRows sets up a change counter and searchedRowsStamp turns it into a string to
 * compare; the watch has to be set up first, or the stamp stays null.
 */
#include "personrowstore.h"

#include "datalog.h"
#include "userdatabase.h"

#include <QHash>
#include <QPair>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

namespace {

// The user's file while it is open; an invalid handle otherwise.
QSqlDatabase openFile(UserDatabase &database)
{
    const QSqlDatabase db = database.database();
    // Callers test isValid, so a file that is known but closed has to look like no file at all.
    return db.isOpen() ? db : QSqlDatabase();
}

// Ids a search lists at most.
constexpr int SmallBatch = 100;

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

} // namespace

PersonRowStore::PersonRowStore(UserDatabase &database)
    : m_database(database)
{
}

QHash<QString, PersonRow> PersonRowStore::rows(const QStringList &ids) const
{
    // Every statement binds the same number of ids (the last chunk repeats
    // one), so one prepared statement of each size serves every chunk. A
    // search's hundred results take the small one rather than binding and
    // looking up five hundred.
    static const auto statementOf = [](int idsBound) {
        // Makes one mark for each id; the marks are bound later, so the text depends on the count
        // alone.
        QStringList marks;
        for (int i = 0; i < idsBound; ++i)
            marks << QStringLiteral("?");
        return QStringLiteral("SELECT User_ID, Name, SSID, Head, \"DESC\", Full_Spell, brandid, Account_state "
                              "FROM vel_User WHERE User_ID IN (%1)")
            .arg(marks.join(QLatin1Char(',')));
    };
    static const QString small = statementOf(SmallBatch);
    static const QString large = statementOf(IdsPerStatement);
    // 30 ids take the small statement, with 70 places to pad; 101 ids already take the large one.
    // No ids at all run no statement and give an empty hash.
    const int perStatement = ids.size() <= SmallBatch ? SmallBatch : IdsPerStatement;
    const QString &statement = perStatement == SmallBatch ? small : large;
    QHash<QString, PersonRow> found;
    found.reserve(ids.size());
    for (int start = 0; start < ids.size(); start += perStatement) {
        QVariantList values;
        values.reserve(perStatement);
        const int end = qMin(int(ids.size()), start + perStatement);
        for (int i = start; i < end; ++i)
            values << ids.at(i);
        // Every mark needs a value. Repeating the chunk's first id adds no row to the result,
        // because IN only asks whether an id is in the set.
        while (values.size() < perStatement)
            values << ids.at(start);
        const bool ran = UserDatabase::runStatement(&m_database, statement, values, [&found](QSqlQuery &query) {
            while (query.next()) {
                PersonRow row;
                row.name = query.value(1).toString();
                row.ssid = query.value(2).toString();
                row.head = query.value(3).toString();
                row.note = query.value(4).toString();
                row.fullSpell = query.value(5).toString();
                row.brandid = query.value(6).toString();
                row.accountState = query.value(7).toInt();
                // Entries are stored under the folded id, so a caller has to look them up with
                // key(id); the id as written may miss.
                found.insert(key(query.value(0).toString()), row);
            }
        });
        // A failed chunk is logged and the next ones still run, so the result can be partial. A
        // missing id then does not prove that the user is absent.
        if (!ran)
            qCWarning(lcData) << "reading user rows failed";
    }
    return found;
}

QString PersonRowStore::key(const QString &id)
{
    // Only A to Z are folded, as SQLite's NOCASE does it: "Ab-É" becomes "ab-É". QString::toLower
    // would change É too and give keys that differ from that rule.
    QString folded = id;
    for (QChar &c : folded) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return folded;
}

bool PersonRowStore::row(const QString &id, PersonRow *row) const
{
    static const QString statement = QStringLiteral("SELECT Name, SSID, Head, \"DESC\", Full_Spell, brandid, "
                                                    "Account_state FROM vel_User WHERE User_ID = ?");
    // The query belongs to the database object and is kept for the next call, so it must not be
    // deleted here.
    QSqlQuery *query = m_database.preparedQuery(statement);
    if (!query)
        return false;
    const bool found = UserDatabase::bindAndRun(*query, {id}) && query->next();
    if (found) {
        // Positions are one lower than in rows(), as User_ID is not selected here.
        row->name = query->value(0).toString();
        row->ssid = query->value(1).toString();
        row->head = query->value(2).toString();
        row->note = query->value(3).toString();
        row->fullSpell = query->value(4).toString();
        row->brandid = query->value(5).toString();
        row->accountState = query->value(6).toInt();
    }
    // Done with the kept statement before anything else may need it.
    query->finish();
    return found;
}

QVariantList PersonRowStore::columns(const QString &id, const QStringList &names) const
{
    // Stays empty when the file is closed, no names are given or the user is unknown; otherwise it
    // has one value for each name, in the same order.
    QVariantList values;
    const QSqlDatabase db = openFile(m_database);
    if (!db.isValid() || names.isEmpty())
        return values;
    QSqlQuery query(db);
    // Column names cannot be bound and go in as text, so each has to be a valid name, quoted where
    // SQL needs it, as "DESC" is.
    query.prepare(QStringLiteral("SELECT %1 FROM vel_User WHERE User_ID = ?").arg(names.join(QStringLiteral(", "))));
    if (!UserDatabase::bindAndRun(query, {id}) || !query.next())
        return values;
    for (int i = 0; i < names.size(); ++i)
        values.append(query.value(i));
    return values;
}

void PersonRowStore::setColumns(const QString &id, const QStringList &names, const QStringList &values) const
{
    const QSqlDatabase db = openFile(m_database);
    if (!db.isValid() || names.isEmpty())
        return;
    QStringList assignments;
    QVariantList bound;
    for (int i = 0; i < names.size(); ++i) {
        assignments.append(QStringLiteral("%1 = ?").arg(names.at(i)));
        // value(i) gives a null string past the end of the list, so a short list is allowed. Names
        // {Name, Tel} with values {"x"} set Name to 'x' and Tel to ''.
        const QString value = values.value(i);
        // A null string would be bound as NULL; the columns get an empty text instead.
        bound.append(value.isNull() ? QString(QLatin1String("")) : value);
    }
    // The id comes last because its mark stands in the WHERE clause, after all the assignments.
    bound.append(id);
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("UPDATE vel_User SET %1 WHERE User_ID = ?").arg(assignments.join(QStringLiteral(", "))));
    UserDatabase::bindAndRun(query, bound);
}

namespace {

// Below SQLite's oldest limit of bound values a statement.
constexpr int MostBoundValues = 999;

// The rows one statement takes for columns this wide: a power of two, so a
// list's batches and remainders need only a few statement texts.
int rowsPerStatement(int width)
{
    // Halving keeps the number a power of two only if MostProfilesPerStatement is one. At width
    // 16, the id and fifteen columns, 32 rows bind 512 values and fit, while 64 would bind 1024.
    int rows = PersonRowStore::MostProfilesPerStatement;
    while (rows > 1 && rows * width > MostBoundValues)
        rows /= 2;
    return rows;
}

using ListedRow = PersonRowStore::ListedRow;

// Indexed by the column numbers of ListedRow, which are also the bit numbers in given: the order
// here has to follow them, or values land in the wrong column.
const char *const listedColumns[ListedRow::ColumnCount] = {
    "Name", "Position", "Tel", "Short_Number", "Address", "Mobile", "Email", "Head", "\"DESC\"", "Birthday",
    "Full_Spell", "Simple_Spell", "Sex", "Account_state", "brandid"};

bool isNumber(int column)
{
    // These two travel in numbers and are bound as integers; the others are texts. add and flush
    // both ask here, so they agree on where a value is kept.
    return column == ListedRow::Sex || column == ListedRow::AccountState;
}

// A new row takes the defaults for what the entry does not carry, a known
// one changes only what it carries.
QByteArray listedStatement(quint32 given, int rows)
{
    // For one row carrying Name and Tel this builds: INSERT INTO vel_User (User_ID, Name, Tel,
    // SSID, Sex, Account_state) VALUES (?, ?, ?, '', 0, 1) ON CONFLICT DO UPDATE SET Name =
    // excluded.Name, Tel = excluded.Tel.
    QByteArray names = "User_ID";
    QByteArray row = "(?";
    QByteArray assignments;
    for (int column = 0; column < ListedRow::ColumnCount; ++column) {
        if (!(given & (1u << column)))
            continue;
        const QByteArray name = listedColumns[column];
        names += ", " + name;
        row += ", ?";
        // excluded is the row that could not be inserted, so the update needs no values bound a
        // second time.
        assignments += (assignments.isEmpty() ? "" : ", ") + name + " = excluded." + name;
    }
    // A list without a name for a new user still gives the row an empty one.
    static const QPair<int, const char *> fallbacks[] = {
        {ListedRow::Name, "''"}, {-1, "''"}, {ListedRow::Sex, "0"}, {ListedRow::AccountState, "1"}};
    for (const auto &fallback : fallbacks) {
        // SSID, marked by -1, is not among the listed columns and so takes its default in each
        // statement. The fallbacks are never added to the assignments, which is why a known user
        // keeps his values.
        if (fallback.first >= 0 && (given & (1u << fallback.first)))
            continue;
        names += fallback.first >= 0 ? QByteArray(", ") + listedColumns[fallback.first] : QByteArray(", SSID");
        row += QByteArray(", ") + fallback.second;
    }
    row += ')';
    QByteArray values = row;
    for (int i = 1; i < rows; ++i)
        values += ", " + row;
    // An entry that carries only the id has nothing to update, and an empty SET would not parse,
    // hence DO NOTHING.
    return "INSERT INTO vel_User (" + names + ") VALUES " + values + " ON CONFLICT "
        + (assignments.isEmpty() ? QByteArray("DO NOTHING") : "DO UPDATE SET " + assignments);
}

} // namespace

PersonRowStore::ListWriter::ListWriter(UserDatabase &database)
{
    // The handle is borrowed from the Qt connection, which has to stay open until the writer is
    // gone, since the destructor still writes through it.
    const QSqlDatabase db = openFile(database);
    const QVariant handle = db.isValid() ? db.driver()->handle() : QVariant();
    // The driver hands out its handle as a variant; the type name is checked before the cast, as
    // another driver's handle would be read as the wrong pointer type.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_handle = *static_cast<sqlite3 *const *>(handle.constData());
}

PersonRowStore::ListWriter::~ListWriter()
{
    // The rows still waiting need the prepared statements, so they are written before those are
    // finalized. A statement that failed to prepare is kept as null, which sqlite3_finalize
    // accepts.
    flush();
    for (sqlite3_stmt *statement : qAsConst(m_statements))
        sqlite3_finalize(statement);
}

void PersonRowStore::ListWriter::add(const ListedRow &row)
{
    // Without a handle, entries are dropped without a warning.
    if (!m_handle)
        return;
    // A statement has one set of columns for all its rows, so an entry carrying others first sends
    // off what is waiting. Lists that mix sets from row to row therefore get small batches.
    if (!m_pending.empty() && row.given != m_given)
        flush();
    m_given = row.given;
    Pending pending;
    const auto keep = [this, &pending](int slot, const char *text, int size) {
        // Offsets and not pointers are kept, because m_texts may move when it grows. As the bytes
        // are copied, the caller's texts need to last only for this call.
        pending.offsets[slot] = int(m_texts.size());
        pending.sizes[slot] = size;
        m_texts.insert(m_texts.end(), text, text + size);
    };
    for (int column = 0; column < ListedRow::ColumnCount; ++column) {
        // Numbers are copied even when not given; flush goes by the given bits and skips them.
        if (isNumber(column))
            pending.numbers[column] = row.numbers[column];
        else if (row.given & (1u << column))
            keep(column, row.texts[column], row.sizes[column]);
    }
    // The slot after the last column holds the id, which each row has whatever its given bits say.
    keep(ListedRow::ColumnCount, row.id, row.idSize);
    m_pending.push_back(pending);
    // The width is the id plus one value for each given bit, the same sum flush uses.
    if (int(m_pending.size()) >= rowsPerStatement(1 + qPopulationCount(m_given)))
        flush();
}

void PersonRowStore::ListWriter::flush()
{
    // A user named twice in one statement is written twice, in order: the
    // second row meets the first as a conflict.
    const int most = rowsPerStatement(1 + qPopulationCount(m_given));
    for (int start = 0; start < int(m_pending.size());) {
        // The largest power of two that fits, the rest in the next rounds.
        int rows = most;
        // With 45 rows waiting and at most 32 a statement, the rounds take 32, 8, 4 and 1. At
        // least one row is left here, so the halving stops at 1 at the latest.
        while (rows > int(m_pending.size()) - start)
            rows /= 2;
        sqlite3_stmt *write = statement(m_given, rows);
        // Leaves the loop, and the rows not yet written are cleared below with the others, so one
        // broken statement does not make the list grow without end.
        if (!write)
            break;
        // SQLite counts its marks from 1. With three values a row, the first row takes 1 to 3 and
        // the second 4 to 6.
        int position = 1;
        // The texts stay where they are until the statement has run.
        const auto bindText = [this, write, &position](const Pending &row, int slot) {
            // SQLITE_STATIC tells SQLite not to copy the text, so m_texts must neither grow nor be
            // cleared before the step below. The size is passed along, as the texts lie end to end
            // without a terminating zero.
            sqlite3_bind_text(write, position++, m_texts.data() + row.offsets[slot], row.sizes[slot], SQLITE_STATIC);
        };
        // Binding has to follow the order listedStatement wrote the marks in: the id first, then
        // the given columns by rising number.
        for (int i = start; i < start + rows; ++i) {
            const Pending &row = m_pending[size_t(i)];
            bindText(row, ListedRow::ColumnCount);
            for (int column = 0; column < ListedRow::ColumnCount; ++column) {
                if (!(m_given & (1u << column)))
                    continue;
                if (isNumber(column))
                    sqlite3_bind_int(write, position++, row.numbers[column]);
                else
                    bindText(row, column);
            }
        }
        // A failure loses this batch only; it is logged and the loop goes on with the next rows.
        if (sqlite3_step(write) != SQLITE_DONE)
            qCWarning(lcData) << "writing listed users failed:" << sqlite3_errmsg(m_handle);
        // A statement that has been stepped must be reset before it can be bound again. Its old
        // bindings remain, but the next use replaces each of them before stepping.
        sqlite3_reset(write);
        start += rows;
    }
    m_pending.clear();
    m_texts.clear();
}

sqlite3_stmt *PersonRowStore::ListWriter::statement(quint32 given, int rows)
{
    // The row count takes the low six bits and so has to stay below 64, or it would run into the
    // column bits. For example, given 5 with 32 rows makes 5 * 64 + 32 = 352.
    const quint32 key = (given << 6) | quint32(rows);
    const auto found = m_statements.constFind(key);
    if (found != m_statements.constEnd())
        return *found;
    const QByteArray text = listedStatement(given, rows);
    sqlite3_stmt *prepared = nullptr;
    // The length includes the terminating zero that QByteArray keeps, which spares SQLite a copy
    // of the text.
    if (sqlite3_prepare_v2(m_handle, text.constData(), text.size() + 1, &prepared, nullptr) != SQLITE_OK) {
        qCWarning(lcData) << "preparing" << text.left(200) << "failed:" << sqlite3_errmsg(m_handle);
        sqlite3_finalize(prepared);
        prepared = nullptr;
    }
    // A failed statement is stored too, as null, so the same text is not prepared and logged again
    // for every batch.
    m_statements.insert(key, prepared);
    return prepared;
}

bool PersonRowStore::sign(const QString &id, const QString &name, const QString &ssid) const
{
    // One statement: every message from a sender new to this run signs him.
    return UserDatabase::runStatement(
        &m_database,
        QStringLiteral("INSERT INTO vel_User (User_ID, Name, SSID) VALUES (?, ?, ?) ON CONFLICT DO NOTHING"),
        {id, name, ssid});
}

bool PersonRowStore::signMany(const QVector<Signature> &persons) const
{
    // One person needs no padding up to a whole chunk.
    if (persons.size() == 1)
        return sign(persons.first().id, persons.first().name, persons.first().ssid);
    // As rows(): two sizes of statement, the last chunk repeating a row,
    // which the conflict clause then skips.
    constexpr int large = IdsPerStatement / 3;
    // Three values go with each person, so the sizes are divided by three: 33 persons bind 99
    // values.
    constexpr int small = SmallBatch / 3;
    static const auto statementOf = [](int rows) {
        QStringList marks;
        for (int i = 0; i < rows; ++i)
            marks << QStringLiteral("(?, ?, ?)");
        return QStringLiteral("INSERT INTO vel_User (User_ID, Name, SSID) VALUES %1 ON CONFLICT DO NOTHING")
            .arg(marks.join(QLatin1Char(',')));
    };
    static const QString smallStatement = statementOf(small);
    static const QString largeStatement = statementOf(large);
    const int perStatement = persons.size() <= small ? small : large;
    const QString &statement = perStatement == small ? smallStatement : largeStatement;
    bool ran = true;
    for (int start = 0; start < persons.size(); start += perStatement) {
        QVariantList values;
        values.reserve(3 * perStatement);
        for (int i = 0; i < perStatement; ++i) {
            // Past the end the last person is repeated. For 30 persons and 33 places, places 30 to
            // 32 get person 29 again, and those rows conflict with the first one.
            const Signature &person = persons.at(qMin(start + i, int(persons.size()) - 1));
            values << person.id << person.name << person.ssid;
        }
        // The call stands before "&& ran" so that later chunks still run after a failed one; the
        // other way round, the first failure would skip them.
        ran = UserDatabase::runStatement(&m_database, statement, values) && ran;
    }
    return ran;
}

QStringList PersonRowStore::search(const QString &pattern, int limit) const
{
    QStringList found;
    // One value for each mark: the pattern for the five columns, then the limit.
    const QVariantList values{pattern, pattern, pattern, pattern, pattern, limit};
    UserDatabase::runStatement(
        &m_database,
        QStringLiteral("SELECT User_ID FROM vel_User WHERE Name LIKE ? ESCAPE '\\' OR Simple_Spell LIKE ? ESCAPE '\\' "
                       "OR Full_Spell LIKE ? ESCAPE '\\' OR Mobile LIKE ? ESCAPE '\\' OR Tel LIKE ? ESCAPE '\\' "
                       "LIMIT ?"),
        values, [&found](QSqlQuery &query) {
            while (query.next())
                found.append(query.value(0).toString());
        });
    return found;
}

bool PersonRowStore::searchHeads(const QString &pattern, int length, int limit, QStringList *ids) const
{
    // As search(), but only the first length characters of each column are compared. With length
    // 3, the pattern '%z%' misses the name "abcdz", which search() would find.
    static const QString statement = QStringLiteral(
        "SELECT User_ID FROM vel_User WHERE substr(Name, 1, ?) LIKE ? ESCAPE '\\' "
        "OR substr(Simple_Spell, 1, ?) LIKE ? ESCAPE '\\' OR substr(Full_Spell, 1, ?) LIKE ? ESCAPE '\\' "
        "OR substr(Mobile, 1, ?) LIKE ? ESCAPE '\\' OR substr(Tel, 1, ?) LIKE ? ESCAPE '\\' "
        "LIMIT ? OFFSET 0");
    QVariantList values;
    // The marks come in pairs, length before pattern, once for each of the five columns.
    for (int column = 0; column < 5; ++column)
        values << length << pattern;
    values << limit;
    return UserDatabase::runStatement(&m_database, statement, values, [ids](QSqlQuery &query) {
        // Matches are appended, so whatever the list held before stays in it.
        while (query.next())
            *ids << query.value(0).toString();
    });
}

bool PersonRowStore::searchedRows(const std::function<void(const SearchedRow &)> &take) const
{
    return UserDatabase::runStatement(
        &m_database,
        QStringLiteral("SELECT User_ID, Name, Simple_Spell, Full_Spell, Mobile, Tel FROM vel_User ORDER BY rowid"),
        {}, [&take](QSqlQuery &query) {
            // One object is filled anew for each row, so take has to copy what it wants to keep
            // beyond its call.
            SearchedRow row;
            while (query.next()) {
                row.id = query.value(0).toString();
                // The columns follow User_ID, hence the + 1; their number in SearchedRow has to
                // fit the select list.
                for (int column = 0; column < int(row.columns.size()); ++column)
                    row.columns[column] = query.value(column + 1);
                take(row);
            }
        });
}

bool PersonRowStore::watchSearchedRows() const
{
    // The order matters: the table, then its single row, then the triggers that count in it. Each
    // statement does nothing when its object is already there, so calling this again keeps the
    // count. Temporary objects end with their connection, so a reopened file has to be watched
    // anew. The update trigger names only the columns searchedRows reads, so a new Head does not
    // count as a change.
    for (const char *statement : watchStatements) {
        if (!UserDatabase::runStatement(&m_database, QString::fromLatin1(statement), {}))
            return false;
    }
    return true;
}

QString PersonRowStore::searchedRowsStamp() const
{
    // Asked first because the statement below names the counter table and could not be prepared
    // without it.
    bool watched = false;
    UserDatabase::runStatement(
        &m_database,
        QStringLiteral("SELECT count(*) FROM sqlite_temp_master WHERE type = 'table' AND name = 'vel_user_writes'"), {},
        [&watched](QSqlQuery &query) { watched = query.next() && query.value(0).toInt() == 1; });
    QString stamp;
    if (!watched)
        return stamp;
    // The three numbers complement each other: data_version does not move for this connection's
    // own commits, which the counter covers.
    static const QString statement = QStringLiteral(
        "SELECT (SELECT n FROM temp.vel_user_writes), (SELECT data_version FROM pragma_data_version), "
        "(SELECT schema_version FROM pragma_schema_version)");
    UserDatabase::runStatement(&m_database, statement, {}, [&stamp](QSqlQuery &query) {
        // Gives for example "7/3/12". A null stamp means that nothing is known, so two null stamps
        // must not be taken as "unchanged".
        if (query.next() && !query.value(0).isNull())
            stamp = query.value(0).toString() + QLatin1Char('/') + query.value(1).toString() + QLatin1Char('/')
                + query.value(2).toString();
    });
    return stamp;
}

void PersonRowStore::addNamed(const QString &userId, const QString &name, const QString &fullSpell,
                              const QString &simpleSpell) const
{
    // A known user keeps his row untouched, even where his name differs; setNamed is the one that
    // overwrites.
    UserDatabase::runStatement(&m_database,
                               QStringLiteral("INSERT OR IGNORE INTO vel_User (User_ID, Name, Full_Spell, "
                                              "Simple_Spell) VALUES (?, ?, ?, ?)"),
                               {userId, name, fullSpell, simpleSpell});
}

void PersonRowStore::setNamed(const QString &userId, const QString &name, const QString &fullSpell,
                              const QString &simpleSpell) const
{
    // Tells a new row from an ignored one: when the user exists the insert affects 0 rows, and the
    // update below has to bring in the names.
    bool inserted = false;
    UserDatabase::runStatement(&m_database,
                               QStringLiteral("INSERT OR IGNORE INTO vel_User (User_ID, Name, Full_Spell, "
                                              "Simple_Spell) VALUES (?, ?, ?, ?)"),
                               {userId, name, fullSpell, simpleSpell},
                               [&inserted](QSqlQuery &query) { inserted = query.numRowsAffected() > 0; });
    // Only the three name columns change, so the rest of a known user's row survives, which
    // replacing the row would not allow. The id is bound last here, not first as in the insert.
    if (!inserted)
        UserDatabase::runStatement(
            &m_database, QStringLiteral("UPDATE vel_User SET Name = ?, Full_Spell = ?, Simple_Spell = ? WHERE User_ID = ?"),
            {name, fullSpell, simpleSpell, userId});
}

void PersonRowStore::addName(const QString &userId, const QString &name) const
{
    // Leaves the spell columns to the table's defaults, and a known user as he is.
    UserDatabase::runStatement(&m_database,
                               QStringLiteral("INSERT OR IGNORE INTO vel_User (User_ID, Name) VALUES (?, ?)"),
                               {userId, name});
}
