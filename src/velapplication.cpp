#include "velapplication.h"

#include "Chat/chatmanager.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/organizationmanager.h"
#include "Data/persondata.h"
#include "Data/personnode.h"
#include "Data/privatefiles.h"
#include "Data/webapplicationservice.h"
#include "Network/cdataencrypt.h"
#include "Network/ciphercontext.h"
#include "Network/commonsocket.h"
#include "Network/packet.h"
#include "Tool/Grab/snipmanager.h"
#include "Tool/HotKey/hotkeytext.h"
#include "Tool/HotKey/qxtglobalshortcut.h"
#include "Tool/aboutdialog.h"
#include "Tool/addcontactdialog.h"
#include "Tool/mouseeventlistener.h"
#include "Tool/qbasemessagebox.h"
#include "Tool/usericonprovider.h"
#include "Workstation/maindialog.h"
#include "Workstation/datalistener.h"
#include "version.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkConfigurationManager>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTimer>
#include <QTimerEvent>
#include <QTranslator>
#include <QUuid>

#include <utility>

Q_LOGGING_CATEGORY(lcApp, "velmor.app")

// The bearer classes are deprecated in Qt 5.15 but still the only portable
// source of online/offline changes.
QT_WARNING_DISABLE_DEPRECATED

namespace {

const QString ClientVersion = QStringLiteral(VEL_CLIENT_VERSION);
const QString ResendCode = QStringLiteral("220");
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

// Ids that name folders of the data folder must stay inside it.
bool isSafeFolderName(const QString &name)
{
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.'))
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QChar(0)) && !name.contains(QLatin1String(".."));
}

// Feature flag: contacts are added by invitation.
constexpr int InviteContactsFlag = 0x400;

// Every local-time conversion makes the C library look at the zone file
// again unless TZ names it; messages stamp several times each, so the
// system zone is named once, before any other thread exists. A zone
// the user set keeps its own value.
int &pinTimeZone(int &argc)
{
    if (!qEnvironmentVariableIsSet("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", ":/etc/localtime");
    return argc;
}

} // namespace

VelApplication::VelApplication(int &argc, char **argv)
    : QApplication(pinTimeZone(argc), argv)
    , m_clock([] { return QDateTime::currentDateTime(); })
{
    m_networkWatcher = new QNetworkConfigurationManager(this);
    m_networkAccessManager = new QNetworkAccessManager(this);

    // Installed here, once, because the tray menu built below needs them already.
    installTranslations();

    UserIconProvider::init();
    m_logo.load(QStringLiteral(":/images/Main/vel.png"));

    connect(m_networkWatcher, &QNetworkConfigurationManager::onlineStateChanged, this,
            &VelApplication::onNetWorkStateChange);
    connect(m_networkWatcher, &QNetworkConfigurationManager::configurationChanged, this,
            &VelApplication::onConfigurationChanged);

    createTray();

    m_dataManager = new DataManager(this);
    m_socket = std::make_unique<CommonSocket>();
    m_chatManager = new ChatManager(this);
    m_settings = new AppSettings(this);
    m_settings->setLoginValues(&m_login);
    m_dataManager->setAppSettings(m_settings);
    m_dataManager->setLoginValues(&m_login);
    m_dataManager->setSocket(m_socket.get());
    m_dataManager->setNetworkAccessManager(m_networkAccessManager);
    m_webApplications = new WebApplicationService(this);
    m_webApplications->setLoginValues(&m_login);
    m_webApplications->setDataManager(m_dataManager);
    m_webApplications->setNetworkAccessManager(m_networkAccessManager);
    new DataListener(m_dataManager, m_webApplications);
    connect(m_webApplications, &WebApplicationService::getTokenFinished, this, &VelApplication::getTokenFinished);
    connect(m_webApplications, &WebApplicationService::pluginListChanged, this, &VelApplication::pluginListChanged);
    connect(m_webApplications, &WebApplicationService::pluginImageChanged, this,
            &VelApplication::pluginImageChanged);
    connect(m_webApplications, &WebApplicationService::pluginNumChanged, this, &VelApplication::pluginNumChanged);

    CipherContext::set(0, QByteArray());
    connect(m_socket.get(), &QAbstractSocket::errorOccurred, this, &VelApplication::onError);
    connect(m_socket.get(), &QAbstractSocket::disconnected, this, &VelApplication::onDisconnected);
    connect(m_socket.get(), &CommonSocket::getPacket, this, &VelApplication::onGetPacket,
            Qt::DirectConnection);
    connect(m_socket.get(), &CommonSocket::loginFailed, this, &VelApplication::onLoginFailed);
    connect(m_socket.get(), &CommonSocket::requestFailed, this, &VelApplication::onRequestFailed,
            Qt::DirectConnection);

    connect(this, &VelApplication::user_state_changed, this, &VelApplication::onUserStateChanged);
    connect(this, &QGuiApplication::applicationStateChanged, this,
            &VelApplication::onApplicationStateChanged);
    connect(m_settings, &AppSettings::HotKeyChanged, this, &VelApplication::onHotkeyChanged);
    connect(m_settings, &AppSettings::storageProblem, this, &VelApplication::onStorageProblem);
    connect(m_dataManager, &DataManager::storageProblem, this, &VelApplication::onStorageProblem);

    m_mouseListener = std::make_unique<MouseEventListener>();

    // A server that takes the connection but never answers the login would
    // otherwise leave the client logging in for good.
    m_loginReplyTimer = new QTimer(this);
    m_loginReplyTimer->setSingleShot(true);
    connect(m_loginReplyTimer, &QTimer::timeout, this, &VelApplication::onLoginReplyTimeout);
}

