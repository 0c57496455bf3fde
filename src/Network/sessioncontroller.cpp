#include "sessioncontroller.h"

#include "Network/cdataencrypt.h"
#include "Network/ciphercontext.h"
#include "Network/commonsocket.h"
#include "Network/fieldbounds.h"
#include "Network/loginvalues.h"
#include "Network/messagefileserver.h"
#include "Network/networklog.h"
#include "Network/packet.h"
#include "Network/sessionsettings.h"
#include "version.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkConfigurationManager>
#include <QTimer>
#include <QTimerEvent>
#include <QUrl>

#include <utility>

#include <openssl/crypto.h>

// The bearer classes are deprecated in Qt 5.15 but still the only portable
// source of online/offline changes.
QT_WARNING_DISABLE_DEPRECATED

namespace {

const QString ClientVersion = QStringLiteral(VEL_CLIENT_VERSION);
const QString ContactConfig = QStringLiteral("contact");

// Seconds between two watchdog ticks above which the computer is taken to
// have slept, so the connection is no longer trusted.
constexpr int SleepLimitSecs = 40;
// Idle seconds one idle tick stands for, whatever its interval.
constexpr int IdleTickSecs = 10;

// Login refusals that will not change by trying again: the account or the
// password is wrong, expired or locked.
bool isAccountRefusal(int code)
{
    return code == 205 || code == 208 || code == 261 || code == 263;
}

// A property of the login reply as text up to its first zero byte.
QByteArray loginProperty(const Packet *packet, const char *key)
{
    return Packet::untilNul(packet->property(QLatin1String(key)));
}

// A key or token of the login: one past its bound is not taken. The value
// is a secret: only its size is logged.
QByteArray sessionValue(const Packet *packet, const char *key)
{
    const QByteArray value = loginProperty(packet, key);
    if (value.size() <= FieldBounds::SessionKey)
        return value;
    qCWarning(lcNetwork) << "login value" << key << "of" << value.size() << "bytes not taken";
    return QByteArray();
}

// Ids that name folders of the data folder must stay inside it.
bool isSafeFolderName(const QString &name)
{
    return !name.isEmpty() && name.size() <= FieldBounds::LoginId && !name.startsWith(QLatin1Char('.'))
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QChar(0)) && !name.contains(QLatin1String(".."));
}

} // namespace

SessionController::SessionController(CommonSocket *socket, SessionSettings *settings, LoginValues *login,
                                     QNetworkConfigurationManager *networkWatcher, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_settings(settings)
    , m_login(login)
    , m_networkWatcher(networkWatcher)
    , m_clock([] { return QDateTime::currentDateTime(); })
{
    // A server that takes the connection but never answers the login would
    // otherwise leave the client logging in for good.
    m_loginReplyTimer = new QTimer(this);
    m_loginReplyTimer->setSingleShot(true);
    connect(m_loginReplyTimer, &QTimer::timeout, this, &SessionController::onLoginReplyTimeout);
}

SessionController::~SessionController() = default;

// --- network reactions -----------------------------------------------------

void SessionController::onConfigurationChanged(const QNetworkConfiguration &config)
{
    if (m_userState == StateOffline)
        return;
    if (config.identifier() != m_networkConfigurationId
        || (config.state() & QNetworkConfiguration::Active) == QNetworkConfiguration::Active)
        return;
    m_networkConfigurationId.clear();
    m_socket->disconnectFromHost();
}

void SessionController::onNetworkStateChange(bool online)
{
    if (online) {
        // A connect under way finishes by itself.
        if (m_stateBeforeDrop == StateOffline
            || m_socket->state() != QAbstractSocket::UnconnectedState)
            return;
        reLogin(m_stateBeforeDrop);
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            beginTryRelogin();
        return;
    }
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->abort();
    else
        stopTryRelogin();
}

void SessionController::onError(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::NetworkError)
        m_socket->disconnectFromHost();
}

bool SessionController::isSystemOnline() const
{
    if (m_onlineCheck)
        return m_onlineCheck();
    // Without a bearer backend (containers, minimal systems) there are no
    // configurations at all and Qt cannot tell; assume online so that a drop
    // is always followed by relogins.
    if (!m_networkWatcher || m_networkWatcher->allConfigurations().isEmpty())
        return true;
    return m_networkWatcher->isOnline();
}

// --- login and relogin -----------------------------------------------------

