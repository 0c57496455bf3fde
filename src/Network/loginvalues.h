#ifndef LOGINVALUES_H
#define LOGINVALUES_H

#include <QString>
#include <QStringList>

// Values of the current login that nearly every part of the client reads.
// The application object owns the one instance; the cipher type in force and
// the message token live in CipherContext because every thread reads them.
struct LoginValues
{
    // Bits of featureFlags, the server's "cflag".
    enum FeatureFlag {
        NoGroupSharing = 0x10,  // groups and teams have no shared files
        NoOnlineFirst = 0x100,  // colleagues are not ordered online first
        InviteContacts = 0x400  // contacts are added by invitation
    };

    bool hasFeature(FeatureFlag flag) const { return featureFlags & flag; }

    QString userId;
    QString siteId;      // "ssid"; names the site data folder
    QString accountKey;  // names the per-user data folder
    QString displayName;
    QString companyName;
    QString webServer;   // base address of the web API, no trailing slash
    QString fileServerHost;
    quint16 fileServerPort = 6667;
    // "host:port" of every file server the login reply named, the login's
    // own among them; messages may name these.
    QStringList fileServers;
    QString appId;
    QString appSecret;
    int featureFlags = 0;
    QString webToken;
};

#endif // LOGINVALUES_H