void VelApplication::installTranslations()
{
    if (QLocale::system().language() != QLocale::Chinese)
        return;
    // Installed even when a file fails to load: it then translates nothing.
    for (const char *file : {":/Velmor5.qm", ":/qt_zh_CN.qm"}) {
        auto *translator = new QTranslator(this);
        translator->load(QLatin1String(file));
        installTranslator(translator);
    }
}

VelApplication::~VelApplication()
{
    m_mouseListener->stopListen();
    if (m_loginState == LoggedIn)
        m_settings->saveDataSetting();
    delete m_mainDialog;
    m_mainDialog = nullptr;
    // Nothing may reach the directory or the dispatcher while they go.
    m_socket->disconnect(this);
    m_socket->abort();
    delete m_dataManager;
    m_dataManager = nullptr;
    // The access manager's own thread and replies need the application core,
    // which is gone by the time children are deleted.
    delete m_webApplications;
    m_webApplications = nullptr;
    delete m_networkAccessManager;
    m_networkAccessManager = nullptr;
    UserIconProvider::destroy();
    AboutDialog::destoryInstance();
    m_socket.reset();
}

VelApplication *VelApplication::instance()
{
    return qobject_cast<VelApplication *>(QCoreApplication::instance());
}

void VelApplication::createTray()
{
    m_trayIcon = new QSystemTrayIcon(this);
    m_statusGroup = new QActionGroup(m_trayIcon);
    setStatusOfTrayIcon(StateOffline);

    m_trayMenu = std::make_unique<QMenu>();
    const struct
    {
        const char *text;
        const char *icon;
        int state;
    } states[] = {
        {QT_TR_NOOP("Online"), ":/images/Main/state_normal.png", StateOnline},
        {QT_TR_NOOP("Busy"), ":/images/Main/state_busy.png", StateBusy},
        {QT_TR_NOOP("Away"), ":/images/Main/state_leave.png", StateAway},
        {QT_TR_NOOP("Do not disturb"), ":/images/Main/state_quite.png", StateDoNotDisturb},
        {QT_TR_NOOP("Offline"), ":/images/Main/state_off.png", StateOffline},
    };
    for (const auto &entry : states) {
        QAction *action = m_trayMenu->addAction(QIcon(QLatin1String(entry.icon)), tr(entry.text));
        action->setData(entry.state);
        m_statusGroup->addAction(action);
    }
    connect(m_statusGroup, &QActionGroup::triggered, this, &VelApplication::changeStatus);

    m_trayMenu->addAction(tr("Switch user"), this, &VelApplication::onChangeUser);
    m_trayMenu->addAction(tr("Open main panel"), this, &VelApplication::showMainDialog);
    m_trayMenu->addAction(tr("About"), this, &VelApplication::onAbout);
    m_trayMenu->addAction(tr("Exit"), this, &QCoreApplication::quit);

    m_trayIcon->setContextMenu(m_trayMenu.get());
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &VelApplication::onTrayIconActivated);
}

// --- start-up and tray ---------------------------------------------------

