#include "webapplicationservice.h"

#include "boundedxml.h"
#include "Data/Store/datalog.h"
#include "datamanager.h"
#include "Network/boundedreply.h"
#include "picturedecodeservice.h"
#include "Network/cdataencrypt.h"
#include "Network/loginvalues.h"
#include "Network/fieldbounds.h"
#include "Network/packet.h"
#include "Network/webpath.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

const char *const IconPathProperty = "velIconPath";
const QLatin1String ReplyPrefix("reply-");

} // namespace

WebApplicationService::WebApplicationService(LoginValues &login, QNetworkAccessManager &network,
                                             IconFolder iconFolder, QObject *parent)
    : QObject(parent)
    , m_login(login)
    , m_network(network)
    , m_iconFolder(std::move(iconFolder))
{
    Q_ASSERT(m_iconFolder);
}

WebApplicationService::~WebApplicationService()
{
    // Replies still on the wire are stopped; they go with the service.
    for (const QPointer<QNetworkReply> &reply : qAsConst(m_replies)) {
        if (!reply)
            continue;
        reply->disconnect(this);
        reply->abort();
    }
}

QNetworkReply *WebApplicationService::track(QNetworkReply *reply)
{
    // The access manager may go only after the application core: its
    // replies end with the service instead.
    reply->setParent(this);
    m_replies.removeAll(nullptr);
    m_replies.append(reply);
    return reply;
}

QString WebApplicationService::webToken() const
{
    return m_login.webToken;
}

QString WebApplicationService::webServer() const
{
    return m_login.webServer;
}

QString WebApplicationService::iconFolder() const
{
    return m_iconFolder();
}

QString WebApplicationService::noticeApplication()
{
    return QStringLiteral("公告");
}

bool WebApplicationService::isWebUrl(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// --- the web form ----------------------------------------------------------

QByteArray WebApplicationService::formBoundary(quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray boundary(27, '-');
    for (int i = 0; i < 3; ++i)
        boundary += QByteArray::number(random.bounded(0x7fffffff));
    return boundary;
}

QByteArray WebApplicationService::formBody(const QByteArray &boundary, const FormFields &fields)
{
    QByteArray body;
    for (int i = 0; i < fields.size(); ++i) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + fields.at(i).first + "\"\r\n\r\n";
        body += fields.at(i).second;
        // The server reads the last value up to the end of the body.
        if (i + 1 < fields.size())
            body += '\n';
    }
    return body;
}

QByteArray WebApplicationService::authen() const
{
    return CDataEncrypt::sha256Hex((m_login.appId + m_login.appSecret + m_login.siteId + m_login.userId).toUtf8());
}

WebApplicationService::FormFields WebApplicationService::formFields() const
{
    const LoginValues &login = m_login;
    return {
        {"ssid", login.siteId.toUtf8()},
        {"uid", login.userId.toUtf8()},
        {"uname", login.displayName.toUtf8()},
        {"app_id", login.appId.toUtf8()},
        {"authen", authen()},
    };
}

QNetworkReply *WebApplicationService::postForm(const QString &path)
{
    const QUrl url(webServer() + path);
    if (!isWebUrl(url))
        return nullptr;
    const QByteArray boundary = formBoundary(quint32(QDateTime::currentSecsSinceEpoch()));
    const QByteArray body = formBody(boundary, formFields());
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("multipart/form-data; boundary=") + boundary);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    // Every answer of the API is small; one that is not stops while it comes.
    return track(BoundedReply::cap(m_network.post(request, body), FieldBounds::WebAnswerBytes));
}

// --- web token and notice counts -----------------------------------------

void WebApplicationService::getToken()
{
    if (QNetworkReply *reply = postForm(QStringLiteral("/api/oauth/create_token.html")))
        connect(reply, &QNetworkReply::finished, this, &WebApplicationService::onReplyFinished);
}

void WebApplicationService::onReplyFinished()
{
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // A reply stopped while it came is closed: it has nothing to read.
    const QByteArray answer =
        reply->isOpen() ? FieldBounds::readReply(reply, FieldBounds::WebAnswerBytes) : QByteArray();
    const QJsonObject data = QJsonDocument::fromJson(answer).object().value(QStringLiteral("data")).toObject();
    const QString token = data.value(QStringLiteral("token_id")).toString();
    m_login.webToken = token;
    emit getTokenFinished();
    reply->deleteLater();
}