QStringList SessionController::loginParameters(const QString &account, const QString &password) const
{
    return {account,  m_settings->companyCode(), QStringLiteral("1"), password,
            QStringLiteral("0"), QStringLiteral("0"), ClientVersion, QStringLiteral("4")};
}

void SessionController::login(const QString &account, const QString &password, bool savePassword)
{
    // A later login reply restores this state with 769; never "offline".
    m_stateToRestore = StateOnline;
    setLoginState(LoggingIn);
    m_socket->addLoginPacket(m_settings->serverAddress(), m_settings->serverPort(),
                             loginParameters(account, password), false);
    m_account = account;
    m_password = password;
    m_savePassword = savePassword;
    watchLoginReply();
}

void SessionController::watchLoginReply()
{
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_loginReplyTimer->start(m_timing.loginReplyMsecs);
}

void SessionController::onLoginReplyTimeout()
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    qCWarning(lcNetwork) << "no login reply within" << m_timing.loginReplyMsecs << "ms";
    const bool firstLogin = !m_reloginInProgress;
    // A lost relogin goes on with its schedule through the drop.
    m_socket->abort();
    if (firstLogin)
        onLoginFailed(CommonSocket::getErrorString(10060));
}

void SessionController::reLogin(int state)
{
    m_stateToRestore = state;
    m_reloginInProgress = true;
    m_socket->addLoginPacket(m_settings->serverAddress(), m_settings->serverPort(),
                             loginParameters(m_account, m_password), false);
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        m_reloginInProgress = false;
    watchLoginReply();
}

void SessionController::beginTryRelogin()
{
    stopTryRelogin();
    m_reloginAttempts = 0;
    m_reloginCountdown = 9;
    m_reloginTimer.start(m_timing.reloginTickMsecs, Qt::CoarseTimer, this);
}

void SessionController::stopTryRelogin()
{
    m_reloginTimer.stop();
}

// One more failed attempt: wait as the schedule says, without starting over.
void SessionController::continueTryRelogin()
{
    ++m_reloginAttempts;
    m_reloginCountdown = m_reloginAttempts > 9 ? qMin(120, (m_reloginAttempts - 1) * 30 - 240) : 10;
    if (!m_reloginTimer.isActive())
        m_reloginTimer.start(m_timing.reloginTickMsecs, Qt::CoarseTimer, this);
}

void SessionController::reloginTick()
{
    if (m_reloginCountdown > 0) {
        --m_reloginCountdown;
        return;
    }
    // A connect of this or another attempt is still under way.
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        return;
    reLogin(m_stateBeforeDrop);
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        stopTryRelogin();
        return;
    }
    // The attempt may have ended the relogins (a presence chosen meanwhile).
    if (m_reloginTimer.isActive())
        continueTryRelogin();
}

void SessionController::onLoginFailed(const QString &text)
{
    m_loginReplyTimer->stop();
    m_lastLoginError = text;
    setLoginState(LoginFailed);
}

void SessionController::onDisconnected()
{
    m_loginReplyTimer->stop();
    m_socket->stopSclTimer();
    m_socket->stopLivenessWatch();
    // Unanswered requests die with the connection.
    m_asksAheadInFlight = 0;
    const bool reloginLost = std::exchange(m_reloginInProgress, false);

    if (m_userState != StateOffline) {
        m_stateBeforeDrop = m_userState;
        setUserState(StateOffline);
    } else if (!reloginLost) {
        m_stateBeforeDrop = StateOffline;
    } else if (isAccountRefusal(m_socket->loginErrorCode())) {
        // Trying again cannot help; anything else may pass with time.
        qCInfo(lcNetwork) << "relogin refused with code" << m_socket->loginErrorCode()
                          << "- no more relogins";
        m_stateBeforeDrop = StateOffline;
    }

    emit sessionLost();

    if (m_stateBeforeDrop == StateOffline) {
        stopTryRelogin();
        return;
    }
    // Offline systems wait for the network watcher to report the network back.
    if (!isSystemOnline())
        return;
    if (reloginLost)
        continueTryRelogin();
    else
        beginTryRelogin();
}

QString SessionController::folderNameProblem(Packet *reply) const
{
    if (!isSafeFolderName(reply->parameterAt(1)))
        return tr("The server sent an invalid site id; the login cannot go on.");
    if (!isSafeFolderName(reply->parameterAt(2)))
        return tr("The server sent an invalid account key; the login cannot go on.");
    if (!isSafeFolderName(reply->parameterAt(0)))
        return tr("The server sent an invalid user id; the login cannot go on.");
    return QString();
}

