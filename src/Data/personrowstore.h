#ifndef PERSONROWSTORE_H
#define PERSONROWSTORE_H

#include <QHash>
#include <QString>
#include <QStringList>

class UserDatabase;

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
    // Null runs on the default connection.
    explicit PersonRowStore(UserDatabase *database = nullptr);

    // Ids bound by one statement; below SQLite's oldest variable limit.
    static constexpr int IdsPerStatement = 500;

    // The rows of the ids the table holds, keyed by key(id); the others are
    // absent.
    QHash<QString, PersonRow> rows(const QStringList &ids) const;
    // Ids compare as the table does: ASCII letters without regard to case.
    static QString key(const QString &id);

private:
    UserDatabase *m_database;
};

#endif // PERSONROWSTORE_H
