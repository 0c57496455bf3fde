// The first login to a large company on a fresh data folder: the client
// receives and stores the organisation (815) and the user list (816) of N
// people while its event loop must keep turning. The test server runs on a
// thread of its own. Reports the time until the tree is complete, until
// every person's record is named, and the longest event-loop gap from the
// login until a second after that.
// Usage: bench_firstsync [--small | --people N] (default 20000; --small 2000).
// Goal: no gap over 100 ms.
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/organizationmanager.h"
#include "Data/orgdepnode.h"
#include "Data/persondata.h"
#include "Tool/qbasemessagebox.h"
#include "support/apptestmain.h"
#include "support/serverthread.h"

#include <cstdio>
#include <cstring>

namespace {

void report(const char *name, double value, const char *unit)
{
    std::printf("%s: %.2f %s\n", name, value, unit);
    std::fflush(stdout);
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

int named(DataManager *data)
{
    int n = 0;
    for (const PersonData *record : data->personRegistry())
        n += record && !record->name().isEmpty() ? 1 : 0;
    return n;
}

} // namespace

int main(int argc, char *argv[])
{
    int people = 20000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0)
            people = 2000;
        else if (std::strcmp(argv[i], "--people") == 0 && i + 1 < argc)
            people = qMax(300, std::atoi(argv[++i]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    useTemporaryHome();
    QStandardPaths::setTestModeEnabled(true);
    prepareWebEngine();
    qputenv("QT_LOGGING_RULES", "*.debug=false;vel.testserver.info=false");
    VelApplication app(argc, argv);
    QBaseMessageBox::setAnswerHandler([](QBaseMessageBox *) { return int(QDialog::Accepted); });
    VelApplication::Timing timing;
    timing.idleMsecs = 3600 * 1000;
    timing.watchdogMsecs = 3600 * 1000;
    app.setTiming(timing);
    app.loadData(0);

    ServerThread server(people);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "test server: %s\n", qPrintable(error));
        return 1;
    }
    const QPair<int, int> size = companySize(server);
    report("people", size.second, "count");

    DataManager *data = app.dataManager();
    LoopGap gap;
    QElapsedTimer clock;
    gap.start();
    clock.start();
    app.settings()->setNetSetting(QStringLiteral("velmor.test"), QStringLiteral("127.0.0.1"), false, server.port());
    app.login(QStringLiteral("demo"), QStringLiteral("demo123"), false);
    const bool tree = waitUntil([&] { return data->organizationManager()->root()->memberCount() == size.first; }, 120000);
    const double treeMsecs = clock.elapsed();
    const bool list = tree && waitUntil([&] { return named(data) >= size.second; }, 120000);
    const double listMsecs = clock.elapsed();
    waitUntil([] { return false; }, 1000);
    const double longest = gap.longestMsecs();
    if (!tree || !list) {
        std::fprintf(stderr, "bench_firstsync: %s never arrived\n", tree ? "the user list" : "the organisation");
        return 1;
    }
    report("firstsync_tree", treeMsecs, "ms");
    report("firstsync_user_list", listMsecs, "ms");
    report("firstsync_longest_loop_gap", longest, "ms (goal <= 100)");
    report("firstsync_longest_loop_cpu", gap.longestCpuMsecs(), "ms of processor time between two turns");
    return 0;
}
