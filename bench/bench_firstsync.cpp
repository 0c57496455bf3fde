// Logins to a large company, each a client process of its own against the
// test server on a thread of this one, so the client's resident memory is
// its own. First a login on a fresh data folder: the client receives and
// stores the organisation (815) and the user list (816) of N people while
// its event loop must keep turning; reports the time until the tree is
// complete and every record named, the longest event-loop gap and the
// resident memory once it settles. Then cached logins on that folder: the
// time from the start of the process until the main panel shows, the
// resident memory with the panel settled and again with the organisation
// tab open and its largest department expanded, the longest gap until the
// panel settles, and the gap the expansion makes.
// Usage: bench_firstsync [--small | --people N] (default 20000, 3 cached
// logins, medians; --small 2000 and one). VEL_BENCH_CLIENT_PREFIX runs the
// clients under a profiler.
// Goals: no gap over 50 ms; first login settled under 150 MiB; a cached
// login's panel within 1 s, at most 58 MiB with the department expanded.
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/organizationmanager.h"
#include "Data/orgdepnode.h"
#include "Data/persondata.h"
#include "Data/Store/userdatabase.h"
#include "Tool/qbasemessagebox.h"
#include "View/orgtreeview.h"
#include "View/organizationproxymodel.h"
#include "Workstation/maindialog.h"
#include "Workstation/tabwidget_org.h"
#include "benchclient.h"
#include "benchoutput.h"
#include "support/apptestmain.h"
#include "support/serverthread.h"
#include "benchreport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

const double longestGapGoalMsecs = 50;
const double firstResidentGoalMiB = 150;
const double cachedPanelGoalMsecs = 1000;
const double cachedResidentGoalMiB = 58;

qint64 monotonicNsecs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Resident memory once it has stayed within 1 MiB for 3 s, or after capMsecs.
double settledResidentMiB(int capMsecs)
{
    QVector<double> samples;
    QElapsedTimer clock;
    clock.start();
    const int window = 12; // of 250 ms
    for (;;) {
        waitUntil([] { return false; }, 250);
        samples.append(residentMiB());
        if (samples.size() >= window) {
            const auto last = samples.mid(samples.size() - window);
            if (*std::max_element(last.begin(), last.end()) - *std::min_element(last.begin(), last.end()) < 1)
                break;
        }
        if (clock.elapsed() > capMsecs)
            break;
    }
    return samples.last();
}

// The list makes no record for people nothing shows: its rows count, read
// ten times a second so the counting costs the loop nothing to speak of.
bool listStored(int people)
{
    static QElapsedTimer counted;
    static int stored = 0;
    if (!counted.isValid() || counted.elapsed() >= 100) {
        counted.start();
        QSqlQuery query(QStringLiteral("SELECT COUNT(*) FROM vel_User WHERE Name <> ''"), UserDatabase::connection());
        stored = query.next() ? query.value(0).toInt() : 0;
    }
    return stored >= people;
}

// Opens the organisation tab and expands the department with the most
// members of its own, with its ancestors; false when there is none.
bool expandLargestDepartment(VelApplication &app)
{
    MainDialog *panel = app.mainDialog();
    panel->setCurrentTab(MainDialog::OrgTab);
    auto *tab = qobject_cast<tabWidget_ORG *>(panel->tabPage(MainDialog::OrgTab));
    if (!tab)
        return false;
    OrganizationManager *organization = app.dataManager()->organizationManager();
    OrgDepNode *largest = nullptr;
    for (OrgDepNode *department : organization->departmentMap()) {
        if (department && (!largest || department->getPersonCount() > largest->getPersonCount()))
            largest = department;
    }
    if (!largest)
        return false;
    const QModelIndex index = tab->proxy()->mapFromSource(organization->model()->getIndexByNode(largest));
    if (!index.isValid())
        return false;
    for (QModelIndex up = index; up.isValid(); up = up.parent())
        tab->view()->expand(up);
    tab->view()->scrollTo(tab->proxy()->index(0, 0, index), QAbstractItemView::PositionAtTop);
    return true;
}

