// File transfer through the test server's file endpoint on loopback, against
// a bare socket copy of the same bytes between the same disk files in the
// same run. The cases run in rounds, each transfer beside its bare copy in
// alternating order, and the medians count, so a busy machine slows both
// sides alike. Prints throughput, the ratios, and how far the client
// process's peak resident memory grew during each transfer (a transfer must
// stream, not buffer; the servers run in a process of their own). An upload digests the file before it offers it and the
// server digests it again as the data comes, so two MD5 passes and the bare
// copy, measured in the same run, bound what an upload can reach; that
// bound is printed beside it.
//
// Usage: bench_transfer [--small | --mib N] [--rounds N] (default 200 MiB
// in 5 rounds; --small 4 MiB in 1).
#include "Network/filesocketforchat.h"
#include "fileserver.h"
#include "benchreport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

const QString Site = QStringLiteral("S10001");
constexpr int CopyBlock = 64 * 1024;

// The peak resident size starts again from the present one.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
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

// The servers in a process of their own (this program with --serve), as
// servers run apart from clients: what they buffer does not count in the
// client's memory. They take commands on standard input, one a line, and
// answer with a port: "bare" for the bare copy's end, "files" for a file
// endpoint with an empty store.
int serve(const QString &bareStore, const QString &bareSource)
{
    BareServer bare(bareStore, bareSource);
    std::unique_ptr<FileServer> files;
    if (!bare.listen())
        return 1;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &input, [&] {
        char line[64];
        const ssize_t got = ::read(STDIN_FILENO, line, sizeof(line) - 1);
        if (got <= 0) {
            QCoreApplication::quit();
            return;
        }
        line[got] = 0;
        quint16 port = 0;
        if (std::strncmp(line, "bare", 4) == 0) {
            port = bare.port();
        } else {
            QString error;
            files = std::make_unique<FileServer>(Site);
            if (files->listen(0, &error))
                port = files->port();
        }
        std::printf("%u\n", unsigned(port));
        std::fflush(stdout);
    });
    return QCoreApplication::exec();
}

class ServerProcess
{
public:
    ~ServerProcess()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }

    bool start(const QString &bareStore, const QString &bareSource)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--serve"), bareStore, bareSource});
        return m_process.waitForStarted(10000);
    }

    // 0 when the servers do not answer.
    quint16 ask(const char *command)
    {
        m_process.write(command);
        m_process.waitForBytesWritten(10000);
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000))
                return 0;
        }
        return quint16(m_process.readLine().trimmed().toUInt());
    }

    quint16 barePort() { return ask("bare\n"); }
    quint16 renewFiles() { return ask("files\n"); }

private:
    QProcess m_process;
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

// Seconds of one transfer through the client's transfer thread, or -1; the
// upload leaves the id the server keeps the file under. Growth is how far
// the peak resident size rose above where it stood before.
double clientUpload(quint16 port, const QString &source, QString *fileId, double *growth)
{
    resetPeak();
    const double before = statusMiB("VmRSS:");
    FileSocketForChat up(QStringLiteral("B"), QStringLiteral("127.0.0.1"), port);
    up.siteId = Site;
    QElapsedTimer clock;
    clock.start();
    up.upload(source, QStringLiteral("source.bin"), QStringLiteral("BENCH-UPLOAD"), false);
    up.wait();
    const double seconds = clock.nsecsElapsed() / 1e9;
    *growth = qMax(0.0, statusMiB("VmHWM:") - before);
    if (up.transferState != FileSocketForChat::Done) {
        fail(QStringLiteral("upload failed: %1").arg(up.errorText));
        return -1;
    }
    *fileId = up.fguid;
    return seconds;
}

double clientDownload(quint16 port, const QString &fileId, const QString &source,
                      const QString &target, double *growth)
{
    // The last copy goes just before, as the bare copy truncates its file
    // just before: both write into memory the system has just freed.
    QFile::remove(target);
    resetPeak();
    const double before = statusMiB("VmRSS:");
    FileSocketForChat down(QStringLiteral("B"), QStringLiteral("127.0.0.1"), port);
    down.siteId = Site;
    QElapsedTimer clock;
    clock.start();
    down.download(fileId, QStringLiteral("source.bin"), target, false, false);
    down.wait();
    const double seconds = clock.nsecsElapsed() / 1e9;
    *growth = qMax(0.0, statusMiB("VmHWM:") - before);
    if (down.transferState != FileSocketForChat::Done) {
        fail(QStringLiteral("download failed: %1").arg(down.errorText));
        return -1;
    }
    if (!sameFiles(source, target)) {
        fail(QStringLiteral("downloaded file differs"));
        return -1;
    }
    return seconds;
}

} // namespace