void VelApplication::loadData(int)
{
    // Without a tray (a bare X server, offscreen) the client runs on its windows.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_trayIcon->show();
    m_settings->loadUserSetting();
    // Files made before they were kept private become the user's alone.
    PrivateFiles::tighten(m_settings->dataPath(), false);
    for (const QString &file : {QStringLiteral("data.db"), QStringLiteral("data.db-wal"),
                                QStringLiteral("data.db-shm"), QStringLiteral("data.db-journal")})
        PrivateFiles::tighten(m_settings->dataPath() + QLatin1Char('/') + file);
    PrivateFiles::tighten(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                          + QStringLiteral("/Sorkel"));
    PrivateFiles::tighten(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

void VelApplication::onStorageProblem(const QString &message)
{
    // Told after the work that found it, never inside a packet handler.
    QTimer::singleShot(0, this, [this, message] {
        QBaseMessageBox box(m_mainDialog, QBaseMessageBox::TipBox);
        box.setTypeAndText(message, QBaseMessageBox::warn);
        box.exec();
    });
}

void VelApplication::setStatusOfTrayIcon(int user_state)
{
    static const PersonData::PersonState shown[] = {
        PersonData::Offline,      // offline
        PersonData::Online,       // online
        PersonData::Away,         // away
        PersonData::Busy,         // busy
        PersonData::Away,         // away by idleness
        PersonData::DoNotDisturb, // do not disturb
    };
    if (!m_trayIcon || user_state < 0 || user_state > 5)
        return;
    m_trayIcon->setIcon(UserIconProvider::m_defaultIconProvider->icon(
        m_logo, shown[user_state], UserIconProvider::Small));
}

void VelApplication::onTrayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick && m_loginState == LoggedIn)
        showMainDialog();
}

void VelApplication::showMainDialog()
{
    if (!m_mainDialog) {
        m_mainDialog = new MainDialog(nullptr);
        m_mainDialog->resize(750, 500);
        m_mainDialog->setWindowTitle(m_login.companyName + QLatin1Char('(') + m_login.displayName
                                     + QLatin1Char(')'));
        m_mainDialog->setUserState(m_userState);
    }
    if (m_mainDialog->isHidden())
        m_mainDialog->show();
    if (m_mainDialog->isMinimized())
        m_mainDialog->showNormal();
    m_mainDialog->activateWindow();
}

void VelApplication::bringToFront(QWidget *loginWindow)
{
    if (m_mainDialog) {
        showMainDialog();
        m_mainDialog->raise();
    } else if (loginWindow) {
        loginWindow->showNormal();
        loginWindow->raise();
        loginWindow->activateWindow();
    }
}

void VelApplication::onApplicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive || !m_mainDialog)
        return;
    if (m_mainDialog->isHidden())
        m_mainDialog->show();
    else if (m_mainDialog->isMinimized())
        m_mainDialog->showNormal();
}

void VelApplication::onChangeUser()
{
    exit(1);
}

void VelApplication::onAbout()
{
    if (!AboutDialog::m_dialog)
        new AboutDialog(nullptr);
    AboutDialog::m_dialog->show();
}

void VelApplication::onGrabScreen()
{
    SnipManager snip;
    QImage image;
    if (m_settings->m_grabWithoutWindow && m_mainDialog) {
        const QRect geometry = m_mainDialog->geometry();
        m_mainDialog->hide();
        image = snip.getPixmap(m_mainDialog);
        m_mainDialog->show();
        m_mainDialog->setGeometry(geometry);
    } else {
        image = snip.getPixmap(m_mainDialog);
    }
    if (image.isNull())
        return;
    clipboard()->setImage(image, QClipboard::Clipboard);
    emit sgnGrabFinished();
}

void VelApplication::initShortCut()
{
    if (m_showMainShortcut)
        return;
    m_showMainShortcut = std::make_unique<QxtGlobalShortcut>();
    m_screenShotShortcut = std::make_unique<QxtGlobalShortcut>();
    connect(m_showMainShortcut.get(), &QxtGlobalShortcut::activated, this,
            &VelApplication::showMainDialog);
    connect(m_screenShotShortcut.get(), &QxtGlobalShortcut::activated, this,
            &VelApplication::onGrabScreen);
    // Connected before registering, so that a refusal now is reported too.
    connect(m_showMainShortcut.get(), &QxtGlobalShortcut::registerFailed, this,
            &VelApplication::onRegisterFail);
    connect(m_screenShotShortcut.get(), &QxtGlobalShortcut::registerFailed, this,
            &VelApplication::onRegisterFail);
    m_showMainShortcut->setShortcut(HotKeyText::toKeySequence(m_settings->m_hotKeyShowMainWnd));
    m_screenShotShortcut->setShortcut(HotKeyText::toKeySequence(m_settings->m_hotKeyScreenShot));
}

