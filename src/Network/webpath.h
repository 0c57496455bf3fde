#ifndef WEBPATH_H
#define WEBPATH_H

#include <QString>
#include <QUrl>

// Addresses on the web server built from a path that a server or peer sent
// (a profile or group picture, an application icon, a shared file): the
// path is resolved against the web server's address and may only name
// something below it. Every such address is built here.
namespace WebPath {

// The address of path below webServer (http or https). Empty, with a log
// line, unless path is relative: no scheme, no "@", no "//", no "\", no
// ".." segment and no control character, also once percent-decoded.
QUrl resolve(const QString &webServer, const QString &path);

} // namespace WebPath

#endif // WEBPATH_H
