#ifndef MESSAGEFILESERVERS_H
#define MESSAGEFILESERVERS_H

#include "Network/loginvalues.h"
#include "fileserver.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>

// The file servers a message may name, for the tests of every message view:
// the keeper's own, one more the login announced, and a stranger that
// counts every connection made to it. A picture of the same id waits on
// the first two in different colours, so what arrives tells where from.
struct MessageFileServers
{
    enum Source { Own, Announced };

    // Columns "fshost" ([announced] and [stranger] stand for those ports)
    // and "source".
    static void addRows()
    {
        QTest::addColumn<QString>("fshost");
        QTest::addColumn<int>("source");
        QTest::newRow("the login's") << "FileServer_Default" << int(Own);
        QTest::newRow("announced by the login") << "127.0.0.1:[announced]" << int(Announced);
        QTest::newRow("not announced") << "127.0.0.1:[stranger]" << int(Own);
        QTest::newRow("port past 16 bits") << "127.0.0.1:[stranger+65536]" << int(Own);
        QTest::newRow("announced host, port of another") << "127.0.0.1:[stranger]:[announced]" << int(Own);
        QTest::newRow("user part before the host") << "x@127.0.0.1:[announced]" << int(Own);
        QTest::newRow("no port") << "127.0.0.1" << int(Own);
        QTest::newRow("empty") << "" << int(Own);
    }

    // login: the one the views' transfer keeper reads.
    MessageFileServers(const QString &site, LoginValues &login, FileServer *own)
        : m_login(login)
        , m_own(own)
        , announced(site)
    {
        QString error;
        m_ready = announced.listen(0, &error) && stranger.listen(QHostAddress::LocalHost);
        login.fileServers = QStringList{QStringLiteral("127.0.0.1:%1").arg(own->port()),
                                        QStringLiteral("127.0.0.1:%1").arg(announced.port())};
    }
    ~MessageFileServers() { m_login.fileServers.clear(); }

    bool ready() const { return m_ready; }

    // The fshost of a row with the ports filled in.
    QString fshost(QString text) const
    {
        return text.replace(QLatin1String("[announced]"), QString::number(announced.port()))
            .replace(QLatin1String("[stranger+65536]"), QString::number(stranger.serverPort() + 65536))
            .replace(QLatin1String("[stranger]"), QString::number(stranger.serverPort()));
    }

    // The same file id on both servers, with other contents on each.
    QString addOnBoth(const QString &name, const QByteArray &own, const QByteArray &other)
    {
        const QString id = m_own->addFile(name, own);
        announced.addFile(name, other, id);
        return id;
    }

    LoginValues &m_login;
    FileServer *m_own;
    FileServer announced;
    QTcpServer stranger;
    bool m_ready = false;
};

#endif // MESSAGEFILESERVERS_H