void VelApplication::onRegisterFail(QString text)
{
    // The refusal comes in the middle of the login reply, which must not wait
    // for a click: the box opens from the event loop afterwards.
    QTimer::singleShot(0, this, [this, text] {
        QBaseMessageBox box(m_mainDialog, QBaseMessageBox::TipBox);
        box.setTypeAndText(tr("failed to register %1 !").arg(text), QBaseMessageBox::error);
        box.exec();
    });
}

void VelApplication::onHotkeyChanged(QString viewMsg, QString showMainWnd, QString screenShot)
{
    // The view-message key has no global shortcut.
    Q_UNUSED(viewMsg)
    if (!m_showMainShortcut)
        return;
    m_showMainShortcut->setShortcut(HotKeyText::toKeySequence(showMainWnd));
    m_screenShotShortcut->setShortcut(HotKeyText::toKeySequence(screenShot));
}

// --- network reactions -----------------------------------------------------

void VelApplication::onConfigurationChanged(const QNetworkConfiguration &config)
{
    if (m_userState == StateOffline)
        return;
    if (config.identifier() != m_networkConfigurationId
        || (config.state() & QNetworkConfiguration::Active) == QNetworkConfiguration::Active)
        return;
    m_networkConfigurationId.clear();
    m_socket->disconnectFromHost();
}

void VelApplication::onNetWorkStateChange(bool online)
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

void VelApplication::onError(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::NetworkError)
        m_socket->disconnectFromHost();
}

bool VelApplication::isSystemOnline() const
{
    if (m_onlineCheck)
        return m_onlineCheck();
    // Without a bearer backend (containers, minimal systems) there are no
    // configurations at all and Qt cannot tell; assume online so that a drop
    // is always followed by relogins.
    if (m_networkWatcher->allConfigurations().isEmpty())
        return true;
    return m_networkWatcher->isOnline();
}

// --- login and relogin -----------------------------------------------------

QStringList VelApplication::loginParameters(const QString &account, const QString &password) const
{
    return {account,  m_settings->m_companyCode, QStringLiteral("1"), password,
            QStringLiteral("0"), QStringLiteral("0"), ClientVersion, QStringLiteral("4")};
}

void VelApplication::login(const QString &account, const QString &password, bool savePassword)
{
    // A later login reply restores this state with 769; never "offline".
    m_stateToRestore = StateOnline;
    setLoginState(LoggingIn);
    m_socket->addLoginPacket(m_settings->m_serverAddress, m_settings->m_serverPort,
                             loginParameters(account, password), false);
    m_account = account;
    m_password = password;
    m_savePassword = savePassword;
    watchLoginReply();
}

void VelApplication::watchLoginReply()
{
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_loginReplyTimer->start(m_timing.loginReplyMsecs);
}

void VelApplication::onLoginReplyTimeout()
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    qCWarning(lcApp) << "no login reply within" << m_timing.loginReplyMsecs << "ms";
    const bool firstLogin = !m_reloginInProgress;
    // A lost relogin goes on with its schedule through the drop.
    m_socket->abort();
    if (firstLogin)
        onLoginFailed(CommonSocket::getErrorString(10060));
}

void VelApplication::reLogin(int state)
{
    m_stateToRestore = state;
    m_reloginInProgress = true;
    m_socket->addLoginPacket(m_settings->m_serverAddress, m_settings->m_serverPort,
                             loginParameters(m_account, m_password), false);
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        m_reloginInProgress = false;
    watchLoginReply();
}

void VelApplication::beginTryRelogin()
{
    stopTryRelogin();
    m_reloginAttempts = 0;
    m_reloginCountdown = 9;
    m_reloginTimer = startTimer(m_timing.reloginTickMsecs, Qt::CoarseTimer);
}

void VelApplication::stopTryRelogin()
{
    if (m_reloginTimer != 0) {
        killTimer(m_reloginTimer);
        m_reloginTimer = 0;
    }
}

// One more failed attempt: wait as the schedule says, without starting over.
void VelApplication::continueTryRelogin()
{
    ++m_reloginAttempts;
    m_reloginCountdown = m_reloginAttempts > 9 ? qMin(120, (m_reloginAttempts - 1) * 30 - 240) : 10;
    if (m_reloginTimer == 0)
        m_reloginTimer = startTimer(m_timing.reloginTickMsecs, Qt::CoarseTimer);
}

void VelApplication::reloginTick()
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
    if (m_reloginTimer != 0)
        continueTryRelogin();
}

void VelApplication::onLoginFailed(const QString &text)
{
    m_loginReplyTimer->stop();
    m_lastLoginError = text;
    setLoginState(LoginFailed);
}