void WebApplicationService::getUnreadCount(const QString &name)
{
    if (QNetworkReply *reply = postForm(QStringLiteral("/api/board/get_unread_count.html"))) {
        reply->setObjectName(ReplyPrefix + name);
        connect(reply, &QNetworkReply::finished, this, &WebApplicationService::onNoticeCountReplyFinished);
    }
}

void WebApplicationService::onNoticeCountReplyFinished()
{
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    if (reply->isOpen() && reply->objectName().startsWith(ReplyPrefix)) {
        const QString name = reply->objectName().mid(ReplyPrefix.size());
        const QJsonValue data = QJsonDocument::fromJson(FieldBounds::readReply(reply, FieldBounds::WebAnswerBytes))
                                     .object()
                                     .value(QStringLiteral("data"));
        const int count = data.toString().toInt();
        const auto it = m_plugins.find(name);
        if (it != m_plugins.end()) {
            it->count = count;
            emit pluginNumChanged(name, count);
        }
    }
    reply->deleteLater();
}

void WebApplicationService::handle0x0332Fpacket(Packet *packet)
{
    if (!packet || packet->parameterAt(0) != QLatin1String("addin"))
        return;
    const QString name = packet->parameterAt(1);
    const auto it = m_plugins.find(name);
    if (it == m_plugins.end())
        return;
    it->count = QString::fromUtf8(Packet::untilNul(packet->body())).toInt();
    emit pluginNumChanged(name, it->count);
}

// --- the application list and its icons ------------------------------------

void WebApplicationService::handleCmdGetPlugins(Packet *packet)
{
    if (!packet || packet->document().isEmpty())
        return;
    m_plugins.clear();

    QDomDocument document;
    // A list that does not read says nothing of which applications are gone.
    m_listed = BoundedXml::setContent(document, packet->document(), lcData());
    bool named = false;
    const QDomElement root = document.documentElement();
    int listed = 0;
    for (QDomElement a = root.firstChildElement(); !a.isNull() && listed < FieldBounds::Applications;
         a = a.nextSiblingElement()) {
        if (a.tagName() != QLatin1String("a"))
            continue;
        ++listed;
        auto text = [&a](const char *name) { return FieldBounds::cut(a.attribute(QLatin1String(name)), FieldBounds::Address); };
        PluginInfo info;
        info.kind = text("s2").toInt();
        QString size = text("s8");
        size.remove(QLatin1Char('"'));
        static const QRegularExpression names(QStringLiteral("(width|height)"));
        size.replace(names, QStringLiteral("\"\\1\""));
        const QJsonObject dimensions = QJsonDocument::fromJson(size.toUtf8()).object();
        info.width = dimensions.value(QStringLiteral("width")).toInt();
        info.height = dimensions.value(QStringLiteral("height")).toInt();
        info.s12 = text("s12").toInt();
        info.openMode = text("s6").toInt();
        info.s15 = text("s15").toInt();
        info.time = QDateTime::fromMSecsSinceEpoch(text("s13").chopped(qMin(3, text("s13").size())).toLongLong());
        info.windowKey = text("s14");
        info.s1 = text("s1");
        info.name = FieldBounds::line(text("s4"), FieldBounds::Name);
        info.s11 = text("s11");
        info.iconPath = text("s7").replace(QLatin1String("_s."), QLatin1String("_b."));
        info.address = text("s5");
        loadIcon(info);
        named = named || !info.name.isEmpty();
        m_plugins.insert(info.name, info);
    }
    // One count per list: it is the same notice application for all.
    if (named)
        getUnreadCount(noticeApplication());
    emit pluginListChanged();
}

void WebApplicationService::loadIcon(PluginInfo &info)
{
    info.icon = QPixmap();
    if (info.iconPath.isEmpty())
        return;
    const QString file = DataManager::cacheFilePath(iconFolder(), info.iconPath);
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        // Decoded on a worker; a stored copy that is no icon is fetched again.
        const QString iconPath = info.iconPath;
        m_pictures.decodeFile(
            file, QSize(IconSide, IconSide), this,
            [this, iconPath](const QImage &icon) {
                if (icon.isNull())
                    fetchIcon(iconPath);
                else
                    showIcon(iconPath, icon, QByteArray());
            },
            FieldBounds::AvatarPixels);
        return;
    }
    fetchIcon(info.iconPath);
}