void SessionController::refuseLogin(const QString &text)
{
    qCWarning(lcNetwork).noquote() << "login reply refused:" << text;
    // The same reply would come again: no relogins.
    m_reloginInProgress = false;
    m_stateBeforeDrop = StateOffline;
    stopTryRelogin();
    m_socket->abort();
    onLoginFailed(text);
}

void SessionController::handleLoginPacket(Packet *reply, Packet *request)
{
    // The ids become folder names below the data folder.
    const QString problem = folderNameProblem(reply);
    if (!problem.isEmpty()) {
        refuseLogin(problem);
        return;
    }
    m_reloginInProgress = false;
    m_loginReplyTimer->stop();
    stopTryRelogin();

    readLoginValues(reply);

    if (m_firstLogin)
        m_settings->setUserNameAndPassword(m_account, m_password, m_savePassword);

    m_login->userId = reply->parameterAt(0);
    m_login->siteId = reply->parameterAt(1);
    m_login->accountKey = reply->parameterAt(2);
    m_login->displayName = FieldBounds::line(reply->parameterAt(3), FieldBounds::Name);
    m_socket->setUserId(m_login->userId);

    m_settings->loadDataSetting();
    emit loginAccepted(reply, request);

    startWatchdog();

    if (m_firstLogin) {
        m_firstLogin = false;
        sendFirstLoginRequests();
    } else {
        sendReloginRequests();
    }

    setUserState(StateOnline);
    setLoginState(LoggedIn);
}

QString SessionController::roleDocument(const Packet &reply)
{
    const QByteArray document = reply.property(QStringLiteral("roleacexml"));
    const int encoded = document.size();
    // A character travels in three bytes at most ("%20"), so a longer
    // encoding is refused before it is decoded.
    if (encoded <= 3 * FieldBounds::RoleDocument) {
        const QString text = QString::fromLocal8Bit(Packet::untilNul(document));
        if (text.size() <= FieldBounds::RoleDocument)
            return text;
    }
    qCWarning(lcNetwork) << "role document of" << encoded << "bytes refused: longer than"
                         << FieldBounds::RoleDocument << "characters; the role rules stay as they were";
    return QString();
}

namespace {

// A name of the domain system, in its ASCII form, or an IP address.
bool isHostName(const QString &host)
{
    if (!QHostAddress(host).isNull())
        return true;
    if (host.isEmpty() || host.size() > 253)
        return false;
    const QStringList labels = host.split(QLatin1Char('.'));
    for (int i = 0; i < labels.size(); ++i) {
        const QString &label = labels.at(i);
        // A name may end with the root's dot.
        if (label.isEmpty() && i == labels.size() - 1 && i > 0)
            continue;
        if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-'))
            || label.endsWith(QLatin1Char('-')))
            return false;
        for (const QChar c : label) {
            if (c.unicode() > 127 || !(c.isLetterOrNumber() || c == QLatin1Char('-')))
                return false;
        }
    }
    return true;
}

// A file server the login names: a host, or nothing, with a line in the log.
QString fileServerHost(const QString &host)
{
    if (host.isEmpty() || isHostName(host))
        return host;
    qCWarning(lcNetwork).noquote() << "file server" << FieldBounds::line(host, 64) << "refused: not a host name";
    return QString();
}

} // namespace

QString SessionController::webServerAddress(const QString &address)
{
    if (address.isEmpty())
        return QString();
    QString problem;
    if (address.size() > FieldBounds::Address) {
        problem = QStringLiteral("%1 characters long").arg(address.size());
    } else {
        const QUrl url(address, QUrl::StrictMode);
        if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
            problem = QStringLiteral("not an http or https address");
        else if (!isHostName(url.host(QUrl::FullyEncoded)))
            problem = QStringLiteral("its host is not a host name");
    }
    if (problem.isEmpty())
        return address;
    qCWarning(lcNetwork).noquote() << "web server address" << FieldBounds::line(address, 64) << "refused:" << problem
                                   << "- nothing is asked of the web server";
    return QString();
}