void VelApplication::onDisconnected()
{
    m_loginReplyTimer->stop();
    m_socket->stopSclTimer();
    const bool reloginLost = std::exchange(m_reloginInProgress, false);

    if (m_userState != StateOffline) {
        m_stateBeforeDrop = m_userState;
        setUserState(StateOffline);
    } else if (!reloginLost) {
        m_stateBeforeDrop = StateOffline;
    } else if (isAccountRefusal(m_socket->loginErrorCode())) {
        // Trying again cannot help; anything else may pass with time.
        qCInfo(lcApp) << "relogin refused with code" << m_socket->loginErrorCode()
                      << "- no more relogins";
        m_stateBeforeDrop = StateOffline;
    }

    m_dataManager->offLineAllPerson();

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

QString VelApplication::folderNameProblem(Packet *reply) const
{
    if (!isSafeFolderName(reply->parameterAt(1)))
        return tr("The server sent an invalid site id; the login cannot go on.");
    if (!isSafeFolderName(reply->parameterAt(2)))
        return tr("The server sent an invalid account key; the login cannot go on.");
    if (!isSafeFolderName(reply->parameterAt(0)))
        return tr("The server sent an invalid user id; the login cannot go on.");
    return QString();
}

void VelApplication::refuseLogin(const QString &text)
{
    qCWarning(lcApp).noquote() << "login reply refused:" << text;
    // The same reply would come again: no relogins.
    m_reloginInProgress = false;
    m_stateBeforeDrop = StateOffline;
    stopTryRelogin();
    m_socket->abort();
    onLoginFailed(text);
}

void VelApplication::handleLoginPacket(Packet *reply, Packet *request)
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

    const int cipherType = loginProperty(reply, "msgencrypt").toInt();

    m_login.appId = QString::fromUtf8(loginProperty(reply, "appid"));
    m_login.appSecret = QString::fromUtf8(loginProperty(reply, "appsecret"));

    const QByteArray serverMap = loginProperty(reply, "servermapinfo");
    if (!serverMap.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromPercentEncoding(serverMap), &error);
        if (error.error == QJsonParseError::NoError && document.isArray()) {
            const QJsonArray servers = document.array();
            for (const QJsonValue &value : servers) {
                const QJsonObject server = value.toObject();
                if (server.value(QStringLiteral("login_server")).toString()
                    != m_settings->m_serverAddress)
                    continue;
                m_login.webServer = server.value(QStringLiteral("web_server")).toString();
                const QString fileServer = server.value(QStringLiteral("file_server")).toString();
                m_login.fileServerHost = fileServer.section(QLatin1Char(':'), 0, 0);
                m_login.fileServerPort = quint16(fileServer.section(QLatin1Char(':'), -1).toUInt());
                break;
            }
        }
    } else {
        m_login.webServer = QString::fromUtf8(loginProperty(reply, "webserver"));
        const QByteArray port = loginProperty(reply, "fileserverport");
        m_login.fileServerPort = port.isEmpty() ? 6667 : quint16(port.toUInt());
        const QByteArray host = loginProperty(reply, "fileserveraddr");
        m_login.fileServerHost = host.isEmpty() ? m_settings->m_serverAddress : QString::fromUtf8(host);
    }
    qCDebug(lcApp) << "file server" << m_login.fileServerHost;

    m_login.companyName = QString::fromUtf8(loginProperty(reply, "scname"));
    m_login.featureFlags = loginProperty(reply, "cflag").toInt();

    const QList<QNetworkConfiguration> active =
        m_networkWatcher->allConfigurations(QNetworkConfiguration::Active);
    m_networkConfigurationId = active.isEmpty() ? QString() : active.first().identifier();

    // Type and token change together: other threads make packets meanwhile.
    QByteArray token = CipherContext::token();
    const QByteArray cipheredToken = loginProperty(reply, "msgtoken");
    if (!cipheredToken.isEmpty()) {
        token = Packet::untilNul(CDataEncrypt::decrypt(QByteArray::fromBase64(cipheredToken),
                                                       m_settings->msgTokenKey().toUtf8(),
                                                       CDataEncrypt::Aes256));
    }
    CipherContext::set(cipherType, token);

    if (m_firstLogin)
        m_settings->setUserNameAndPassword(m_account, m_password, m_savePassword);

    m_login.userId = reply->parameterAt(0);
    m_login.siteId = reply->parameterAt(1);
    m_login.accountKey = reply->parameterAt(2);
    m_login.displayName = reply->parameterAt(3);
    m_socket->setUserId(m_login.userId);

    m_settings->loadDataSetting();
    m_dataManager->parseRoleaceXml(QString::fromLocal8Bit(loginProperty(reply, "roleacexml")));
    m_dataManager->getPacket(reply, request);
    m_chatManager->openDatabase();

    if (m_trayIcon)
        m_trayIcon->setToolTip(tr("Velmor Messenger - %1").arg(m_login.displayName));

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

