// Directory tree at organisation scale: building a tree of persons backed by
// the per-user database, walking it the way views and QAbstractItemModelTester
// do, expanding and painting a large department (in a bare tree view, and
// in the organisation tab's own view: its sorting proxy, row delegate and
// settings; medians of five fresh views), and the avatar icons of 1,000
// rows. Usage: bench_directory [--small | --persons N] (default 20000
// persons, a quarter of them in one department; --small is 4000). Goals at
// full size: build under 1 s, expand and paint under 25 ms.
#include "Data/appsettings.h"
#include "Data/basemodel.h"
#include "Data/datamanager.h"
#include "Data/webapplicationservice.h"
#include "Data/depnode.h"
#include "Data/persondata.h"
#include "Data/personnode.h"
#include "Group/Engine/groupmanager.h"
#include "Network/commonsocket.h"
#include "Network/loginvalues.h"
#include "Data/avatarpainter.h"
#include "View/organizationdelegate.h"
#include "View/organizationproxymodel.h"
#include "View/orgtreeview.h"
#include "Data/Store/userdatabase.h"
#include "benchreport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QNetworkAccessManager>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char *const familyNames[] = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴"};
const char *const givenNames[] = {"伟", "芳", "娜", "敏", "静", "磊", "洋", "勇", "艳", "杰", "涛", "明"};

constexpr int Repeats = 5;

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double msecsSince(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "inconsistent: %s\n", what);
        ++benchFailures;
    }
}

void fillUsers(int persons)
{
    QSqlDatabase db = UserDatabase::connection();
    db.transaction();
    QSqlQuery insert(UserDatabase::connection());
    insert.prepare(QStringLiteral("INSERT INTO vel_User (User_ID, Name, SSID, Account_state) VALUES (?, ?, 's', 1)"));
    for (int i = 0; i < persons; ++i) {
        insert.addBindValue(QString::number(100000 + i));
        insert.addBindValue(QString::fromUtf8(familyNames[i % 10]) + QString::fromUtf8(givenNames[(i / 10) % 12])
                            + QString::number(i));
        insert.exec();
    }
    db.commit();
}

