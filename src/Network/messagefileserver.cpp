/*
 * Turns the server name in a message into a host and port by parsing it and comparing it, in lower
 * case, with the announced list; what doesn't parse or match gives the login's own server.
 */
#include "messagefileserver.h"

const QString MessageFileServer::LoginServer = QStringLiteral("FileServer_Default");

QString MessageFileServer::key() const
{
    return QStringLiteral("%1:%2").arg(host.toLower()).arg(port);
}

MessageFileServer MessageFileServer::choose(const QString &fshost, const MessageFileServer &own,
                                            const QStringList &announced)
{
    if (fshost == LoginServer || !fshost.contains(QLatin1Char(':')))
        return own;
    bool isPort = false;
    const uint port = fshost.section(QLatin1Char(':'), 1, 1).toUInt(&isPort);
    MessageFileServer named;
    named.host = fshost.section(QLatin1Char(':'), 0, 0);
    named.port = quint16(port);
    // Tests the number before its cast to 16 bits: 65537 would otherwise pass as port 1.
    if (!isPort || port == 0 || port > 0xFFFF || named.host.isEmpty())
        return own;
    const QString wanted = named.key();
    for (const QString &server : announced) {
        if (server.toLower() == wanted)
            return named;
    }
    return own;
}
