// File transfer through the test server's file endpoint on loopback, against
// a bare socket copy of the same bytes between the same disk files in the
// same run. Prints throughput, the ratio to the bare copy against the goal
// of half of it, and how far the process's peak resident memory grew (a
// transfer must stream, not buffer). An upload digests the file before it
// offers it and the server checks the digest as the data comes, so the time
// of two MD5 passes, measured in the same run, bounds what an upload can
// reach; that bound is printed too.
//
// Usage: bench_transfer [--small | --mib N] (default 200; --small 4).
#include "Network/filesocketforchat.h"
#include "fileserver.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

const QString Site = QStringLiteral("S10001");
constexpr int CopyBlock = 64 * 1024;
constexpr double GoalPercent = 50.0;
int failures = 0;

void report(const char *name, double value, const char *unit)
{
    std::printf("%s: %.2f %s\n", name, value, unit);
    std::fflush(stdout);
}

void fail(const QString &why)
{
    std::fprintf(stderr, "bench_transfer: %s\n", qPrintable(why));
    ++failures;
}

// Kilobytes of a line of /proc/self/status.
double statusMiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The bare copy's far end: stores what it is sent in a file and answers one
// byte at the end; or, asked with an 8-byte size, streams a file back.
class BareServer : public QObject
{
public:
    BareServer(const QString &store, const QString &source)
        : m_store(store)
        , m_source(source)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return m_server.serverPort(); }

private:
    void serve(QTcpSocket *socket)
    {
        auto *out = new QFile(m_store, socket);
        auto *in = new QFile(m_source, socket);
        auto expected = std::make_shared<qint64>(-1);
        auto mode = std::make_shared<char>(0);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::bytesWritten, socket, [socket, in] {
            if (in->isOpen() && socket->bytesToWrite() < 4 * CopyBlock && !in->atEnd())
                socket->write(in->read(4 * CopyBlock));
        });
        connect(socket, &QTcpSocket::readyRead, socket, [socket, out, in, expected, mode] {
            if (*mode == 0) {
                if (socket->bytesAvailable() < 9)
                    return;
                char head[9];
                socket->read(head, 9);
                *mode = head[0];
                *expected = qFromBigEndian<qint64>(head + 1);
                if (*mode == 'd') {
                    in->open(QIODevice::ReadOnly);
                    socket->write(in->read(4 * CopyBlock));
                    return;
                }
                out->open(QIODevice::WriteOnly | QIODevice::Truncate);
            }
            if (*mode != 'u')
                return;
            out->write(socket->readAll());
            if (out->pos() == *expected) {
                out->close();
                socket->write("k", 1);
            }
        });
    }

    QTcpServer m_server;
    QString m_store;
    QString m_source;
};

// The servers on a thread of their own, as servers run apart from clients.
class ServerThread
{
public:
    ~ServerThread()
    {
        run([this] {
            m_files.reset();
            m_bare.reset();
        });
        m_thread.quit();
        m_thread.wait();
    }

    bool start(const QString &bareStore, const QString &bareSource)
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        bool ok = false;
        run([&] {
            QString error;
            m_files = std::make_unique<FileServer>(Site);
            m_bare = std::make_unique<BareServer>(bareStore, bareSource);
            ok = m_files->listen(0, &error) && m_bare->listen();
        });
        return ok;
    }

    void run(const std::function<void()> &task)
    {
        QMetaObject::invokeMethod(&m_context, task, Qt::BlockingQueuedConnection);
    }

    // A file endpoint with an empty store, on a new port.
    quint16 renewFiles()
    {
        quint16 port = 0;
        run([&] {
            QString error;
            m_files = std::make_unique<FileServer>(Site);
            if (m_files->listen(0, &error))
                port = m_files->port();
        });
        return port;
    }

    BareServer &bare() { return *m_bare; }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<FileServer> m_files;
    std::unique_ptr<BareServer> m_bare;
};

bool connectTo(QTcpSocket &socket, quint16 port)
{
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(3000);
}

void sendHead(QTcpSocket &socket, char mode, qint64 size)
{
    char head[9];
    head[0] = mode;
    qToBigEndian(size, head + 1);
    socket.write(head, 9);
}

// Seconds for the bare upload of a file, or -1.
double bareUpload(quint16 port, const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    QFile in(path);
    QTcpSocket socket;
    if (!in.open(QIODevice::ReadOnly) || !connectTo(socket, port))
        return -1;
    sendHead(socket, 'u', in.size());
    while (!in.atEnd()) {
        socket.write(in.read(CopyBlock));
        while (socket.bytesToWrite() > 4 * CopyBlock)
            socket.waitForBytesWritten(30000);
    }
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(30000))
            return -1;
    }
    return clock.nsecsElapsed() / 1e9;
}

double bareDownload(quint16 port, const QString &path, qint64 size)
{
    QElapsedTimer clock;
    clock.start();
    QFile out(path);
    QTcpSocket socket;
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || !connectTo(socket, port))
        return -1;
    sendHead(socket, 'd', size);
    while (out.pos() < size) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(30000))
            return -1;
        out.write(socket.readAll());
    }
    return clock.nsecsElapsed() / 1e9;
}