void SessionController::readLoginValues(Packet *reply)
{
    const int cipherType = loginProperty(reply, "msgencrypt").toInt();

    m_login->appId = QString::fromUtf8(sessionValue(reply, "appid"));
    m_login->appSecret = QString::fromUtf8(sessionValue(reply, "appsecret"));

    const QByteArray serverMap = loginProperty(reply, "servermapinfo");
    QStringList fileServers;
    if (!serverMap.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromPercentEncoding(serverMap), &error);
        if (error.error == QJsonParseError::NoError && document.isArray()) {
            const QJsonArray servers = document.array();
            bool found = false;
            for (const QJsonValue &value : servers) {
                const QJsonObject server = value.toObject();
                const QString fileServer = server.value(QStringLiteral("file_server")).toString();
                MessageFileServer named;
                named.host = fileServerHost(fileServer.section(QLatin1Char(':'), 0, 0));
                named.port = quint16(fileServer.section(QLatin1Char(':'), -1).toUInt());
                if (!named.host.isEmpty() && fileServers.size() < MessageFileServer::MaxAnnounced)
                    fileServers << named.key();
                if (found || server.value(QStringLiteral("login_server")).toString()
                        != m_settings->serverAddress())
                    continue;
                found = true;
                m_login->webServer = webServerAddress(server.value(QStringLiteral("web_server")).toString());
                m_login->fileServerHost = named.host;
                m_login->fileServerPort = named.port;
            }
        }
    } else {
        m_login->webServer = webServerAddress(QString::fromUtf8(loginProperty(reply, "webserver")));
        const QByteArray port = loginProperty(reply, "fileserverport");
        m_login->fileServerPort = port.isEmpty() ? 6667 : quint16(port.toUInt());
        const QByteArray host = loginProperty(reply, "fileserveraddr");
        const QString checked = fileServerHost(QString::fromUtf8(host));
        m_login->fileServerHost = checked.isEmpty() ? m_settings->serverAddress() : checked;
    }
    MessageFileServer own;
    own.host = m_login->fileServerHost;
    own.port = m_login->fileServerPort;
    fileServers.removeAll(own.key());
    fileServers.prepend(own.key());
    m_login->fileServers = fileServers;
    qCDebug(lcNetwork) << "file server" << m_login->fileServerHost;

    // Shown as the main panel's title: one line of a name.
    m_login->companyName = FieldBounds::line(QString::fromUtf8(loginProperty(reply, "scname")), FieldBounds::Name);
    m_login->featureFlags = loginProperty(reply, "cflag").toInt();

    const QList<QNetworkConfiguration> active = m_networkWatcher
        ? m_networkWatcher->allConfigurations(QNetworkConfiguration::Active)
        : QList<QNetworkConfiguration>();
    m_networkConfigurationId = active.isEmpty() ? QString() : active.first().identifier();

    // Type and token change together: other threads make packets meanwhile.
    QByteArray token = CipherContext::token();
    const QByteArray cipheredToken = sessionValue(reply, "msgtoken");
    if (!cipheredToken.isEmpty()) {
        token = Packet::untilNul(CDataEncrypt::decrypt(QByteArray::fromBase64(cipheredToken),
                                                       m_settings->msgTokenKey().toUtf8(),
                                                       CDataEncrypt::Aes256));
    }
    CipherContext::set(cipherType, token);
}

void SessionController::sendFirstLoginRequests()
{
    m_socket->addGetUserInfoPacket(m_login->userId);

    const QStringList orgIds = m_storedDepartments ? m_storedDepartments() : QStringList();
    m_socket->startSclTimer();
    m_socket->startLivenessWatch();
    m_socket->addGetAllOrgPacket(m_settings->orgSyncId(), orgIds.join(QLatin1Char(';')));
    m_socket->addGetPluginListPacket(m_login->siteId, m_login->userId, CommonSocket::ClientCorePlugins);
    m_socket->addGetUserConfig(ContactConfig);
    m_socket->addGetCustomExpressionListPacket();
    m_socket->add0x032FPacket();
    emit firstLoginDone();
}

void SessionController::sendReloginRequests()
{
    m_socket->startSclTimer();
    m_socket->startLivenessWatch();
    m_socket->addCmdChgChangeStatus(m_stateToRestore);
    m_socket->addGetPluginListPacket(m_login->siteId, m_login->userId, CommonSocket::ClientCorePlugins);
    m_socket->addMsgOffLineFilePacket();
    emit reloggedIn();
    m_socket->add0x032FPacket();
}

void SessionController::setLoginState(int state)
{
    m_loginState = state;
    emit loginStateChanged(state);
}

// --- presence and idleness -------------------------------------------------

