#include "webpath.h"

#include "networklog.h"

namespace {

// Longest path worth resolving; longer ones are no picture of ours.
constexpr int MaxPathChars = 2048;
// How much of a refused path the log shows.
constexpr int LoggedChars = 120;

bool isWeb(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

bool isRelative(const QString &path)
{
    if (path.isEmpty() || path.size() > MaxPathChars)
        return false;
    const QString decoded = QUrl::fromPercentEncoding(path.toUtf8());
    for (const QString &text : {path, decoded}) {
        if (text.contains(QLatin1Char('@')) || text.contains(QLatin1String("//"))
            || text.contains(QLatin1Char('\\')))
            return false;
        for (const QChar c : text) {
            if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
                || c == QChar::ParagraphSeparator)
                return false;
        }
        const QString route = text.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
        if (route.split(QLatin1Char('/')).contains(QStringLiteral("..")))
            return false;
    }
    const QUrl url(path, QUrl::StrictMode);
    return url.isValid() && url.scheme().isEmpty() && url.authority().isEmpty();
}

} // namespace

QUrl WebPath::resolve(const QString &webServer, const QString &path)
{
    QUrl base(webServer, QUrl::StrictMode);
    base.setQuery(QString());
    base.setFragment(QString());
    // The web server may sit below a path of its own: what is sent is
    // appended to it, a leading "/" or not.
    if (!base.path().endsWith(QLatin1Char('/')))
        base.setPath(base.path() + QLatin1Char('/'));
    if (!isWeb(base))
        return QUrl();
    const QString relative = path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
    if (isRelative(path) && isRelative(relative)) {
        const QUrl url = base.resolved(QUrl(relative, QUrl::StrictMode));
        if (isWeb(url) && url.scheme() == base.scheme() && url.host() == base.host() && url.port() == base.port()
            && url.userInfo().isEmpty() && url.path().startsWith(base.path()))
            return url;
    }
    if (!path.isEmpty())
        qCWarning(lcNetwork) << "refused a web path that leaves the web server:" << path.left(LoggedChars);
    return QUrl();
}
