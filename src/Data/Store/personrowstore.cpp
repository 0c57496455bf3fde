#include "personrowstore.h"

#include "datalog.h"
#include "userdatabase.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

namespace {

// The user's file while it is open; an invalid handle otherwise.
QSqlDatabase openFile(UserDatabase &database)
{
    const QSqlDatabase db = database.database();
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
        QStringList marks;
        for (int i = 0; i < idsBound; ++i)
            marks << QStringLiteral("?");
        return QStringLiteral("SELECT User_ID, Name, SSID, Head, \"DESC\", Full_Spell, brandid, Account_state "
                              "FROM vel_User WHERE User_ID IN (%1)")
            .arg(marks.join(QLatin1Char(',')));
    };
    static const QString small = statementOf(SmallBatch);
    static const QString large = statementOf(IdsPerStatement);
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
                found.insert(key(query.value(0).toString()), row);
            }
        });
        if (!ran)
            qCWarning(lcData) << "reading user rows failed";
    }
    return found;
}

QString PersonRowStore::key(const QString &id)
{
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
    QSqlQuery *query = m_database.preparedQuery(statement);
    if (!query)
        return false;
    const bool found = UserDatabase::bindAndRun(*query, {id}) && query->next();
    if (found) {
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
    QVariantList values;
    const QSqlDatabase db = openFile(m_database);
    if (!db.isValid() || names.isEmpty())
        return values;
    QSqlQuery query(db);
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
        const QString value = values.value(i);
        bound.append(value.isNull() ? QString(QLatin1String("")) : value);
    }
    bound.append(id);
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("UPDATE vel_User SET %1 WHERE User_ID = ?").arg(assignments.join(QStringLiteral(", "))));
    UserDatabase::bindAndRun(query, bound);
}

void PersonRowStore::writeProfile(const QString &id, const QVector<QPair<const char *, QVariant>> &columns) const
{
    writeProfiles({ListedProfile{id, columns}});
}

namespace {

using ProfileColumns = QVector<QPair<const char *, QVariant>>;

// Entries of one list name their columns by the same literals.
bool sameColumns(const ProfileColumns &a, const ProfileColumns &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a.at(i).first != b.at(i).first)
            return false;
    }
    return true;
}

// Below SQLite's oldest limit of bound values a statement.
constexpr int MostBoundValues = 999;

// The rows one statement takes for columns this wide: a power of two, so a
// list's batches and remainders need only a few statement texts.
int rowsPerStatement(int width)
{
    int rows = PersonRowStore::MostProfilesPerStatement;
    while (rows > 1 && rows * width > MostBoundValues)
        rows /= 2;
    return rows;
}

// A new row takes the defaults for what the entry does not carry, a known
// one changes only what it carries. Made once for each set of columns and
// count of rows.
const QString &profileStatement(const ProfileColumns &columns, int rows)
{
    static QHash<QByteArray, QString> texts;
    QByteArray key;
    key.reserve((columns.size() + 1) * int(sizeof(const char *)));
    key.append(reinterpret_cast<const char *>(&rows), int(sizeof(rows)));
    for (const auto &column : columns)
        key.append(reinterpret_cast<const char *>(&column.first), int(sizeof(const char *)));
    QString &text = texts[key];
    if (!text.isEmpty())
        return text;
    QStringList names{QStringLiteral("User_ID")};
    QStringList assignments;
    for (const auto &column : columns) {
        names.append(QLatin1String(column.first));
        assignments.append(QLatin1String(column.first) + QLatin1String(" = excluded.") + QLatin1String(column.first));
    }
    QString row = QStringLiteral("(?");
    for (int i = 0; i < columns.size(); ++i)
        row += QLatin1String(", ?");
    // A list without a name for a new user still gives the row an empty one.
    static const QPair<const char *, const char *> fallbacks[] = {
        {"Name", "''"}, {"SSID", "''"}, {"Sex", "0"}, {"Account_state", "1"}};
    for (const auto &fallback : fallbacks) {
        if (names.contains(QLatin1String(fallback.first)))
            continue;
        names.append(QLatin1String(fallback.first));
        row += QLatin1String(", ") + QLatin1String(fallback.second);
    }
    row += QLatin1Char(')');
    QStringList values;
    for (int i = 0; i < rows; ++i)
        values.append(row);
    const QString conflict = assignments.isEmpty()
        ? QStringLiteral("DO NOTHING")
        : QStringLiteral("DO UPDATE SET ") + assignments.join(QLatin1String(", "));
    text = QStringLiteral("INSERT INTO vel_User (%1) VALUES %2 ON CONFLICT %3")
               .arg(names.join(QLatin1String(", ")), values.join(QLatin1String(", ")), conflict);
    return text;
}

} // namespace

