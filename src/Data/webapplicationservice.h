#ifndef WEBAPPLICATIONSERVICE_H
#define WEBAPPLICATIONSERVICE_H

#include "picturedecodeservice.h"
#include "plugininfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class Packet;
class QNetworkAccessManager;
class QNetworkReply;
struct LoginValues;

// The company's web applications and the web API around them: the list of
// reply 259 with its icons and unread counts, the short-lived web token and
// the notice counts. The application object delegates its web-application
// members here.
class WebApplicationService : public QObject
{
    Q_OBJECT

public:
    using FormFields = QList<QPair<QByteArray, QByteArray>>;
    // Icons are decoded within this many pixels a side: twice the largest
    // any view shows them (60), for high-density screens.
    static constexpr int IconSide = 120;

    // The folder the icons are kept in, asked for at each use: the
    // directory's site folder, known only once a user has logged in.
    using IconFolder = std::function<QString()>;

    // The web token is written back into login; requests go through
    // network. Both outlive the service. iconFolder must be callable.
    WebApplicationService(LoginValues &login, QNetworkAccessManager &network, IconFolder iconFolder,
                          QObject *parent = nullptr);
    ~WebApplicationService() override;

    // Never null.
    QNetworkAccessManager *networkAccessManager() const { return &m_network; }

    const QMap<QString, PluginInfo> &plugins() const { return m_plugins; }
    // Whether the last list came and read: until then no application is
    // known to be gone.
    bool isListed() const { return m_listed; }
    QString webToken() const;

    void getToken();
    void getUnreadCount(const QString &name);
    void handleCmdGetPlugins(Packet *packet);
    void handle0x0332Fpacket(Packet *packet);

    // The multipart form of both API requests.
    static QByteArray formBoundary(quint32 seed);
    static QByteArray formBody(const QByteArray &boundary, const FormFields &fields);
    FormFields formFields() const;
    // SHA-256 of application id, secret, site id and user id, in hex.
    QByteArray authen() const;

    // An application or notice address with its placeholders filled, the
    // values percent-encoded; invalid unless it is an http or https address.
    static QUrl fillAddress(const QString &addressTemplate, const QString &webServer,
                            const QString &siteId, const QString &userId,
                            const QString &userName, const QString &token);
    static bool isWebUrl(const QUrl &url);
    // A notice's link to open: the user's values (site id, id, name and web
    // token) are filled in only where the login announced them to go, the
    // web server's scheme, host and port or those of appAddress (the
    // application's own address template); anywhere else the link opens
    // with those placeholders empty. Invalid unless an http or https
    // address.
    static QUrl noticeAddress(const QString &link, const LoginValues &login, const QString &appAddress = QString());

    // The name under which the notice count of the fixed notice application
    // is asked for.
    static QString noticeApplication();

public slots:
    void onReplyFinished();
    void onNoticeCountReplyFinished();
    void onDownloadPixmap();

signals:
    void getTokenFinished();
    void pluginListChanged();
    void pluginImageChanged(QString name);
    void pluginNumChanged(QString name, int count);

private:
    QNetworkReply *postForm(const QString &path);
    // Keeps the reply to end it should the service go first.
    QNetworkReply *track(QNetworkReply *reply);
    QString webServer() const;
    QString iconFolder() const;
    void loadIcon(PluginInfo &info);
    void fetchIcon(const QString &iconPath);
    // A decoded icon goes to its record; the bytes it came as are kept.
    void showIcon(const QString &iconPath, const QImage &icon, const QByteArray &data);

    QMap<QString, PluginInfo> m_plugins;
    bool m_listed = false;
    LoginValues &m_login;
    QNetworkAccessManager &m_network;
    IconFolder m_iconFolder;
    QList<QPointer<QNetworkReply>> m_replies;
    PictureDecodeService m_pictures;
};

#endif // WEBAPPLICATIONSERVICE_H