int main(int argc, char *argv[])
{
    qint64 mib = 200;
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0) {
            mib = 4;
            rounds = 1;
        } else if (std::strcmp(argv[i], "--mib") == 0 && i + 1 < argc) {
            mib = std::atoll(argv[++i]);
        } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = qMax(1, std::atoi(argv[++i]));
        }
    }
    qputenv("QT_LOGGING_RULES", "*.debug=false;vel.testserver.info=false");
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--serve") == 0)
        return serve(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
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

    ServerProcess servers;
    const quint16 barePort =
        servers.start(dir.filePath(QStringLiteral("bare-store.bin")), source) ? servers.barePort() : 0;
    if (barePort == 0) {
        fail(QStringLiteral("servers do not start"));
        return 1;
    }
    const QString bareTarget = dir.filePath(QStringLiteral("bare-down.bin"));
    const QString target = dir.filePath(QStringLiteral("downloaded.bin"));

    // The first writes of a run go to memory the system has not used yet,
    // which is far slower than what follows on some machines: untimed bare
    // copies each way, also into the client's target, take that cost for
    // neither side.
    if (bareUpload(barePort, source) < 0 || bareDownload(barePort, bareTarget, size) < 0
        || bareDownload(barePort, target, size) < 0) {
        fail(QStringLiteral("bare copy failed"));
        return 1;
    }

    std::vector<double> up, down, bareUp, bareDown, digest, downShare;
    double upGrowth = 0;
    double downGrowth = 0;
    for (int round = 0; round < rounds && !benchFailures; ++round) {
        // Each upload goes into an empty store; which side goes first alternates.
        const quint16 filePort = servers.renewFiles();
        if (filePort == 0) {
            fail(QStringLiteral("file endpoint does not start"));
            break;
        }
        const bool bareFirst = round % 2 == 0;
        double bareUpTime = bareFirst ? bareUpload(barePort, source) : 0;
        QString fileId;
        double growth = 0;
        const double upTime = clientUpload(filePort, source, &fileId, &growth);
        upGrowth = qMax(upGrowth, growth);
        if (!bareFirst)
            bareUpTime = bareUpload(barePort, source);
        const double digestTime = digestSeconds(source);

        double bareDownTime = bareFirst ? bareDownload(barePort, bareTarget, size) : 0;
        const double downTime = upTime < 0 ? -1 : clientDownload(filePort, fileId, source, target, &growth);
        downGrowth = qMax(downGrowth, growth);
        if (!bareFirst)
            bareDownTime = bareDownload(barePort, bareTarget, size);
        if (upTime < 0 || downTime < 0)
            break;
        if (bareUpTime < 0 || bareDownTime < 0 || digestTime < 0) {
            fail(QStringLiteral("bare copy failed"));
            break;
        }
        up.push_back(upTime);
        down.push_back(downTime);
        bareUp.push_back(bareUpTime);
        bareDown.push_back(bareDownTime);
        digest.push_back(digestTime);
        downShare.push_back(100.0 * bareDownTime / downTime);
    }
    if (benchFailures)
        return 1;

    const double mibs = double(size) / (1024 * 1024);
    const double boundTime = 2 * median(digest) + median(bareUp);
    report("transfer_upload_bare", mibs / median(bareUp), "MiB/s");
    report("transfer_digest", mibs / median(digest), "MiB/s");
    report("transfer_upload_bound", mibs / boundTime, "MiB/s");
    report("transfer_upload", mibs / median(up), "MiB/s");
    report("transfer_upload_share_of_bound", 100.0 * boundTime / median(up), "%");
    report("transfer_upload_peak_memory_growth", upGrowth, "MiB");
    report("transfer_download_bare", mibs / median(bareDown), "MiB/s");
    report("transfer_download", mibs / median(down), "MiB/s");
    report("transfer_download_share_of_bare", median(downShare), "%");
    report("transfer_download_worst_share_of_bare", *std::min_element(downShare.begin(), downShare.end()), "%");
    report("transfer_download_peak_memory_growth", downGrowth, "MiB");
    return 0;
}
