#ifndef ATSPIBUS_H
#define ATSPIBUS_H

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QSignalSpy>
#include <QStringList>

#include <algorithm>
#include <csignal>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <sys/types.h>
#include <unistd.h>

// What a screen reader reads: the client's accessible tree as AT-SPI shows it
// on the accessibility bus, not what QAccessible answers in the process.
//
// startBus() runs before the application object exists: it starts a private
// D-Bus session bus (the at-spi2 launcher and registry are activated on it)
// and turns on Qt's bridge. read() walks the tree from another process, with
// Debian's python and libatspi, while this one keeps answering.
namespace AtspiBus {

struct Node
{
    int depth = 0;
    QString role;
    QString name;
    QString description;
    QStringList states;
    int children = 0;

    bool has(const char *state) const { return states.contains(QLatin1String(state)); }
    bool shown() const { return has("showing") && has("visible"); }
};

inline QString &failure()
{
    static QString why;
    return why;
}

inline pid_t &busPid()
{
    static pid_t pid = 0;
    return pid;
}

inline QByteArray &runtimeFolder()
{
    static QByteArray folder;
    return folder;
}

inline void stopBus()
{
    if (busPid() > 0)
        ::kill(busPid(), SIGTERM);
    busPid() = 0;
    if (!runtimeFolder().isEmpty())
        QDir(QString::fromLocal8Bit(runtimeFolder())).removeRecursively();
}

// Before QApplication: a bus of our own, so nothing of the desktop's is read
// or touched. Returns false (and says why in failure()) when it cannot start.
inline bool startBus()
{
    if (::access("/usr/bin/dbus-daemon", X_OK) != 0 || ::access("/usr/libexec/at-spi-bus-launcher", X_OK) != 0) {
        failure() = QStringLiteral("dbus-daemon or at-spi2-core is not installed");
        return false;
    }
    // The launcher puts the accessibility bus's socket in the runtime
    // folder: one of our own, so tests running side by side keep apart.
    char runtime[] = "/tmp/vel-atspi-XXXXXX";
    if (!::mkdtemp(runtime)) {
        failure() = QStringLiteral("no folder for the accessibility bus");
        return false;
    }
    runtimeFolder() = runtime;
    std::atexit(stopBus);
    qputenv("XDG_RUNTIME_DIR", runtime);
    FILE *out = ::popen("/usr/bin/dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1", "r");
    if (!out) {
        failure() = QStringLiteral("dbus-daemon could not be run");
        return false;
    }
    char address[512] = {};
    char pid[32] = {};
    const bool read = std::fgets(address, sizeof address, out) && std::fgets(pid, sizeof pid, out);
    ::pclose(out);
    if (!read) {
        failure() = QStringLiteral("dbus-daemon did not start a session bus");
        return false;
    }
    busPid() = pid_t(QByteArray(pid).trimmed().toLong());
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray(address).trimmed());
    qunsetenv("AT_SPI_BUS_ADDRESS");
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    qputenv("NO_AT_BRIDGE", "0");
    return true;
}

// Walks this process's windows whose name matches windowPattern (a Python
// regular expression) and prints each node as one line of JSON. Waits for
// the registry and for the application to appear on it.
inline const char *walkerScript()
{
    return R"PY(
import json, re, sys, time
import gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi

pid = int(sys.argv[1]); pattern = re.compile(sys.argv[2])
app = None
deadline = time.monotonic() + 30
while app is None and time.monotonic() < deadline:
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        child = desktop.get_child_at_index(i)
        try:
            if child is not None and child.get_process_id() == pid:
                app = child
        except Exception:
            pass
    if app is None:
        time.sleep(0.1)
if app is None:
    print('no application with pid %d on the accessibility bus' % pid, file=sys.stderr)
    sys.exit(2)

def states(node):
    found = []
    s = node.get_state_set()
    for t in Atspi.StateType.__enum_values__.values():
        if s.contains(t):
            found.append(t.value_nick)
    return found

def walk(node, depth):
    # A node can go while it is read (a row scrolled away): it is left out.
    if node is None or depth > 40:
        return
    try:
        count = node.get_child_count()
        line = json.dumps({'depth': depth, 'role': node.get_role_name(), 'name': node.get_name() or '',
                           'description': node.get_description() or '', 'states': states(node),
                           'children': count})
    except Exception:
        return
    print(line, flush=False)
    for i in range(min(count, 400)):
        try:
            child = node.get_child_at_index(i)
        except Exception:
            continue
        walk(child, depth + 1)

for i in range(app.get_child_count()):
    window = app.get_child_at_index(i)
    if window is not None and pattern.search(window.get_name() or ''):
        walk(window, 0)
sys.stdout.flush()
)PY";
}

