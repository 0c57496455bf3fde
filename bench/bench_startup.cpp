// Start of the client against a bare Qt Widgets window: each is started with
// a fresh home on the X server of DISPLAY (Xvfb), in turn, and timed from the
// start of the process until its first window is mapped; its resident memory
// is read 3 s later. The bare window runs twice: as it comes, loading the GL
// driver, and with the platform settings the client starts with (no GL
// integration). Usage: bench_startup [--small | --runs N] (default 5 runs of
// each, interleaved, medians reported; --small is 1). Goals: the client's
// start at most 1.1 times the bare window's, at most 85 MiB resident; against
// the bare window started like it, at most 1.2 times and 40 MiB. Without a
// display it skips (exit 77): run it under xvfb-run.
#include "benchoutput.h"
#include "benchreport.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

const double startRatioGoal = 1.1;
const double residentGoalMiB = 85;
const double samePlatformRatioGoal = 1.2;
const double samePlatformResidentGoalMiB = 40;
const int settleSecs = 3;
const int mapTimeoutMsecs = 30000;

// Libraries the start path must not map; the client loads them on first use.
const QStringList heavyLibraries{"libQt5WebEngineCore", "libQt5Quick", "libQt5Qml",
                                 "libQt5Multimedia"};

struct Sample
{
    double startMsecs = 0;
    double residentMiB = 0;
    int heavyMapped = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

long windowPid(Display *display, Window window)
{
    static const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char *data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &rest, &data)
            == Success
        && data) {
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = long(*reinterpret_cast<unsigned long *>(data));
        XFree(data);
    }
    return pid;
}

// Waits for a window of pid with a real size to be mapped on the root window.
bool waitForMappedWindow(Display *display, pid_t pid, Clock::time_point deadline)
{
    const int fd = ConnectionNumber(display);
    while (Clock::now() < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify || windowPid(display, event.xmap.window) != pid)
                continue;
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, event.xmap.window, &attributes)
                && attributes.width > 50 && attributes.height > 50)
                return true;
        }
        pollfd pfd{fd, POLLIN, 0};
        poll(&pfd, 1, 50);
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return false;
    }
    return false;
}

int heavyMapped(pid_t pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = maps.readAll();
    int count = 0;
    for (const QString &library : heavyLibraries)
        count += text.contains('/' + library.toLatin1()) ? 1 : 0;
    return count;
}

void stop(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 40; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// extra: environment entries that override the caller's.
bool measure(Display *display, const char *program, Sample *sample, const std::vector<QByteArray> &extra = {})
{
    QTemporaryDir home;
    if (!home.isValid())
        return false;
    // A fresh home, and the X server whatever platform the caller chose.
    std::vector<QByteArray> env;
    const QByteArray homePath = home.path().toLocal8Bit();
    env.push_back("HOME=" + homePath);
    env.push_back("XDG_CONFIG_HOME=" + homePath + "/.config");
    env.push_back("XDG_DATA_HOME=" + homePath + "/.local/share");
    env.push_back("XDG_CACHE_HOME=" + homePath + "/.cache");
    env.push_back("QT_QPA_PLATFORM=xcb");
    for (const QByteArray &entry : extra)
        env.push_back(entry);
    for (char **entry = environ; *entry; ++entry) {
        const char *keep[] = {"HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME=",
                              "QT_QPA_PLATFORM="};
        const auto overridden = [entry](const QByteArray &set) {
            return std::strncmp(*entry, set.constData(), set.indexOf('=') + 1) == 0;
        };
        if (std::none_of(std::begin(keep), std::end(keep),
                         [entry](const char *key) { return std::strncmp(*entry, key, std::strlen(key)) == 0; })
            && std::none_of(extra.begin(), extra.end(), overridden))
            env.push_back(*entry);
    }
    std::vector<char *> envp;
    for (QByteArray &entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(program), nullptr};

    XSync(display, True); // drop what earlier runs left
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, envp.data()) != 0) {
        std::fprintf(stderr, "bench_startup: cannot start %s\n", program);
        return false;
    }
    const bool mapped
        = waitForMappedWindow(display, pid, start + std::chrono::milliseconds(mapTimeoutMsecs));
    sample->startMsecs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!mapped) {
        std::fprintf(stderr, "bench_startup: %s mapped no window\n", program);
        stop(pid);
        return false;
    }
    std::this_thread::sleep_for(std::chrono::seconds(settleSecs));
    sample->residentMiB = residentMiB(QString::number(pid));
    sample->heavyMapped = heavyMapped(pid);
    stop(pid);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0)
            runs = 1;
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
    }

    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::printf("bench_startup: skipped, no X display (run it under xvfb-run)\n");
        return 77;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

    std::vector<double> clientStart, bareStart, sameStart, clientResident, bareResident, sameResident;
    int heavy = 0;
    // What the client's main() sets unless the user chose otherwise.
    const std::vector<QByteArray> clientPlatform{"QT_XCB_GL_INTEGRATION=none"};
    for (int run = 0; run < runs; ++run) {
        Sample client;
        Sample bare;
        Sample same;
        if (!measure(display, VEL_CLIENT_PROGRAM, &client)
            || !measure(display, VEL_BARE_WINDOW_PROGRAM, &bare)
            || !measure(display, VEL_BARE_WINDOW_PROGRAM, &same, clientPlatform)) {
            XCloseDisplay(display);
            return 1;
        }
        clientStart.push_back(client.startMsecs);
        bareStart.push_back(bare.startMsecs);
        sameStart.push_back(same.startMsecs);
        clientResident.push_back(client.residentMiB);
        bareResident.push_back(bare.residentMiB);
        sameResident.push_back(same.residentMiB);
        heavy = std::max(heavy, client.heavyMapped);
    }
    XCloseDisplay(display);

    const double ratio = median(clientStart) / median(bareStart);
    const double sameRatio = median(clientStart) / median(sameStart);
    const double resident = median(clientResident);
    report("start_client", median(clientStart), "ms");
    report("start_bare_window", median(bareStart), "ms");
    report("start_bare_window_same_platform", median(sameStart), "ms");
    report("start_ratio", ratio, "x");
    report("start_ratio_goal", startRatioGoal, "x");
    report("start_ratio_same_platform", sameRatio, "x");
    report("start_ratio_same_platform_goal", samePlatformRatioGoal, "x");
    report("resident_client", resident, "MiB");
    report("resident_bare_window", median(bareResident), "MiB");
    report("resident_bare_window_same_platform", median(sameResident), "MiB");
    report("resident_client_goal", residentGoalMiB, "MiB");
    report("resident_client_same_platform_goal", samePlatformResidentGoalMiB, "MiB");
    std::printf("client_heavy_libraries_mapped: %d libraries\n", heavy);
    std::printf("goals_met: %d of 4\n",
                (ratio <= startRatioGoal ? 1 : 0) + (resident <= residentGoalMiB ? 1 : 0)
                    + (sameRatio <= samePlatformRatioGoal ? 1 : 0)
                    + (resident <= samePlatformResidentGoalMiB ? 1 : 0));
    // Timings under a loaded test run say little; a heavy library mapped at
    // start is a fault whatever the load.
    return heavy == 0 ? 0 : 1;
}
