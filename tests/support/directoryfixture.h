#ifndef DIRECTORYFIXTURE_H
#define DIRECTORYFIXTURE_H

#include "Data/appsettings.h"
#include "Data/avatarpainter.h"
#include "Data/datamanager.h"
#include "Group/Engine/groupmanager.h"
#include "Network/loginvalues.h"
#include "support/queryvalue.h"
#include "Data/Store/userdatabase.h"

#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

// A directory manager whose data folder is a fresh temporary folder, logged
// in as "me" of site "site" with account key "acct".
class DirectoryFixture
{
public:
    explicit DirectoryFixture(bool open = true)
    {
        QStandardPaths::setTestModeEnabled(true);
        login.userId = QStringLiteral("me");
        login.siteId = QStringLiteral("site");
        login.accountKey = QStringLiteral("acct");
        settings = std::make_unique<AppSettings>();
        settings->setLoginValues(&login);
        settings->setDataStorgePath(folder.path());
        start(open);
    }

    // Ends the manager and starts another on the same folder, as a later
    // run of the program would.
    void restart()
    {
        manager.reset();
        start(true);
    }

    QString userFolder() const { return folder.path() + QStringLiteral("/site/User/acct"); }
    QString avatarFolder() const { return folder.path() + QStringLiteral("/site/UserHead"); }

    // A vel_User row with the columns a record reads at construction.
    static bool insertUser(const QString &id, const QString &name, const QString &head = QString(),
                           int accountState = 1)
    {
        QSqlQuery query(UserDatabase::connection());
        query.prepare(QStringLiteral("INSERT OR REPLACE INTO vel_User (User_ID, Name, SSID, Head, "
                                     "\"DESC\", Full_Spell, brandid, Account_state) "
                                     "VALUES (?, ?, 'ss', ?, 'desc', 'FULL', 'brand', ?)"));
        query.addBindValue(id);
        query.addBindValue(name);
        query.addBindValue(head);
        query.addBindValue(accountState);
        return query.exec();
    }

    static QVariant column(const QString &id, const QString &column)
    {
        return queryValue(QStringLiteral("SELECT %1 FROM vel_User WHERE User_ID = ?").arg(column), {id});
    }

    QTemporaryDir folder;
    LoginValues login;
    std::unique_ptr<AppSettings> settings;
    // The directory's painter, which outlives it.
    AvatarPainter icons;
    std::unique_ptr<DataManager> manager;

private:
    void start(bool open)
    {
        manager = std::make_unique<DataManager>(icons, nullptr, makeGroupSide);
        manager->setAppSettings(settings.get());
        manager->setLoginValues(&login);
        if (open)
            manager->openDatabase();
    }
};

#endif // DIRECTORYFIXTURE_H