// The tree of the windows named by windowPattern, in document order; empty,
// with failure() saying why, when it could not be read.
inline QList<Node> read(const QString &windowPattern, int timeoutMs = 60000)
{
    QProcess walker;
    walker.setProgram(QStringLiteral("/usr/bin/python3"));
    // Debian's python with its own packages, whatever python the shell prefers.
    walker.setArguments({QStringLiteral("-E"), QStringLiteral("-s"), QStringLiteral("-c"),
                         QString::fromLatin1(walkerScript()), QString::number(::getpid()), windowPattern});
    qRegisterMetaType<QProcess::ExitStatus>();
    QSignalSpy finished(&walker, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    walker.start();
    // The walker asks this process: the event loop must run meanwhile.
    if (!walker.waitForStarted() || !(finished.count() || finished.wait(timeoutMs))) {
        walker.kill();
        walker.waitForFinished();
        failure() = QStringLiteral("the tree walker did not finish");
        return {};
    }
    if (walker.exitCode() != 0) {
        failure() = QString::fromUtf8(walker.readAllStandardError());
        return {};
    }
    QList<Node> nodes;
    for (const QByteArray &line : walker.readAllStandardOutput().split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.isEmpty())
            continue;
        Node node;
        node.depth = object.value(QLatin1String("depth")).toInt();
        node.role = object.value(QLatin1String("role")).toString();
        node.name = object.value(QLatin1String("name")).toString();
        node.description = object.value(QLatin1String("description")).toString();
        node.children = object.value(QLatin1String("children")).toInt();
        for (const QJsonValue &state : object.value(QLatin1String("states")).toArray())
            node.states << state.toString();
        nodes << node;
    }
    if (nodes.isEmpty())
        failure() = QStringLiteral("no window matches %1").arg(windowPattern);
    return nodes;
}

// The nodes below nodes[at] (its subtree, without it).
inline QList<Node> below(const QList<Node> &nodes, int at)
{
    QList<Node> subtree;
    for (int i = at + 1; i < nodes.size() && nodes.at(i).depth > nodes.at(at).depth; ++i)
        subtree << nodes.at(i);
    return subtree;
}

// The first node of role named name, -1 when none.
inline int find(const QList<Node> &nodes, const QString &role, const QString &name)
{
    for (int i = 0; i < nodes.size(); ++i) {
        if (nodes.at(i).role == role && nodes.at(i).name == name)
            return i;
    }
    return -1;
}

inline QString describe(const Node &node)
{
    return QStringLiteral("%1 \"%2\" [%3]").arg(node.role, node.name, node.states.join(QLatin1Char(',')));
}

// The node that has the keyboard focus, -1 when none.
inline int focused(const QList<Node> &nodes)
{
    for (int i = 0; i < nodes.size(); ++i) {
        if (nodes.at(i).has("focused"))
            return i;
    }
    return -1;
}

// Hears the focus events this process puts on the bus, as a screen reader
// does, until one names what namePattern (a Python regular expression)
// matches. Made before the keys are pressed: ready() says when it listens.
class FocusListener
{
public:
    explicit FocusListener(const QString &namePattern)
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({QStringLiteral("-E"), QStringLiteral("-s"), QStringLiteral("-c"),
                                QString::fromLatin1(script()), QString::number(::getpid()), namePattern});
        m_process.start();
    }
    ~FocusListener()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // True once it listens; the event loop runs meanwhile.
    bool ready(int timeoutMs = 30000)
    {
        QSignalSpy output(&m_process, &QProcess::readyReadStandardOutput);
        while (!m_buffer.contains("ready\n")) {
            if (m_process.state() == QProcess::NotRunning || (!output.count() && !output.wait(timeoutMs)))
                return false;
            output.clear();
            m_buffer += m_process.readAllStandardOutput();
        }
        return true;
    }

    // The focus events heard, "role name" each, up to the one looked for;
    // empty when it did not come.
    QStringList heard(int timeoutMs = 30000)
    {
        qRegisterMetaType<QProcess::ExitStatus>();
        QSignalSpy finished(&m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
        if (m_process.state() != QProcess::NotRunning && !finished.wait(timeoutMs))
            return {};
        m_buffer += m_process.readAllStandardOutput();
        QStringList events;
        for (const QByteArray &line : m_buffer.split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (!object.isEmpty())
                events << object.value(QLatin1String("role")).toString() + QLatin1Char(' ')
                              + object.value(QLatin1String("name")).toString();
        }
        return m_process.exitCode() == 0 ? events : QStringList();
    }

private:
    static const char *script()
    {
        return R"PY(
import json, re, sys
import gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi, GLib

pid = int(sys.argv[1]); pattern = re.compile(sys.argv[2])
found = []

def heard(event):
    try:
        source = event.source
        if source is None or source.get_process_id() != pid:
            return
        if event.type.startswith('object:state-changed') and event.detail1 != 1:
            return
        name = source.get_name() or ''
        print(json.dumps({'type': event.type, 'role': source.get_role_name(), 'name': name}), flush=True)
        if pattern.search(name):
            found.append(name)
            Atspi.event_quit()
    except Exception:
        pass

listener = Atspi.EventListener.new(heard)
listener.register('focus:')
listener.register('object:state-changed:focused')
print('ready', flush=True)
GLib.timeout_add_seconds(60, Atspi.event_quit)
Atspi.event_main()
sys.exit(0 if found else 3)
)PY";
    }

    QProcess m_process;
    QByteArray m_buffer;
};