void WebApplicationService::showIcon(const QString &iconPath, const QImage &icon, const QByteArray &data)
{
    // The list may have been rebuilt meanwhile: the first record of the path.
    for (auto it = m_plugins.begin(); it != m_plugins.end(); ++it) {
        if (it->iconPath != iconPath)
            continue;
        if (!icon.isNull()) {
            it->icon = QPixmap::fromImage(icon);
            const QString file = DataManager::cacheFilePath(iconFolder(), iconPath);
            QFile out(file);
            if (!data.isEmpty() && !file.isEmpty() && out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                out.write(data);
        }
        emit pluginImageChanged(it.key());
        return;
    }
}

void WebApplicationService::fetchIcon(const QString &iconPath)
{
    const QUrl url = WebPath::resolve(webServer(), iconPath);
    if (!isWebUrl(url))
        return;
    QNetworkReply *reply = track(m_network.get(QNetworkRequest(url)));
    reply->setProperty(IconPathProperty, iconPath);
    DataManager::capDownload(reply);
    connect(reply, &QNetworkReply::finished, this, &WebApplicationService::onDownloadPixmap);
}

void WebApplicationService::onDownloadPixmap()
{
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const QString iconPath = reply->property(IconPathProperty).toString();
    for (auto it = m_plugins.begin(); it != m_plugins.end(); ++it) {
        if (it->iconPath != iconPath)
            continue;
        const QByteArray data = DataManager::downloadedBytes(reply);
        // Decoded on a worker, within the avatars' pixels; kept only when it
        // is an icon.
        m_pictures.decodeData(
            data, QSize(IconSide, IconSide), this,
            [this, iconPath, data](const QImage &icon) { showIcon(iconPath, icon, data); },
            FieldBounds::AvatarPixels);
        break;
    }
    reply->deleteLater();
}

// --- addresses and notices -------------------------------------------------

QUrl WebApplicationService::fillAddress(const QString &addressTemplate, const QString &webServer,
                                        const QString &siteId, const QString &userId,
                                        const QString &userName, const QString &token)
{
    auto encoded = [](const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    QString address = addressTemplate;
    // The server address is the address's own beginning, not a value.
    address.replace(QLatin1String("[webserver]"), webServer);
    address.replace(QLatin1String("[ssid]"), encoded(siteId));
    address.replace(QLatin1String("[uid]"), encoded(userId));
    address.replace(QLatin1String("[uname]"), encoded(userName));
    address.replace(QLatin1String("[token]"), encoded(token));
    const QUrl url(address, QUrl::TolerantMode);
    return isWebUrl(url) ? url : QUrl();
}

QUrl WebApplicationService::noticeAddress(const QString &link, const LoginValues &login, const QString &appAddress)
{
    const auto filled = [&login](const QString &address) {
        return fillAddress(address, login.webServer, login.siteId, login.userId, login.displayName, login.webToken);
    };
    const auto bare = [&login](const QString &address) {
        return fillAddress(address, login.webServer, QString(), QString(), QString(), QString());
    };
    const auto sameOrigin = [](const QUrl &url, const QUrl &origin) {
        const auto port = [](const QUrl &u) { return u.port(u.scheme() == QLatin1String("https") ? 443 : 80); };
        return url.isValid() && origin.isValid() && !origin.host().isEmpty() && url.scheme() == origin.scheme()
            && url.host() == origin.host() && port(url) == port(origin);
    };
    // Both fillings are checked: a value placed in the host or the port
    // would change them.
    const QUrl withValues = filled(link);
    const QUrl without = bare(link);
    QList<QUrl> origins{QUrl(login.webServer, QUrl::StrictMode)};
    if (!appAddress.isEmpty())
        origins << bare(appAddress);
    for (const QUrl &origin : qAsConst(origins)) {
        if (sameOrigin(withValues, origin) && sameOrigin(without, origin))
            return withValues;
    }
    return without;
}