void SessionController::setUserState(int state)
{
    if (state == m_userState)
        return;
    m_userState = state;
    emit userStateChanged(state);
    switch (state) {
    case StateOnline:
        restartIdleTimer();
        emit activityWatchNeeded(true);
        break;
    case StateIdle:
        emit activityWatchNeeded(true);
        m_idleTimer.stop();
        break;
    default:
        m_idleTimer.stop();
        emit activityWatchNeeded(false);
        break;
    }
}

void SessionController::changeStatus(int state)
{
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        // The local state follows the server's answer.
        m_socket->addCmdChgChangeStatus(state);
        return;
    }
    // Before any login there is nobody to log in as.
    if (m_account.isEmpty())
        return;
    if (state == StateOffline) {
        // Staying offline: no relogin, now or when the network comes back.
        stopTryRelogin();
        m_stateBeforeDrop = StateOffline;
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->abort();
        return;
    }
    if (m_socket->state() != QAbstractSocket::UnconnectedState) {
        // A login is connecting; its reply sends the state chosen last.
        m_stateToRestore = state;
        return;
    }
    reLogin(state);
}

void SessionController::restartIdleTimer()
{
    m_idleTimer.start(m_timing.idleMsecs, Qt::CoarseTimer, this);
}

void SessionController::idleTick()
{
    m_idleSeconds += IdleTickSecs;
    if (m_idleSeconds > m_settings->autoLeaveMinutes() * 60 && m_userState == StateOnline) {
        setUserState(StateIdle);
        askAhead(StateIdle);
    }
}

void SessionController::userActivity()
{
    m_idleSeconds = 0;
    if (m_userState != StateIdle)
        return;
    setUserState(StateOnline);
    askAhead(StateOnline);
}

void SessionController::askAhead(int state)
{
    ++m_asksAheadInFlight;
    m_socket->addCmdChgChangeStatus(state);
}

void SessionController::startWatchdog()
{
    m_lastWatchdogTick = m_clock();
    m_watchdogTimer.start(m_timing.watchdogMsecs, Qt::CoarseTimer, this);
}

void SessionController::watchdogTick()
{
    const QDateTime now = m_clock();
    if (m_lastWatchdogTick.secsTo(now) > SleepLimitSecs) {
        // The computer slept; the server has long dropped this session.
        qCInfo(lcNetwork) << "woke up after" << m_lastWatchdogTick.secsTo(now) << "s, reconnecting";
        m_watchdogTimer.stop();
        m_socket->disconnectFromHost();
        return;
    }
    m_lastWatchdogTick = now;
}

void SessionController::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    if (id == m_idleTimer.timerId())
        idleTick();
    else if (id == m_reloginTimer.timerId())
        reloginTick();
    else if (id == m_watchdogTimer.timerId())
        watchdogTick();
    else
        QObject::timerEvent(event);
}

// --- packets of the session --------------------------------------------------

// The server set us offline: stay so.
void SessionController::dropByServer()
{
    m_stateBeforeDrop = StateOffline;
    stopTryRelogin();
    emit sessionLost();
    m_socket->disconnectFromHost();
    m_socket->close();
}

void SessionController::handleChangeStatusPacket(Packet *packet)
{
    const int state = packet->parameterAt(0).toInt();
    if (m_asksAheadInFlight > 0) {
        // The server answers in order: while a later ask of ours is still
        // unanswered this answers an older request, and applying it would flip
        // the presence back until that later answer comes. Offline always holds.
        if (--m_asksAheadInFlight > 0 && state != StateOffline)
            return;
    }
    setUserState(state);
    if (m_userState == StateOffline)
        dropByServer();
}

void SessionController::handleLoggedInElsewherePacket(Packet *packet)
{
    const int reason = packet->parameterAt(0).toInt();
    if (reason < 1 || reason > 3)
        return;
    setUserState(StateOffline);
    dropByServer();
    emit loggedInElsewhere();
}

// --- seams -----------------------------------------------------------------

void SessionController::setClock(std::function<QDateTime()> clock)
{
    m_clock = clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); };
}

void SessionController::setOnlineCheck(std::function<bool()> check)
{
    m_onlineCheck = std::move(check);
}

bool SessionController::checkPassword(const QString &text) const
{
    // Equal-length digests compared in constant time: neither the length nor
    // the first differing character shows in how long this takes.
    const QByteArray given = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray kept = QCryptographicHash::hash(m_password.toUtf8(), QCryptographicHash::Sha256);
    return CRYPTO_memcmp(given.constData(), kept.constData(), size_t(given.size())) == 0;
}