// Hears every focus this process puts on the bus, as a screen reader does,
// for as long as it lives: a walk of many Tab stops asks it after each key
// what arrived. Only gains of focus are told, one per stop.
class FocusRecorder
{
public:
    struct Event
    {
        QString role;
        QString name;
    };

    FocusRecorder()
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({QStringLiteral("-E"), QStringLiteral("-s"), QStringLiteral("-c"),
                                QString::fromLatin1(script()), QString::number(::getpid())});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~FocusRecorder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // True once it listens; the event loop runs meanwhile.
    bool ready(int timeoutMs = 30000)
    {
        while (!m_ready) {
            if (!waitForOutput(timeoutMs))
                return false;
        }
        return true;
    }

    // What came since the last call, up to the first event wanted (events
    // of one key can arrive in pieces); whatever came when timeoutMs passed
    // without it.
    QList<Event> take(const std::function<bool(const Event &)> &wanted, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        m_buffer += m_process.readAllStandardOutput();
        parse();
        while (std::none_of(m_events.cbegin(), m_events.cend(), wanted) && !deadline.hasExpired()) {
            if (!waitForOutput(int(deadline.remainingTime())))
                break;
        }
        return std::exchange(m_events, {});
    }

    // Forgets what came so far, without waiting.
    void clear()
    {
        m_buffer += m_process.readAllStandardOutput();
        parse();
        m_events.clear();
    }

private:
    bool waitForOutput(int timeoutMs)
    {
        if (m_process.state() == QProcess::NotRunning)
            return false;
        QSignalSpy output(&m_process, &QProcess::readyReadStandardOutput);
        m_buffer += m_process.readAllStandardOutput();
        const int before = m_events.size();
        parse();
        if (m_events.size() > before)
            return true;
        if (!output.wait(timeoutMs))
            return false;
        m_buffer += m_process.readAllStandardOutput();
        parse();
        return true;
    }

    void parse()
    {
        int end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            if (line == "ready") {
                m_ready = true;
                continue;
            }
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (!object.isEmpty())
                m_events << Event{object.value(QLatin1String("role")).toString(),
                                  object.value(QLatin1String("name")).toString()};
        }
    }

    static const char *script()
    {
        return R"PY(
import json, sys
import gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi

pid = int(sys.argv[1])

def heard(event):
    try:
        source = event.source
        if source is None or event.detail1 != 1 or source.get_process_id() != pid:
            return
        print(json.dumps({'role': source.get_role_name(), 'name': source.get_name() or ''}), flush=True)
    except Exception as e:
        print('recorder:', e, file=sys.stderr, flush=True)

listener = Atspi.EventListener.new(heard)
listener.register('object:state-changed:focused')
print('ready', flush=True)
Atspi.event_main()
)PY";
    }

    QProcess m_process;
    QByteArray m_buffer;
    QList<Event> m_events;
    bool m_ready = false;
};

} // namespace AtspiBus

// A main for a test read through the bus: the bus starts before the
// application; without it the test skips in initTestCase through failure().
#define VEL_APP_ATSPI_TEST_MAIN(TestObject)                                                        \
    VEL_APP_TEST_MAIN_PREPARED(TestObject, useX11WhenDisplayed(); AtspiBus::startBus())

#endif // ATSPIBUS_H
