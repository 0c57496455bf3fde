/*
 * Turns command-line sizes into a filled company and supplies the client-side objects to measure
 * against it. benchSize reads the arguments, and its result tells benchCompany how many people to
 * generate and how many departments to grow to. BenchDirectory stands apart from both: it takes
 * only a user id and builds the manager with what that needs. The median helper condenses repeated
 * timings into one figure.
 */
#ifndef BENCHCOMPANY_H
#define BENCHCOMPANY_H

// The test server's generated company, grown to a number of departments with
// the generated people spread over them, and a directory manager on a fresh
// per-user database. Shared by the organisation benchmarks.
#include "company.h"
#include "companydocuments.h"
#include "Data/appsettings.h"
#include "Data/avatarpainter.h"
#include "Data/datamanager.h"
#include "Group/Engine/groupmanager.h"
#include "Data/webapplicationservice.h"
#include "Network/commonsocket.h"
#include "Network/loginvalues.h"
#include "benchreport.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

struct BenchSize
{
    int people = 20000;
    int departments = 2000;
};

// --small, or --people N and --departments N.
inline BenchSize benchSize(int argc, char **argv)
{
    // Arguments apply from left to right, and --small sets both numbers: "--small --people 500"
    // gives 500 people in 200 departments, while "--people 500 --small" gives 2000 in 200. Text
    // that is no number reads as 0 and so ends at the lower limit.
    BenchSize size;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0)
            size = BenchSize{2000, 200};
        else if (std::strcmp(argv[i], "--people") == 0 && i + 1 < argc)
            size.people = qMax(100, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--departments") == 0 && i + 1 < argc)
            size.departments = qMax(20, std::atoi(argv[++i]));
    }
    return size;
}

inline bool benchCompany(const BenchSize &size, Company *company)
{
    QString error;
    if (!Company::fromFixture(QStringLiteral(":/veltestserver/accounts.json"), size.people, company, &error)) {
        std::fprintf(stderr, "company: %s\n", qPrintable(error));
        return false;
    }
    QStringList departments;
    // Lists each department before its children; a std::function, since the lambda has to call
    // itself by name.
    std::function<void(const QString &)> collect = [&](const QString &id) {
        departments << id;
        for (const QString &child : company->department(id)->children)
            collect(child);
    };
    for (const QString &id : company->topDepartments())
        collect(id);
    const QStringList sections{QStringLiteral("项目"), QStringLiteral("产品"), QStringLiteral("运营"),
                               QStringLiteral("Support"), QStringLiteral("测试"), QStringLiteral("Design")};
    // The list gains an entry each turn, so n stays below its size and the parent is simply entry
    // n. With 10 departments at first, turns 0 to 9 put one under each of them, and turn 10 starts
    // on the added ones, which deepens the tree. A company already large enough gains none.
    for (int n = 0; company->departmentCount() < size.departments; ++n) {
        const QString parent = departments.at(n % departments.size());
        departments << company->addDepartment(parent, QStringLiteral("%1%2组").arg(sections.at(n % sections.size())).arg(n),
                                              n % 50 + 1);
    }
    // Everyone but the accounts moves to a department of his own turn.
    int k = 0;
    for (const QString &id : company->personIds()) {
        Company::Person *person = company->person(id);
        if (company->accountOfUser(id) || person->departments.isEmpty())
            continue;
        // The turn is used up even when the person already sits in the target and stays there.
        const QString target = departments.at(k++ % departments.size());
        const QString from = person->departments.first();
        if (from == target)
            continue;
        company->removeMember(from, id);
        company->addMember(target, id, k);
    }
    return true;
}

// A directory manager logged in as the first account, on a fresh database
// in its own temporary folder.
class BenchDirectory
{
public:
    explicit BenchDirectory(const QString &userId = QStringLiteral("me"))
    {
        QStandardPaths::setTestModeEnabled(true);
        login.userId = userId;
        login.siteId = QStringLiteral("site");
        login.accountKey = QStringLiteral("bench");
        settings.setDataStorgePath(folder.path());
        settings.setAttachDir(folder.path() + QStringLiteral("/received"));
        manager = std::make_unique<DataManager>(icons, settings, login, socket, network, web,
                                                DataManager::ReminderCheck(), makeGroupSide);
        manager->openDatabase();
    }
    ~BenchDirectory() { manager.reset(); }

    QTemporaryDir folder;
    LoginValues login;
    AppSettings settings{login};
    AvatarPainter icons;
    CommonSocket socket;
    QNetworkAccessManager network;
    // Called while no manager is set, this yields an empty path.
    WebApplicationService web{login, network, [this] { return manager ? manager->appImagePath() : QString(); }};
    std::unique_ptr<DataManager> manager;
};

template<typename List>
double median(List values)
{
    // Sorts its own copy. An even count gives the upper middle value: 1, 2, 3, 4 gives 3.
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

#endif // BENCHCOMPANY_H
