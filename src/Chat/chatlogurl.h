#ifndef CHATLOGURL_H
#define CHATLOGURL_H

#include "Network/loginvalues.h"

#include <QString>
#include <QUrl>

// The web page of a group's message log for the logged-in user. Each value
// is encoded, so an id can never add parameters of its own.
inline QUrl groupMessageLogUrl(const LoginValues &login, const QString &groupId)
{
    auto encoded = [](const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    const QString path = QStringLiteral("/addin/roam/group.html?selected=%1&uid=%2&ssid=%3&token=%4")
                             .arg(encoded(groupId), encoded(login.userId), encoded(login.siteId),
                                  encoded(login.webToken));
    return QUrl(login.webServer + path, QUrl::StrictMode);
}

#endif // CHATLOGURL_H
