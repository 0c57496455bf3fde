#include "singleinstance.h"

#include "Platform/platformlog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace {

const QByteArray ActivateRequest = QByteArrayLiteral("activate\n");
// A local socket answers at once or not at all.
constexpr int LocalWaitMsecs = 1000;

} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName()
{
    const QString place = QDir::homePath() + QLatin1Char('\n')
        + QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QByteArray digest = QCryptographicHash::hash(place.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("velmor-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
}

bool SingleInstance::claim()
{
    QLocalSocket running;
    running.connectToServer(m_name);
    if (running.waitForConnected(LocalWaitMsecs)) {
        running.write(ActivateRequest);
        running.waitForBytesWritten(LocalWaitMsecs);
        running.disconnectFromServer();
        return false;
    }

    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // Nobody answered, so the socket is one a crashed client left behind.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name)) {
            // Running unguarded beats not running.
            qCWarning(lcPlatform) << "cannot listen on" << m_name << m_server->errorString();
            m_server.reset();
            return true;
        }
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return true;
}

void SingleInstance::release()
{
    m_server.reset();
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