void VelApplication::sendFirstLoginRequests()
{
    m_socket->addGetUserInfoPacket(m_login.userId);

    QStringList orgIds;
    QSqlDatabase database = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    if (database.isOpen()) {
        QSqlQuery query(database);
        if (query.exec(QStringLiteral("SELECT Org_ID FROM vel_Org"))) {
            while (query.next())
                orgIds.append(query.value(0).toString());
        }
    }
    m_socket->startSclTimer();
    m_socket->addGetAllOrgPacket(m_settings->m_orgSyncId, orgIds.join(QLatin1Char(';')));
    m_socket->addGetPluginListPacket(m_login.siteId, m_login.userId, 2);
    m_socket->addGetUserConfig(ContactConfig);
    m_socket->addGetCustomExpressionListPacket();
    m_socket->add0x032FPacket();
    initShortCut();
}

void VelApplication::sendReloginRequests()
{
    m_socket->startSclTimer();
    m_socket->addCmdChgChangeStatus(m_stateToRestore);
    m_socket->addGetPluginListPacket(m_login.siteId, m_login.userId, 2);
    m_socket->addMsgOffLineFilePacket();
    m_dataManager->reloadPersonsState();
    m_socket->add0x032FPacket();
}

void VelApplication::setLoginState(int state)
{
    m_loginState = state;
    emit login_state_changed(state);
    if (state == LoggedIn) {
        if (!m_mainDialog)
            showMainDialog();
        setStatusOfTrayIcon(StateOnline);
    } else {
        setStatusOfTrayIcon(StateOffline);
    }
}

bool VelApplication::checkPassword(const QString &text) const
{
    return text == m_password;
}

QString VelApplication::createUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

int VelApplication::cipherType() const
{
    return CipherContext::type();
}

QByteArray VelApplication::messageToken() const
{
    return CipherContext::token();
}

// --- presence and idleness -------------------------------------------------

void VelApplication::setUserState(int state)
{
    if (state == m_userState)
        return;
    m_userState = state;
    emit user_state_changed(state);
    switch (state) {
    case StateOnline:
        restartIdleTimer();
        m_mouseListener->startListen();
        break;
    case StateIdle:
        m_mouseListener->startListen();
        stopIdleTimer();
        break;
    default:
        stopIdleTimer();
        m_mouseListener->stopListen();
        break;
    }
}

void VelApplication::onUserStateChanged(int state)
{
    if (m_dataManager)
        m_dataManager->setOwnPresence(state);
    setStatusOfTrayIcon(state);
    if (m_mainDialog)
        m_mainDialog->setUserState(state);
}

void VelApplication::changeStatus(QAction *action)
{
    const int state = action->data().toInt();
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

void VelApplication::restartIdleTimer()
{
    stopIdleTimer();
    m_idleTimer = startTimer(m_timing.idleMsecs, Qt::CoarseTimer);
}

void VelApplication::stopIdleTimer()
{
    if (m_idleTimer != 0) {
        killTimer(m_idleTimer);
        m_idleTimer = 0;
    }
}

void VelApplication::idleTick()
{
    m_idleSeconds += IdleTickSecs;
    if (m_idleSeconds > m_settings->m_autoLeaveTime * 60 && m_userState == StateOnline) {
        setUserState(StateIdle);
        m_socket->addCmdChgChangeStatus(StateIdle);
    }
}

void VelApplication::updateMouseFlag()
{
    m_idleSeconds = 0;
    if (m_userState != StateIdle)
        return;
    setUserState(StateOnline);
    m_socket->addCmdChgChangeStatus(StateOnline);
}

void VelApplication::startWatchdog()
{
    stopWatchdog();
    m_lastWatchdogTick = m_clock();
    m_watchdogTimer = startTimer(m_timing.watchdogMsecs, Qt::CoarseTimer);
}

void VelApplication::stopWatchdog()
{
    if (m_watchdogTimer != 0) {
        killTimer(m_watchdogTimer);
        m_watchdogTimer = 0;
    }
}

void VelApplication::watchdogTick()
{
    const QDateTime now = m_clock();
    if (m_lastWatchdogTick.secsTo(now) > SleepLimitSecs) {
        // The computer slept; the server has long dropped this session.
        qCInfo(lcApp) << "woke up after" << m_lastWatchdogTick.secsTo(now) << "s, reconnecting";
        stopWatchdog();
        m_socket->disconnectFromHost();
        return;
    }
    m_lastWatchdogTick = now;
}

void VelApplication::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    if (id == 0)
        return;
    if (id == m_idleTimer)
        idleTick();
    else if (id == m_reloginTimer)
        reloginTick();
    else if (id == m_watchdogTimer)
        watchdogTick();
    else
        QApplication::timerEvent(event);
}

