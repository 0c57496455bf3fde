#include "singleinstance.h"

#include "Platform/platformlog.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QByteArray ActivateRequest = QByteArrayLiteral("activate\n");
// A local socket answers at once or not at all.
constexpr int LocalWaitMsecs = 1000;
// Between looks at an ending client's lock while a start waits for it.
constexpr int EndingPollMsecs = 100;

} // namespace

SingleInstance::SingleInstance(const QString &name, int endingWaitMsecs, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_endingWaitMsecs(endingWaitMsecs)
{
}

SingleInstance::~SingleInstance()
{
    m_server.reset();
    if (!m_holdUntilExit)
        release();
}

QString SingleInstance::defaultName()
{
    const QString place = QDir::homePath() + QLatin1Char('\n')
        + QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QByteArray digest = QCryptographicHash::hash(place.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("velmor-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
}

QString SingleInstance::lockPath() const
{
    // The user's own runtime folder (mode 0700): nobody else can take the
    // name first.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(m_name + QStringLiteral(".lock"));
}

bool SingleInstance::tryLock()
{
    if (m_lockFd >= 0)
        return true;
    // Close-on-exec: a restarted copy must not inherit (and so hold) it.
    const int fd = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        qCWarning(lcPlatform) << "cannot open the lock" << lockPath() << ::strerror(errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
    return true;
}

bool SingleInstance::askRunning()
{
    QLocalSocket running;
    running.connectToServer(m_name);
    if (!running.waitForConnected(LocalWaitMsecs))
        return false;
    running.write(ActivateRequest);
    running.waitForBytesWritten(LocalWaitMsecs);
    running.disconnectFromServer();
    return true;
}

SingleInstance::Claim SingleInstance::claim()
{
    const QDeadlineTimer deadline(m_endingWaitMsecs);
    while (!tryLock()) {
        if (askRunning())
            return Claim::Forwarded;
        if (deadline.hasExpired())
            return Claim::StillEnding;
        // The holder is starting (not listening yet) or ending: its lock
        // goes with its process.
        QThread::msleep(qMin<qint64>(EndingPollMsecs, qMax<qint64>(deadline.remainingTime(), 0)));
    }
    listen();
    return Claim::Claimed;
}

bool SingleInstance::listen()
{
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // The lock is ours, so the socket is one a crashed client left behind.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name)) {
            // Running without answering beats not running: the lock still
            // keeps a second client off this home.
            qCWarning(lcPlatform) << "cannot listen on" << m_name << m_server->errorString();
            m_server.reset();
            return false;
        }
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return true;
}

void SingleInstance::stopListening()
{
    m_server.reset();
}

void SingleInstance::release()
{
    m_server.reset();
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *peer = m_server->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        auto read = [this, peer] {
            if (!peer->canReadLine())
                return;
            if (peer->readLine(64) == ActivateRequest)
                emit activationRequested();
            peer->disconnectFromServer();
        };
        connect(peer, &QLocalSocket::readyRead, this, read);
        read();
    }
}
