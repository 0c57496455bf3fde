/*
 * Keeps the saved accounts in an SQLite table, over one named connection that the constructor
 * registers and the destructor gives up. open() comes first, as the other methods need its
 * database and table. They build a statement with placeholders and hand it to run(), which binds
 * the values, executes and, on failure, keeps the driver's text for lastError().
 */
#include "usersettingstore.h"

#include "datalog.h"
#include "schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// SavePasswd is kept as text and rows() compares with exactly this "true", so the two have to
// change together.
QString boolText(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

UserSettingStore::UserSettingStore()
    : m_db(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName()))
{
}

UserSettingStore::~UserSettingStore()
{
    close();
    // Drop the handle before the connection so a later store can register it again.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName());
}

QString UserSettingStore::connectionName()
{
    return QStringLiteral("UserSetting");
}

LocalDatabase::Result UserSettingStore::open(const QString &path)
{
    const LocalDatabase::Result opened = LocalDatabase::open(m_db, path);
    // A Recovered file passes this test too, so its table is brought up to date like that of a
    // file opened normally.
    if (opened.state != LocalDatabase::State::Unavailable)
        Schema::settingsFile().upgrade(m_db);
    return opened;
}

void UserSettingStore::close()
{
    LocalDatabase::close(m_db);
}

QList<UserSettingStore::Row> UserSettingStore::rows() const
{
    QList<Row> found;
    QSqlQuery query(m_db);
    // A failed read gives the same empty list as an empty table.
    if (!run(query, QStringLiteral("SELECT Name, Password, SavePasswd FROM User_Setting"), {}))
        return found;
    while (query.next())
        found.append({query.value(0).toString(), query.value(1).toString(),
                      query.value(2).toString() == QLatin1String("true")});
    return found;
}

bool UserSettingStore::add(const Row &row)
{
    QSqlQuery query(m_db);
    return run(query, QStringLiteral("INSERT INTO User_Setting (Name, Password, SavePasswd) VALUES (?, ?, ?)"),
               {row.name, row.password, boolText(row.savePassword)});
}

// True means the statement ran, even if no row was named oldName.
bool UserSettingStore::replace(const QString &oldName, const Row &row)
{
    QSqlQuery query(m_db);
    return run(query,
               QStringLiteral("UPDATE User_Setting SET Name = ?, Password = ?, SavePasswd = ? WHERE Name = ?"),
               {row.name, row.password, boolText(row.savePassword), oldName});
}

bool UserSettingStore::setPassword(const QString &name, const QString &password, bool savePassword)
{
    QSqlQuery query(m_db);
    return run(query, QStringLiteral("UPDATE User_Setting SET Password = ?, SavePasswd = ? WHERE Name = ?"),
               {password, boolText(savePassword), name});
}

bool UserSettingStore::setPassword(const QString &name, const QString &password)
{
    QSqlQuery query(m_db);
    return run(query, QStringLiteral("UPDATE User_Setting SET Password = ? WHERE Name = ?"), {password, name});
}

bool UserSettingStore::removeSpelled(const QStringList &names)
{
    bool all = true;
    QSqlQuery query(m_db);
    // run() stands left of && so that one failure does not stop the rest: if the second of three
    // names fails, the third is still deleted and the result is false.
    for (const QString &name : names)
        all = run(query, QStringLiteral("DELETE FROM User_Setting WHERE Name = ? COLLATE BINARY"), {name}) && all;
    return all;
}

bool UserSettingStore::remove(const QString &name, const QString &storedName)
{
    QSqlQuery query(m_db);
    return run(query, QStringLiteral("DELETE FROM User_Setting WHERE Name = ? OR Name = ?"), {name, storedName});
}

bool UserSettingStore::run(QSqlQuery &query, const QString &statement, const QVariantList &values) const
{
    query.prepare(statement);
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (query.exec())
        return true;
    // Values stay out: they are names and passwords.
    qCWarning(lcData).noquote() << "saved accounts: statement failed:" << statement << "|"
                                << query.lastError().text();
    // A later success does not clear this text. The field is mutable because rows() is const and
    // comes through here too.
    m_lastError = query.lastError().databaseText();
    return false;
}