// Seconds for one MD5 pass over a file, as an upload makes it.
double digestSeconds(const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return -1;
    QCryptographicHash md5(QCryptographicHash::Md5);
    QByteArray block(1 << 20, Qt::Uninitialized);
    qint64 got = 0;
    while ((got = in.read(block.data(), block.size())) > 0)
        md5.addData(block.constData(), int(got));
    md5.result();
    return clock.nsecsElapsed() / 1e9;
}

bool sameFiles(const QString &a, const QString &b)
{
    QFile x(a), y(b);
    if (!x.open(QIODevice::ReadOnly) || !y.open(QIODevice::ReadOnly) || x.size() != y.size())
        return false;
    while (!x.atEnd()) {
        if (x.read(1 << 20) != y.read(1 << 20))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    qint64 mib = 200;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0)
            mib = 4;
        else if (std::strcmp(argv[i], "--mib") == 0 && i + 1 < argc)
            mib = std::atoll(argv[++i]);
    }
    qputenv("QT_LOGGING_RULES", "*.debug=false;vel.testserver.info=false");
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    const qint64 size = mib * 1024 * 1024;
    {
        QFile out(source);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qint64 written = 0; written < size; written += block.size()) {
            for (int i = 0; i < block.size(); i += 4)
                qToLittleEndian(quint32((written + i) * 2654435761u), block.data() + i);
            out.write(block.constData(), qMin<qint64>(block.size(), size - written));
        }
    }

    ServerThread servers;
    if (!servers.start(dir.filePath(QStringLiteral("bare-store.bin")), source)) {
        fail(QStringLiteral("servers do not start"));
        return 1;
    }
    quint16 barePort = 0;
    servers.run([&] { barePort = servers.bare().port(); });
    const double before = statusMiB("VmRSS:");

    // Twice, each time into an empty store, and the better time counts: the
    // first writes of a run go to memory the system has not used yet, which
    // is far slower than what follows on some machines, and loopback speed
    // varies with what else runs. The bare copies get two rounds as well.
    double upSeconds = 1e9;
    double downSeconds = 1e9;
    for (int round = 0; round < 2 && !failures; ++round) {
        const quint16 filePort = servers.renewFiles();
        FileSocketForChat up(QStringLiteral("B"), QStringLiteral("127.0.0.1"), filePort);
        up.siteId = Site;
        QElapsedTimer clock;
        clock.start();
        up.upload(source, QStringLiteral("source.bin"), QStringLiteral("BENCH-UPLOAD"), false);
        up.wait();
        upSeconds = qMin(upSeconds, clock.nsecsElapsed() / 1e9);
        if (up.transferState != FileSocketForChat::Done)
            fail(QStringLiteral("upload failed: %1").arg(up.errorText));

        const QString target = dir.filePath(QStringLiteral("downloaded.bin"));
        FileSocketForChat down(QStringLiteral("B"), QStringLiteral("127.0.0.1"), filePort);
        down.siteId = Site;
        clock.restart();
        down.download(up.fguid, QStringLiteral("source.bin"), target, false, false);
        down.wait();
        downSeconds = qMin(downSeconds, clock.nsecsElapsed() / 1e9);
        if (down.transferState != FileSocketForChat::Done)
            fail(QStringLiteral("download failed: %1").arg(down.errorText));
        else if (!sameFiles(source, target))
            fail(QStringLiteral("downloaded file differs"));
        QFile::remove(target);
    }
    const double peak = statusMiB("VmHWM:");

    // The bare copies after the transfers, so that their buffers do not
    // count in the peak.
    double bareUp = 1e9;
    double bareDown = 1e9;
    double digest = 1e9;
    for (int round = 0; round < 2; ++round) {
        digest = qMin(digest, digestSeconds(source));
        const double upTime = bareUpload(barePort, source);
        const double downTime = bareDownload(barePort, dir.filePath(QStringLiteral("bare-down.bin")), size);
        if (upTime < 0 || downTime < 0) {
            fail(QStringLiteral("bare copy failed"));
            return 1;
        }
        bareUp = qMin(bareUp, upTime);
        bareDown = qMin(bareDown, downTime);
    }

    const double mibs = double(size) / (1024 * 1024);
    report("transfer_upload_bare", mibs / bareUp, "MiB/s");
    report("transfer_upload", mibs / upSeconds, "MiB/s");
    report("transfer_upload_share_of_bare", 100.0 * bareUp / upSeconds, "%");
    report("transfer_upload_share_of_goal", 100.0 * (100.0 * bareUp / upSeconds) / GoalPercent, "%");
    report("transfer_digest", mibs / digest, "MiB/s");
    report("transfer_upload_bound_share_of_bare", 100.0 * bareUp / (2 * digest), "%");
    report("transfer_download_bare", mibs / bareDown, "MiB/s");
    report("transfer_download", mibs / downSeconds, "MiB/s");
    report("transfer_download_share_of_bare", 100.0 * bareDown / downSeconds, "%");
    report("transfer_download_share_of_goal", 100.0 * (100.0 * bareDown / downSeconds) / GoalPercent, "%");
    report("transfer_peak_memory_growth", qMax(0.0, peak - before), "MiB");
    return failures ? 1 : 0;
}