// --- packet dispatch -------------------------------------------------------

void VelApplication::onGetPacket(Packet *packet, Packet *request)
{
    auto data = [&] { m_dataManager->getPacket(packet, request); };
    auto chat = [&] { m_chatManager->getPacket(packet, request); };

    switch (Command(packet->command())) {
    case Command::Login:
        handleLoginPacket(packet, request);
        break;
    case Command::GetUserConfig:
        handleCmdGetUserConfigPacket(packet);
        break;
    case Command::SetUserConfig:
        handleCmdSetUserConfigPacket(packet);
        break;
    case Command::GetPlugins:
        handleCmdGetPlugins(packet);
        break;
    case Command::GroupList:
        handleGroupListPacket(packet);
        break;
    case Command::GroupCreate:
        data();
        chat();
        break;
    case Command::ContactList:
        data();
        m_socket->addGroupListPacket();
        break;
    case Command::FriendAnswer:
    case Command::Verification:
        chat();
        data();
        break;
    case Command::ChangeStatus:
        handleCmdChangeStatusPacket(packet);
        break;
    case Command::GroupEvent:
        if (packet->parameterAt(0) == QLatin1String("EGF")) {
            chat();
            data();
        } else {
            data();
            chat();
        }
        break;
    case Command::LoggedInElsewhere:
        handle0x32AFpacket(packet);
        break;
    case Command::SyncState:
        handle0x032FPacket(packet);
        break;
    case Command::UserList:
        handle0x0330Packet(packet);
        break;
    case Command::SharedFile:
        handle0x0332Fpacket(packet);
        chat();
        break;
    case Command::GetFaces:
    case Command::CreateFace:
    case Command::DeleteFace:
    case Command::GroupMembers:
    case Command::GroupInvite:
    case Command::GroupRemove:
    case Command::GroupSend:
    case Command::GroupFetch:
    case Command::GroupCard:
    case Command::MessageSend:
    case Command::MessageFetch:
    case Command::BulkSend:
    case Command::BulkReaders:
    case Command::FavouriteAdd:
    case Command::FavouriteList:
    case Command::FavouriteDelete:
    case Command::Withdraw:
    case Command::MessageNotice:
    case Command::ReadReceipt:
    case Command::GroupMessageNotice:
    case Command::PeerTyping:
    case Command::ReadElsewhere:
    case Command::GroupReadElsewhere:
    case Command::WithdrawalNotice:
        chat();
        break;
    case Command::GetOrganization:
    case Command::GetOrganizationUsers:
    case Command::GetUserInfo:
    case Command::SetUserInfo:
    case Command::ChangePassword:
    case Command::GetBrands:
    case Command::GroupExit:
    case Command::GroupRename:
    case Command::GroupDelete:
    case Command::GroupInfo:
    case Command::GroupSetOwner:
    case Command::GroupSetManagers:
    case Command::GroupSetNotice:
    case Command::GroupNotice:
    case Command::ContactAdd:
    case Command::ContactRemove:
    case Command::CategoryCreate:
    case Command::CategoryRename:
    case Command::CategoryDelete:
    case Command::ContactMove:
    case Command::ContactRemoveNamed:
    case Command::OfflineFiles:
    case Command::MessageMarkRead:
    case Command::MessageAcknowledge:
    case Command::PresenceChanged:
    case Command::UserModified:
    case Command::PresenceDocument:
    case Command::ServerNotice:
        data();
        break;
    default:
        break;
    }
}

void VelApplication::onRequestFailed(Packet *request)
{
    qCDebug(lcApp) << "request" << request->command() << "got no reply";
    m_chatManager->requestFailed(request);
}

void VelApplication::handle0x032FPacket(Packet *packet)
{
    if (!packet->document().isEmpty()) {
        m_dataManager->getPacket(packet, nullptr);
        // A document that was not applied is asked for again with the old id.
        if (!m_dataManager->organizationManager()->lastDocumentApplied())
            return;
    }
    if (packet->parameterAt(0) == ResendCode) {
        m_socket->addGetOrgUserInfo(m_settings->m_userSyncId);
        m_socket->addGetUserListPacket();
        return;
    }
    m_settings->setOrgSyncID(packet->parameterAt(1));
}

