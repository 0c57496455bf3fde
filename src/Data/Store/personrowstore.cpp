#include "personrowstore.h"

#include "datalog.h"
#include "userdatabase.h"

#include <QSqlQuery>
#include <QVariant>

#include <memory>

namespace {

// The user's file while it is open; an invalid handle otherwise.
QSqlDatabase openFile(UserDatabase *database)
{
    const QSqlDatabase db = database ? database->database() : UserDatabase::connection(false);
    return db.isOpen() ? db : QSqlDatabase();
}

// Ids a search lists at most.
constexpr int SmallBatch = 100;

} // namespace

PersonRowStore::PersonRowStore(UserDatabase *database)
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
        const bool ran = UserDatabase::runStatement(m_database, statement, values, [&found](QSqlQuery &query) {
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
    QSqlQuery *query = m_database ? m_database->preparedQuery(statement) : nullptr;
    std::unique_ptr<QSqlQuery> own;
    if (!query) {
        const QSqlDatabase db = openFile(nullptr);
        if (!db.isValid())
            return false;
        own = std::make_unique<QSqlQuery>(db);
        if (!own->prepare(statement)) {
            UserDatabase::logFailure(*own);
            return false;
        }
        query = own.get();
    }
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
    if (!m_database)
        return;
    QSqlQuery *insert = m_database->preparedQuery(
        QStringLiteral("INSERT OR IGNORE INTO vel_User (User_ID, SSID, Sex, Account_state) VALUES (?, '', 0, 1)"));
    if (!insert)
        return;
    UserDatabase::bindAndRun(*insert, {id});
    if (columns.isEmpty())
        return;
    QStringList assignments;
    QVariantList values;
    for (const auto &column : columns) {
        assignments.append(QLatin1String(column.first) + QLatin1String(" = ?"));
        values.append(column.second);
    }
    values.append(id);
    // Entries of one list nearly always carry the same attributes, so the
    // few statement texts are prepared once each.
    QSqlQuery *update = m_database->preparedQuery(
        QStringLiteral("UPDATE vel_User SET %1 WHERE User_ID = ?").arg(assignments.join(QLatin1String(", "))));
    if (update)
        UserDatabase::bindAndRun(*update, values);
}

bool PersonRowStore::sign(const QString &id, const QString &name, const QString &ssid) const
{
    bool known = false;
    if (!UserDatabase::runStatement(m_database, QStringLiteral("SELECT Name, SSID FROM vel_User WHERE User_ID = ?"),
                                    {id}, [&known](QSqlQuery &query) { known = query.next(); }))
        return false;
    return known
        || UserDatabase::runStatement(
               m_database, QStringLiteral("INSERT OR REPLACE INTO vel_User (User_ID, Name, SSID) VALUES (?, ?, ?)"),
               {id, name, ssid});
}

QStringList PersonRowStore::search(const QString &pattern, int limit) const
{
    QStringList found;
    const QVariantList values{pattern, pattern, pattern, pattern, pattern, limit};
    UserDatabase::runStatement(
        m_database,
        QStringLiteral("SELECT User_ID FROM vel_User WHERE Name LIKE ? ESCAPE '\\' OR Simple_Spell LIKE ? ESCAPE '\\' "
                       "OR Full_Spell LIKE ? ESCAPE '\\' OR Mobile LIKE ? ESCAPE '\\' OR Tel LIKE ? ESCAPE '\\' "
                       "LIMIT ?"),
        values, [&found](QSqlQuery &query) {
            while (query.next())
                found.append(query.value(0).toString());
        });
    return found;
}

void PersonRowStore::addNamed(const QString &userId, const QString &name, const QString &fullSpell,
                              const QString &simpleSpell) const
{
    UserDatabase::runStatement(m_database,
                               QStringLiteral("INSERT OR IGNORE INTO vel_User (User_ID, Name, Full_Spell, "
                                              "Simple_Spell) VALUES (?, ?, ?, ?)"),
                               {userId, name, fullSpell, simpleSpell});
}