// One login in this process, against the server at port: "first" on a fresh
// data folder, "cached" on the one a first login left. started is when the
// parent started the process.
int runClient(const QString &mode, quint16 port, int memberships, int people, qint64 started, bool small)
{
    prepareBenchClient("*.debug=false");
    int argc = 1;
    char name[] = "bench_firstsync";
    char *argv[] = {name, nullptr};
    VelApplication app(argc, argv);
    QFile style(QStringLiteral(":/style/velmor.qss"));
    if (style.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(style.readAll()));
    app.setQuitOnLastWindowClosed(false);
    startBenchClient(app);

    DataManager *data = app.dataManager();
    TurnTracer turns;
    LoopGap gap;
    QElapsedTimer clock;
    gap.start();
    clock.start();
    app.settings()->setNetSetting(QStringLiteral("velmor.test"), QStringLiteral("127.0.0.1"), false, port);
    app.login(QStringLiteral("demo"), QStringLiteral("demo123"), false);
    const bool panel = waitUntil([&] { return app.mainDialog() && app.mainDialog()->isVisible(); }, 60000);
    const double panelMsecs = (monotonicNsecs() - started) / 1e6;
    const bool tree = panel && waitUntil([&] { return data->organizationManager()->root()->memberCount() == memberships; }, 120000);
    const double treeMsecs = clock.elapsed();
    if (!tree) {
        std::fprintf(stderr, "bench_firstsync: %s never arrived\n", panel ? "the organisation" : "the panel");
        return 1;
    }
    const auto reportTurns = [&gap](const QByteArray &login) {
        report(QByteArray(login + "_longest_loop_gap").constData(), gap.longestMsecs(), "ms");
        report(QByteArray(login + "_longest_loop_cpu").constData(), gap.longestCpuMsecs(), "ms of processor time between two turns");
    };
    const int settleCapMsecs = small ? 10000 : 30000;
    if (mode == QLatin1String("first")) {
        const bool list = waitUntil([&] { return listStored(people); }, 120000);
        const double listMsecs = clock.elapsed();
        if (!list) {
            std::fprintf(stderr, "bench_firstsync: the user list never arrived\n");
            return 1;
        }
        const double resident = settledResidentMiB(settleCapMsecs);
        report("firstsync_panel", panelMsecs, "ms");
        report("firstsync_tree", treeMsecs, "ms");
        report("firstsync_user_list", listMsecs, "ms");
        report("firstsync_settled_resident", resident, "MiB");
        reportTurns("firstsync");
        return 0;
    }
    const double resident = settledResidentMiB(settleCapMsecs);
    // The login ends here; the expansion is the user's first click, timed
    // apart from it.
    reportTurns("cached_login");
    gap.start();
    if (!expandLargestDepartment(app)) {
        std::fprintf(stderr, "bench_firstsync: no department to expand\n");
        return 1;
    }
    const double expanded = settledResidentMiB(settleCapMsecs);
    report("cached_login_panel", panelMsecs, "ms");
    report("cached_login_resident", resident, "MiB");
    report("cached_login_resident_org_expanded", expanded, "MiB");
    report("cached_login_org_expand_gap", gap.longestMsecs(), "ms");
    return 0;
}

// Memberships and people of the server's company.
QPair<int, int> companySize(ServerThread &server)
{
    QPair<int, int> size;
    server.run([&size](TestServer &s) {
        const Company &company = s.company();
        for (const QString &id : company.personIds())
            size.first += company.person(id)->departments.size();
        size.second = company.personCount();
    });
    return size;
}

