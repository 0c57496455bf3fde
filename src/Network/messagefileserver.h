#ifndef MESSAGEFILESERVER_H
#define MESSAGEFILESERVER_H

#include <QString>
#include <QStringList>

// Where the files a message names are fetched from. A message's "fshost" is
// the sender's word: it is followed only to a file server that the login
// reply announced, and every other value falls back to the login's own, so
// a message cannot make the client connect to a host of its choosing.
struct MessageFileServer
{
    QString host;
    quint16 port = 0;

    // The "fshost" value that names the login's own file server.
    static const QString LoginServer;
    // The login reply names at most this many file servers.
    static constexpr int MaxAnnounced = 64;

    // announced: "host:port" of every file server the login reply named.
    static MessageFileServer choose(const QString &fshost, const MessageFileServer &own,
                                    const QStringList &announced);
    // "host:port" as the login reply and messages write it.
    QString key() const;
};

#endif // MESSAGEFILESERVER_H