void VelApplication::handle0x0330Packet(Packet *packet)
{
    m_dataManager->getPacket(packet, nullptr);
    if (packet->parameterAt(0) != ResendCode)
        m_settings->setUserSyncID(packet->parameterAt(2));
}

void VelApplication::handleGroupListPacket(Packet *packet)
{
    m_dataManager->getPacket(packet, nullptr);
    if (PersonNode *own = m_dataManager->ownNode()) {
        if (PersonData *record = own->personData())
            connect(record, &PersonData::dataChanged, this, &VelApplication::currentUserDataChanged,
                    Qt::UniqueConnection);
    }
    m_socket->addGetOrgUserInfo(m_settings->m_userSyncId);
    m_socket->addMsgOffLineFilePacket();
    m_socket->addGetBrandListPacket();
}

void VelApplication::handleCmdChangeStatusPacket(Packet *packet)
{
    setUserState(packet->parameterAt(0).toInt());
    if (m_userState != StateOffline)
        return;
    // The server set us offline: stay so.
    m_stateBeforeDrop = StateOffline;
    stopTryRelogin();
    m_dataManager->offLineAllPerson();
    m_socket->disconnectFromHost();
    m_socket->close();
}

void VelApplication::handle0x32AFpacket(Packet *packet)
{
    const int reason = packet->parameterAt(0).toInt();
    if (reason < 1 || reason > 3)
        return;
    setUserState(StateOffline);
    m_stateBeforeDrop = StateOffline;
    stopTryRelogin();
    m_dataManager->offLineAllPerson();
    m_socket->disconnectFromHost();
    m_socket->close();
    QBaseMessageBox box(nullptr, QBaseMessageBox::TipBox);
    box.setTypeAndText(tr("Your account was logged in from another device."), QBaseMessageBox::warn);
    box.exec();
}

void VelApplication::handleCmdGetUserConfigPacket(Packet *packet)
{
    if (packet->parameterAt(0) != ContactConfig || packet->parameterAt(1) != m_login.userId)
        return;
    const QString text = QString::fromLocal8Bit(Packet::untilNul(packet->body())).simplified();
    const int last = text.lastIndexOf(QLatin1Char(';'));
    if (last < 0) {
        m_onlineReminderList = QStringList{text};
        m_onlineReminderFlag = text.trimmed().toInt();
        return;
    }
    m_onlineReminderList = text.left(last).split(QLatin1Char(';'));
    m_onlineReminderFlag = text.mid(last + 1).trimmed().toInt();
}

void VelApplication::handleCmdSetUserConfigPacket(Packet *packet)
{
    if (packet->parameterAt(0) == ContactConfig && packet->parameterAt(1) == m_login.userId)
        m_socket->addGetUserConfig(ContactConfig);
}

void VelApplication::handleCmdGetPlugins(Packet *packet)
{
    m_webApplications->handleCmdGetPlugins(packet);
}

void VelApplication::handle0x0332Fpacket(Packet *packet)
{
    m_webApplications->handle0x0332Fpacket(packet);
}

void VelApplication::getToken()
{
    m_webApplications->getToken();
}

void VelApplication::getUnreadCount(const QString &name)
{
    m_webApplications->getUnreadCount(name);
}

void VelApplication::praseNotice(QString xml, QDateTime time, QByteArray icon)
{
    m_webApplications->praseNotice(xml, time, icon);
}

// The web replies are answered by the web-application service, which the
// requests are connected to; these slots stay for callers that name them.
void VelApplication::onDownloadPixmap()
{
}

void VelApplication::onNoticeCountReplyFinished()
{
}

void VelApplication::onReplyFinished()
{
}

void VelApplication::addContact(const QString &userId, const QString &categoryId, QWidget *parent)
{
    if (!(m_login.featureFlags & InviteContactsFlag)) {
        m_socket->addAddUserPacket(userId, categoryId);
        return;
    }
    AddContactDialog dialog(userId, categoryId, true, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_socket->addInviteUserPacket(createUuid(), userId, dialog.userName(), dialog.getGroupId(),
                                  dialog.getText());
}

// --- seams -----------------------------------------------------------------

void VelApplication::setTiming(const Timing &timing)
{
    m_timing = timing;
}

void VelApplication::setClock(std::function<QDateTime()> clock)
{
    m_clock = clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); };
}

void VelApplication::setOnlineCheck(std::function<bool()> check)
{
    m_onlineCheck = std::move(check);
}