// Runs one login as a client process on home; its figures by name.
bool runLogin(const QString &home, const QString &mode, quint16 port, QPair<int, int> size, bool small,
              QMap<QString, double> *figures)
{
    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    client.setProcessEnvironment(environment);
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 started = monotonicNsecs();
    QStringList command{QCoreApplication::applicationFilePath(), QStringLiteral("--client"), mode,
                        QString::number(port), QString::number(size.first), QString::number(size.second),
                        QString::number(started), small ? QStringLiteral("small") : QStringLiteral("full")};
    // A profiler to run the client under, e.g. "heaptrack" or "perf record -g".
    command = QProcess::splitCommand(qEnvironmentVariable("VEL_BENCH_CLIENT_PREFIX")) + command;
    client.start(command.takeFirst(), command);
    if (!client.waitForFinished(600000) || client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0) {
        std::fprintf(stderr, "bench_firstsync: the %s login failed\n", qPrintable(mode));
        client.kill();
        client.waitForFinished(5000);
        return false;
    }
    for (const QByteArray &line : client.readAllStandardOutput().split('\n')) {
        const int colon = line.indexOf(": ");
        if (colon > 0)
            figures->insert(QString::fromUtf8(line.left(colon)), line.mid(colon + 2).split(' ').first().toDouble());
    }
    return true;
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

using Figures = QMap<QString, double>;

struct Figure
{
    const char *name;
    const char *unit;
};

// Runs logins of one mode in turn on home and reports the median of each
// figure; the medians by name, none when a login failed.
Figures runLogins(const QString &home, const QString &mode, int runs, quint16 port, QPair<int, int> size, bool small,
                  std::initializer_list<Figure> figures)
{
    QMap<QString, QVector<double>> values;
    for (int run = 0; run < runs; ++run) {
        Figures one;
        if (!runLogin(home, mode, port, size, small, &one))
            return Figures();
        for (auto it = one.cbegin(); it != one.cend(); ++it)
            values[it.key()].append(it.value());
    }
    Figures medians;
    for (const Figure &figure : figures) {
        const double value = median(values.value(QLatin1String(figure.name)));
        medians.insert(QLatin1String(figure.name), value);
        report(figure.name, value, figure.unit);
    }
    return medians;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 8 && std::strcmp(argv[1], "--client") == 0)
        return runClient(QString::fromLatin1(argv[2]), quint16(std::atoi(argv[3])), std::atoi(argv[4]),
                         std::atoi(argv[5]), std::atoll(argv[6]), std::strcmp(argv[7], "small") == 0);

    int people = 20000;
    int cachedRuns = 3;
    bool small = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0) {
            people = 2000;
            cachedRuns = 1;
            small = true;
        } else if (std::strcmp(argv[i], "--people") == 0 && i + 1 < argc) {
            people = qMax(300, std::atoi(argv[++i]));
        }
    }
    qputenv("QT_LOGGING_RULES", "*.debug=false;vel.testserver.info=false");
    QCoreApplication app(argc, argv);
    ServerThread server(people);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "test server: %s\n", qPrintable(error));
        return 1;
    }
    const QPair<int, int> size = companySize(server);
    report("people", size.second, "count");
    QTemporaryDir home;
    if (!home.isValid())
        return 1;

    const Figures first = runLogins(home.path(), QStringLiteral("first"), 1, server.port(), size, small,
                                    {{"firstsync_panel", "ms"},
                                     {"firstsync_tree", "ms"},
                                     {"firstsync_user_list", "ms"},
                                     {"firstsync_settled_resident", "MiB (goal < 150)"},
                                     {"firstsync_longest_loop_gap", "ms (goal <= 50)"},
                                     {"firstsync_longest_loop_cpu", "ms of processor time between two turns"}});
    if (first.isEmpty())
        return 1;
    const Figures cached = runLogins(home.path(), QStringLiteral("cached"), cachedRuns, server.port(), size, small,
                                     {{"cached_login_panel", "ms (goal <= 1000)"},
                                      {"cached_login_resident", "MiB"},
                                      {"cached_login_resident_org_expanded", "MiB (goal <= 58)"},
                                      {"cached_login_longest_loop_gap", "ms (goal <= 50)"},
                                      {"cached_login_longest_loop_cpu", "ms of processor time between two turns"},
                                      {"cached_login_org_expand_gap", "ms (the largest department's first expansion)"}});
    if (cached.isEmpty())
        return 1;
    const double panelMsecs = cached.value(QStringLiteral("cached_login_panel"));
    const double expanded = cached.value(QStringLiteral("cached_login_resident_org_expanded"));
    const double cachedGap = cached.value(QStringLiteral("cached_login_longest_loop_gap"));
    const bool met[] = {first.value(QStringLiteral("firstsync_settled_resident")) < firstResidentGoalMiB,
                        first.value(QStringLiteral("firstsync_longest_loop_gap")) <= longestGapGoalMsecs,
                        panelMsecs <= cachedPanelGoalMsecs, expanded <= cachedResidentGoalMiB,
                        cachedGap <= longestGapGoalMsecs};
    std::printf("goals_met: %d of %d\n", int(std::count(std::begin(met), std::end(met), true)), int(std::size(met)));
    return 0;
}