void PersonRowStore::writeProfiles(const QVector<ListedProfile> &profiles) const
{
    // A user named twice in one statement is written twice, in order: the
    // second row meets the first as a conflict.
    for (int start = 0; start < profiles.size();) {
        const ProfileColumns &columns = profiles.at(start).columns;
        const int most = rowsPerStatement(columns.size() + 1);
        int end = start + 1;
        while (end < profiles.size() && end - start < most && sameColumns(profiles.at(end).columns, columns))
            ++end;
        // The largest power of two that fits, the rest in the next rounds.
        int rows = most;
        while (rows > end - start)
            rows /= 2;
        QSqlQuery *write = m_database.preparedQuery(profileStatement(columns, rows));
        if (!write)
            return;
        int position = 0;
        for (int i = start; i < start + rows; ++i) {
            write->bindValue(position++, profiles.at(i).id);
            for (const auto &column : profiles.at(i).columns)
                write->bindValue(position++, column.second);
        }
        if (!write->exec())
            UserDatabase::logFailure(*write);
        start += rows;
    }
}

bool PersonRowStore::sign(const QString &id, const QString &name, const QString &ssid) const
{
    // One statement: every message from a sender new to this run signs him.
    return UserDatabase::runStatement(
        &m_database,
        QStringLiteral("INSERT INTO vel_User (User_ID, Name, SSID) VALUES (?, ?, ?) ON CONFLICT DO NOTHING"),
        {id, name, ssid});
}

QStringList PersonRowStore::search(const QString &pattern, int limit) const
{
    QStringList found;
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
    static const QString statement = QStringLiteral(
        "SELECT User_ID FROM vel_User WHERE substr(Name, 1, ?) LIKE ? ESCAPE '\\' "
        "OR substr(Simple_Spell, 1, ?) LIKE ? ESCAPE '\\' OR substr(Full_Spell, 1, ?) LIKE ? ESCAPE '\\' "
        "OR substr(Mobile, 1, ?) LIKE ? ESCAPE '\\' OR substr(Tel, 1, ?) LIKE ? ESCAPE '\\' "
        "LIMIT ? OFFSET 0");
    QVariantList values;
    for (int column = 0; column < 5; ++column)
        values << length << pattern;
    values << limit;
    return UserDatabase::runStatement(&m_database, statement, values, [ids](QSqlQuery &query) {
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
            SearchedRow row;
            while (query.next()) {
                row.id = query.value(0).toString();
                for (int column = 0; column < int(row.columns.size()); ++column)
                    row.columns[column] = query.value(column + 1);
                take(row);
            }
        });
}

bool PersonRowStore::watchSearchedRows() const
{
    for (const char *statement : watchStatements) {
        if (!UserDatabase::runStatement(&m_database, QString::fromLatin1(statement), {}))
            return false;
    }
    return true;
}

QString PersonRowStore::searchedRowsStamp() const
{
    bool watched = false;
    UserDatabase::runStatement(
        &m_database,
        QStringLiteral("SELECT count(*) FROM sqlite_temp_master WHERE type = 'table' AND name = 'vel_user_writes'"), {},
        [&watched](QSqlQuery &query) { watched = query.next() && query.value(0).toInt() == 1; });
    QString stamp;
    if (!watched)
        return stamp;
    static const QString statement = QStringLiteral(
        "SELECT (SELECT n FROM temp.vel_user_writes), (SELECT data_version FROM pragma_data_version), "
        "(SELECT schema_version FROM pragma_schema_version)");
    UserDatabase::runStatement(&m_database, statement, {}, [&stamp](QSqlQuery &query) {
        if (query.next() && !query.value(0).isNull())
            stamp = query.value(0).toString() + QLatin1Char('/') + query.value(1).toString() + QLatin1Char('/')
                + query.value(2).toString();
    });
    return stamp;
}

void PersonRowStore::addNamed(const QString &userId, const QString &name, const QString &fullSpell,
                              const QString &simpleSpell) const
{
    UserDatabase::runStatement(&m_database,
                               QStringLiteral("INSERT OR IGNORE INTO vel_User (User_ID, Name, Full_Spell, "
                                              "Simple_Spell) VALUES (?, ?, ?, ?)"),
                               {userId, name, fullSpell, simpleSpell});
}

void PersonRowStore::setNamed(const QString &userId, const QString &name, const QString &fullSpell,
                              const QString &simpleSpell) const
{
    bool inserted = false;
    UserDatabase::runStatement(&m_database,
                               QStringLiteral("INSERT OR IGNORE INTO vel_User (User_ID, Name, Full_Spell, "
                                              "Simple_Spell) VALUES (?, ?, ?, ?)"),
                               {userId, name, fullSpell, simpleSpell},
                               [&inserted](QSqlQuery &query) { inserted = query.numRowsAffected() > 0; });
    if (!inserted)
        UserDatabase::runStatement(
            &m_database, QStringLiteral("UPDATE vel_User SET Name = ?, Full_Spell = ?, Simple_Spell = ? WHERE User_ID = ?"),
            {name, fullSpell, simpleSpell, userId});
}

void PersonRowStore::addName(const QString &userId, const QString &name) const
{
    UserDatabase::runStatement(&m_database,
                               QStringLiteral("INSERT OR IGNORE INTO vel_User (User_ID, Name) VALUES (?, ?)"),
                               {userId, name});
}
