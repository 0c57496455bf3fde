#ifndef DIRECTORYFIXTURE_H
#define DIRECTORYFIXTURE_H

#include "Data/appsettings.h"
#include "Data/avatarpainter.h"
#include "Data/datamanager.h"
#include "Group/Engine/groupmanager.h"
#include "Data/webapplicationservice.h"
#include "Network/commonsocket.h"
#include "Network/loginvalues.h"
#include "Network/webgate.h"
#include "support/queryvalue.h"
#include "Data/Store/userdatabase.h"

#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

// The services of a directory manager that opens no database: nobody
// logged in, an unconnected socket, no icon folder.
struct BareDirectory
{
    std::unique_ptr<DataManager> make(const std::function<GroupSide(QObject *)> &groups = makeGroupSide)
    {
        return std::make_unique<DataManager>(icons, settings, login, socket, network, web,
                                             DataManager::ReminderCheck(), groups);
    }

    // Before the settings read anything.
    bool testMode = (QStandardPaths::setTestModeEnabled(true), true);
    LoginValues login;
    AppSettings settings{login};
    CommonSocket socket;
    WebGate network;
    WebApplicationService web{login, network, [] { return QString(); }};
    // The painter the directory's models draw with, which outlives it.
    AvatarPainter icons;
};

// A directory manager whose data folder is a fresh temporary folder, logged
// in as "me" of site "site" with account key "acct". It sends on an
// unconnected socket and fetches through a network of its own unless a test
// gives its.
class DirectoryFixture
{
public:
    explicit DirectoryFixture(bool open = true) { prepare(open); }
    explicit DirectoryFixture(CommonSocket &connection, bool open = true)
        : socket(&connection)
    {
        prepare(open);
    }
    DirectoryFixture(CommonSocket &connection, QNetworkAccessManager &access, bool open = true)
        : socket(&connection)
        , network(&access)
    {
        prepare(open);
    }

    // Ends the manager and starts another on the same folder, as a later
    // run of the program would; it takes the reminder check set meanwhile.
    void restart()
    {
        manager.reset();
        start(true);
    }

    // Another manager on the fixture's services, its database not opened.
    std::unique_ptr<DataManager> makeManager()
    {
        return std::make_unique<DataManager>(icons, *settings, login, *socket, *network, *web, reminderCheck,
                                             makeGroupSide);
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

private:
    CommonSocket m_ownSocket;
    WebGate m_ownNetwork;

public:
    QTemporaryDir folder;
    LoginValues login;
    std::unique_ptr<AppSettings> settings;
    // The directory's painter, which outlives it.
    AvatarPainter icons;
    CommonSocket *socket = &m_ownSocket;
    QNetworkAccessManager *network = &m_ownNetwork;
    // Nobody is reminded of unless a test sets a check and restarts.
    DataManager::ReminderCheck reminderCheck;
    // The manager's web applications, their icons in its site folder.
    std::unique_ptr<WebApplicationService> web;
    std::unique_ptr<DataManager> manager;

private:
    void prepare(bool open)
    {
        QStandardPaths::setTestModeEnabled(true);
        login.userId = QStringLiteral("me");
        login.siteId = QStringLiteral("site");
        login.accountKey = QStringLiteral("acct");
        settings = std::make_unique<AppSettings>(login);
        settings->setDataStorgePath(folder.path());
        web = std::make_unique<WebApplicationService>(login, *network, [this] {
            return manager ? manager->appImagePath() : QString();
        });
        start(open);
    }

    void start(bool open)
    {
        manager = makeManager();
        if (open)
            manager->openDatabase();
    }
};

#endif // DIRECTORYFIXTURE_H
