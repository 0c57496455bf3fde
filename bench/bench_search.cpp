// Directory search while typing, against the test server's company grown to
// 20,000 people in 2,000 departments (--small: 2,000 in 200) with its user
// list and groups: names are typed one letter at a time into an empty box,
// and each keystroke runs the whole search (colleague query, walks of the
// department tree and the group registry, the result model) and reads the
// rows on screen as the result view paints them. The result model belongs
// to the directory, as the main panel's does. Each word is typed five
// times; one line per word gives the worst keystroke's median. Goal: every
// keystroke's median under 8 ms.
// Usage: bench_search [--small | --people N --departments N]
#include "benchcompany.h"

#include "Data/organizationmanager.h"
#include "Group/Engine/groupmanager.h"
#include "Network/packet.h"
#include "View/itemdelegateforsearchmodel.h"
#include "Data/searchdepnode.h"
#include "Workstation/searchmanager.h"
#include "Data/searchmodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>

namespace {

constexpr int Repeats = 5;
// Rows a result list of 640 pixels shows at 32 pixels a row.
constexpr int VisibleRows = 20;
constexpr double GoalMsecs = 8.0;

// The search box's work for one keystroke, as the main panel does it: the
// searches fill new categories, and inside one model reset they replace the
// old ones, so colleagues still found keep their records (and avatars).
int searchOnce(searchModel &model, DataManager *manager, OrgDepNode *organisation, const QString &text)
{
    model.velBeginResetModel();
    auto *departments = new search_DepNode(QStringLiteral("DepartMent"), QString(), &model);
    auto *people = new search_DepNode(QStringLiteral("Colleague"), QString(), &model);
    auto *groups = new search_DepNode(QStringLiteral("Group"), QString(), &model);
    QStringList found;
    SearchManager::searchDep(text, organisation, departments);
    SearchManager::searchOrgPerson(text, people, found);
    SearchManager::searchGroup(*manager->groupManager(), text, groups);

    model.root()->clear();
    for (DepNode *category : {static_cast<DepNode *>(departments), static_cast<DepNode *>(people),
                              static_cast<DepNode *>(groups)}) {
        if (category->personCount() + category->departmentCount() > 0)
            model.root()->addDepartment(category);
        else
            delete category;
    }
    model.velEndResetModel();

    // What the result view and its row delegate read of the rows on screen.
    int rows = 0;
    for (int c = 0; c < model.rowCount(); ++c) {
        const QModelIndex category = model.index(c, 0);
        category.data(Qt::DisplayRole);
        category.data(Qt::SizeHintRole);
        for (int r = 0; r < model.rowCount(category); ++r, ++rows) {
            if (rows >= VisibleRows)
                continue;
            const QModelIndex row = model.index(r, 0, category);
            row.data(Qt::DisplayRole);
            row.data(Qt::SizeHintRole);
            qvariant_cast<QIcon>(row.data(Qt::DecorationRole)).pixmap(QSize(32, 32));
            if (row.data(NodeTypeRole).toInt() == 2)
                manager->getOrgName(row.data(IdRole).toString());
        }
    }
    return rows;
}

void clearResults(searchModel &model)
{
    model.velBeginResetModel();
    model.root()->clear();
    model.velEndResetModel();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const BenchSize size = benchSize(argc, argv);
    Company company;
    if (!benchCompany(size, &company))
        return 1;
    const QString ownId = company.accounts().first().userId;
    BenchDirectory directory(ownId);
    DataManager *manager = directory.manager.get();
    OrganizationManager *org = manager->organizationManager();
    if (!org->populate(CompanyDocuments::organisation(company), 1))
        return 1;
    Packet users(816);
    users.setParameters({QStringLiteral("1"), QString::number(company.personCount()), company.userSyncId()});
    users.setBody(CompanyDocuments::userList(company));
    // A list this long is applied over several turns of the event loop.
    bool applied = false;
    QObject::connect(manager, &DataManager::userListApplied, [&applied] { applied = true; });
    manager->getPacket(&users, nullptr);
    while (!applied)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    manager->groupManager()->populateGroupModel(QString::fromUtf8(CompanyDocuments::groupList(company, ownId)));
    report("people", company.personCount(), "count");
    report("departments", company.departmentCount(), "count");
    report("groups", manager->groupManager()->groupRegistry().size(), "count");

    // Words to type: a Chinese name as pinyin and as characters, a Latin
    // name, a mobile number and a department name.
    QString pinyin, hanzi, latin, mobile;
    for (const QString &id : company.personIds()) {
        const Company::Person *p = company.person(id);
        if (hanzi.isEmpty() && p->name.size() == 3 && p->name.at(0).unicode() >= 0x4e00) {
            hanzi = p->name;
            pinyin = p->fullSpell;
        }
        if (latin.isEmpty() && p->name.contains(QLatin1Char(' ')))
            latin = p->name.toLower();
        if (mobile.isEmpty())
            mobile = p->mobile.left(9);
    }
    const QString department = company.department(company.topDepartments().value(1))->name;

    searchModel model(*manager);
    model.m_itemHeight = 32;
    double worstOverall = 0;
    int failures = 0;
    for (const QString &word : {pinyin, hanzi, latin, mobile, department}) {
        // Typed from an empty box each time; keystroke k's times across the repeats.
        QVector<QVector<double>> times(word.size());
        int hits = 0;
        for (int repeat = 0; repeat < Repeats; ++repeat) {
            clearResults(model);
            for (int length = 1; length <= word.size(); ++length) {
                QElapsedTimer timer;
                timer.start();
                hits = searchOnce(model, manager, org->root(), word.left(length));
                times[length - 1].append(timer.nsecsElapsed() / 1e6);
            }
        }
        double worst = 0;
        for (const QVector<double> &keystroke : qAsConst(times))
            worst = qMax(worst, median(keystroke));
        if (hits == 0) {
            std::fprintf(stderr, "nothing found for %s\n", qPrintable(word));
            ++failures;
        }
        std::printf("search_keystroke_median_worst \"%s\" (%d keystrokes, %d rows at the end): %.2f ms\n",
                    qPrintable(word), int(word.size()), hits, worst);
        worstOverall = qMax(worstOverall, worst);
    }
    report("search_keystroke_median_worst_overall", worstOverall, "ms (goal < 8)");
    if (worstOverall >= GoalMsecs)
        std::printf("search_goal_missed: 1\n");

    clearResults(model);
    directory.manager.reset();
    return failures ? 1 : 0;
}