// Views ask parent() of every index they meet and the row of every parent.
int walk(const BaseModel &model, const QModelIndex &parent)
{
    int visited = 0;
    const int rows = model.rowCount(parent);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex child = model.index(r, 0, parent);
        ++visited;
        check(child.isValid() && child.row() == r, "index");
        check(model.parent(child) == parent, "parent");
        check(model.data(child, Qt::DisplayRole).isValid(), "display");
        if (model.hasChildren(child))
            visited += walk(model, child);
    }
    return visited;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int persons = 20000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0)
            persons = 4000;
        else if (std::strcmp(argv[i], "--persons") == 0 && i + 1 < argc)
            persons = qMax(40, std::atoi(argv[++i]));
    }
    const int bigDepartment = persons / 4;
    const int divisions = 10;
    const int teamsPerDivision = 3;

    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir folder;
    LoginValues login;
    login.userId = QStringLiteral("me");
    login.siteId = QStringLiteral("site");
    login.accountKey = QStringLiteral("bench");
    AppSettings settings(login);
    settings.setDataStorgePath(folder.path());
    AvatarPainter icons;
    CommonSocket socket;
    QNetworkAccessManager network;
    WebApplicationService web(login, network, [] { return QString(); });
    auto manager = std::make_unique<DataManager>(icons, settings, login, socket, network, web,
                                                 DataManager::ReminderCheck(), makeGroupSide);
    manager->openDatabase();
    if (!manager->isDatabaseOpen()) {
        std::fprintf(stderr, "cannot open the database\n");
        return 1;
    }
    fillUsers(persons);
    std::printf("persons: %d count\nbig_department: %d count\n", persons, bigDepartment);

    // Build: departments in two levels, the big one among them.
    QElapsedTimer timer;
    timer.start();
    auto model = std::make_unique<BaseModel>(new DepNode(QString(), nullptr), *manager);
    QVector<DepNode *> leaves;
    for (int d = 0; d < divisions; ++d) {
        DepNode *division = new DepNode(QStringLiteral("Division %1").arg(d), model.get());
        model->addDepartment(division);
        for (int s = 0; s < teamsPerDivision; ++s) {
            DepNode *team = new DepNode(QStringLiteral("Team %1.%2").arg(d).arg(s), model.get());
            model->addDepartment(team, division);
            leaves.append(team);
        }
    }
    DepNode *big = leaves.at(leaves.size() / 2);
    for (int i = 0; i < bigDepartment; ++i)
        model->addPerson(new PersonNode(QString::number(100000 + i), model.get()), big);
    for (int i = bigDepartment; i < persons; ++i) {
        DepNode *team = leaves.at(i % leaves.size());
        if (team == big)
            team = leaves.first();
        model->addPerson(new PersonNode(QString::number(100000 + i), model.get()), team);
    }
    report("build_tree", msecsSince(timer), "ms");

    timer.restart();
    const int visited = walk(*model, QModelIndex());
    report("walk_tree", msecsSince(timer), "ms");
    check(visited == persons + divisions * (1 + teamsPerDivision), "every node visited once");

    // parent() and row of every member of the big department.
    const QModelIndex bigIndex = model->getIndexByNode(big);
    timer.restart();
    for (int r = 0; r < bigDepartment; ++r)
        check(model->parent(model->index(r, 0, bigIndex)) == bigIndex, "member parent");
    report("parent_per_member", timer.nsecsElapsed() / 1e3 / bigDepartment, "us");

    // Expand the big department in a fresh view and paint its first screen,
    // a few times for a median. A shown window paints into its backing
    // store, which it keeps from frame to frame; grab() would allocate and
    // clear a new picture on every call, which no window pays. So the views
    // paint into one buffer kept across the runs.
    QPixmap buffer(QSize(320, 700) * app.devicePixelRatio());
    buffer.setDevicePixelRatio(app.devicePixelRatio());
    const auto expandAndPaint = [&buffer, &timer, big](QTreeView &view, const QModelIndex &department) {
        // The members draw their avatars again, as on the first expansion.
        for (BaseNode *node : big->persons())
            static_cast<PersonNode *>(node)->personData()->deferAvatar(QString());
        view.resize(320, 700);
        view.show();
        QApplication::processEvents();
        view.render(&buffer);
        timer.restart();
        view.expand(department);
        view.scrollTo(view.model()->index(0, 0, department), QAbstractItemView::PositionAtTop);
        view.render(&buffer);
        return msecsSince(timer);
    };
    QVector<double> bareTimes;
    for (int repeat = 0; repeat < Repeats; ++repeat) {
        QTreeView view;
        view.setHeaderHidden(true);
        view.setIconSize(QSize(40, 40));
        view.setModel(model.get());
        bareTimes.append(expandAndPaint(view, bigIndex));
        view.setModel(nullptr);
    }
    // The first run also fills what the process keeps for later expansions
    // (drawn letters and icons among it); it is reported on its own.
    report("expand_and_paint_big_department_first", bareTimes.first(), "ms");
    report("expand_and_paint_big_department", median(bareTimes), "ms");

    // The same in the organisation tab's view, set up as the tab does.
    QVector<double> orgTimes;
    for (int repeat = 0; repeat < Repeats; ++repeat) {
        OrgTreeView orgView;
        orgView.setAnimated(true);
        orgView.setFrameShape(QFrame::NoFrame);
        orgView.setIconSize(QSize(40, 40));
        orgView.setHeaderHidden(true);
        orgView.setIndentation(14);
        orgView.setSelectionBehavior(QAbstractItemView::SelectRows);
        orgView.setSelectionMode(QAbstractItemView::ExtendedSelection);
        orgView.setItemDelegate(new organizationDelegate(3, manager->brandImages(), &orgView));
        organizationProxyModel proxy;
        proxy.setSourceModel(model.get());
        proxy.setDynamicSortFilter(true);
        proxy.sort(0, Qt::AscendingOrder);
        orgView.setModel(&proxy);
        proxy.setSelectionModel(orgView.selectionModel());
        orgView.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        const QModelIndex bigRow = proxy.mapFromSource(bigIndex);
        orgTimes.append(expandAndPaint(orgView, bigRow));
        check(proxy.rowCount(bigRow) == bigDepartment, "every member in the organisation view");
        orgView.setModel(nullptr);
    }
    report("expand_and_paint_big_department_org_view", median(orgTimes), "ms");

    // Avatar icons of 1,000 rows: first drawing, then from the cache.
    const int rows = qMin(1000, bigDepartment);
    timer.restart();
    for (int r = 0; r < rows; ++r)
        check(!model->index(r, 0, bigIndex).data(Qt::DecorationRole).value<QIcon>().isNull(), "icon");
    report("icons_first_1000_rows", msecsSince(timer), "ms");
    timer.restart();
    for (int r = 0; r < rows; ++r)
        model->index(r, 0, bigIndex).data(Qt::DecorationRole);
    report("icons_cached_1000_rows", msecsSince(timer), "ms");

    model.reset();
    manager.reset();
    return benchFailures ? 1 : 0;
}
