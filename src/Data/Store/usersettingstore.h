#ifndef USERSETTINGSTORE_H
#define USERSETTINGSTORE_H

#include "localdatabase.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QSqlQuery;

// The saved accounts (User_Setting) in the data folder's own data.db, on a
// connection of its own name. Passwords come and go as the table keeps them,
// enciphered or empty: the caller ciphers. The table folds ASCII case in
// names only. A failed statement is logged with its text (never its values)
// and its error kept for the caller to tell.
class UserSettingStore
{
public:
    struct Row
    {
        QString name;
        QString password;
        bool savePassword = false;
    };

    UserSettingStore();
    // Closes the file and gives the connection's name up, so a later store
    // can register it afresh.
    ~UserSettingStore();
    UserSettingStore(const UserSettingStore &) = delete;
    UserSettingStore &operator=(const UserSettingStore &) = delete;

    static QString connectionName();

    // Opens path through the file checks and brings a usable file's table up
    // to date.
    LocalDatabase::Result open(const QString &path);
    void close();

    // Every row, in the table's order.
    QList<Row> rows() const;
    bool add(const Row &row);
    // The row named oldName, spelled as stored, takes the whole of row.
    bool replace(const QString &oldName, const Row &row);
    bool setPassword(const QString &name, const QString &password, bool savePassword);
    bool setPassword(const QString &name, const QString &password);
    // Rows spelled exactly as one of names; others differing in case stay.
    bool removeSpelled(const QStringList &names);
    // Rows named by either spelling.
    bool remove(const QString &name, const QString &storedName);

    // The driver's text of the last failure.
    const QString &lastError() const { return m_lastError; }

private:
    bool run(QSqlQuery &query, const QString &statement, const QVariantList &values) const;

    QSqlDatabase m_db;
    mutable QString m_lastError;
};

#endif // USERSETTINGSTORE_H
