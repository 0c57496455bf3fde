/*
 * Builds the client's parts in the order they need each other, wires their signals and takes them
 * down in a fixed order. Packets come from the socket to onGetPacket and go on to the dispatcher,
 * unless holdPackets has them kept as copies for later. The session reports login and presence
 * through signals, which are used here to make the main window, set the tray icon and tell the
 * directory. Many other methods only pass a call to the part that does the work. Several parts
 * share m_login, and the main window stays null until it is first shown.
 */
#include "velapplication.h"

#include "accessibility.h"

#include "Tool/tooltipnames.h"

#include "Chat/Bulk/partialdownloads.h"
#include "Chat/Engine/chatmanager.h"
#include "chatnavigator.h"
#include "chinesecatalogues.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/Store/organizationstore.h"
#include "Network/privatefiles.h"
#include "Platform/mediamodule.h"
#include "Platform/platformlog.h"
#include "Data/webapplicationservice.h"
#include "Group/Engine/groupmanager.h"
#include "Network/ciphercontext.h"
#include "Network/commonsocket.h"
#include "Network/newuuid.h"
#include "Network/packet.h"
#include "Network/webgate.h"
#include "Tool/Grab/snipmanager.h"
#include "Tool/aboutdialog.h"
#include "Tool/addcontactdialog.h"
#include "Tool/mouseeventlistener.h"
#include "Tool/qbasemessagebox.h"
#include "Tool/usericonprovider.h"
#include "Workstation/datalistener.h"
#include "Workstation/maindialog.h"
#include "packetdispatcher.h"
#include "shortcutcontroller.h"
#include "traycontroller.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QNetworkConfigurationManager>
#include <QStandardPaths>
#include <QTimer>

// The bearer classes are deprecated in Qt 5.15 but still the only portable
// source of online/offline changes.
QT_WARNING_DISABLE_DEPRECATED

namespace {

// Every local-time conversion makes the C library look at the zone file
// again unless TZ names it; messages stamp several times each, so the
// system zone is named once, before any other thread exists. A zone
// the user set keeps its own value.
int &pinTimeZone(int &argc)
{
    // A TZ that is set but empty counts as set and is kept as well. Without /etc/localtime nothing
    // is written and the C library goes by its own default.
    if (!qEnvironmentVariableIsSet("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", ":/etc/localtime");
    // Handing the same reference back lets the call stand in the argument list of the QApplication
    // constructor, so it runs before Qt starts. QApplication keeps the reference, so a copy would
    // not do.
    return argc;
}

} // namespace

VelApplication::VelApplication(int &argc, char **argv)
    : QApplication(pinTimeZone(argc), argv)
{
    AppSettings::setDefaultFontSize(font().pointSize());
    // A filter on the application object sees the events of all objects in the main thread, so
    // single widgets need no filter of their own.
    installEventFilter(new ToolTipNames(this));
    m_networkWatcher = new QNetworkConfigurationManager(this);
    m_networkAccessManager = std::make_unique<WebGate>();

    // Installed here, once, because the tray menu built below needs them already.
    installTranslations();
    // Before any widget: the tray menu below is the first a reader can ask for.
    installAccessibility();

    // Must exist before buildTray, which hands it to the tray controller by reference.
    m_icons = std::make_unique<UserIconProvider>();

    buildTray();

    m_socket = std::make_unique<CommonSocket>();
    m_settings = std::make_unique<AppSettings>(m_login);
    // The icons are kept in the directory's site folder, known once it is open.
    m_webApplications = std::make_unique<WebApplicationService>(
        m_login, *m_networkAccessManager, [this] { return m_dataManager->appImagePath(); });
    // The reminder list and its switch come with the user's configuration.
    auto onlineReminder = [this](const QString &userId) { return m_dispatcher && m_dispatcher->remindsOf(userId); };
    // The directory and the web applications need each other. The service got a function that
    // reads m_dataManager only when called, so it must not be called before this line has run. The
    // reminder function likewise tests m_dispatcher, which is made further down, and answers no
    // until then.
    m_dataManager = std::make_unique<DataManager>(*m_icons, *m_settings, m_login, *m_socket, *m_networkAccessManager,
                                                  *m_webApplications, onlineReminder, makeGroupSide);
    m_chatManager = std::make_unique<ChatManager>(m_login, m_socket.get(), *m_dataManager);
    // The chat engine's widget side.
    m_navigator = std::make_unique<ChatNavigator>(*this, *m_chatManager, *m_icons);
    connect(this, &VelApplication::sgnGrabFinished, m_navigator.get(), &ChatNavigator::grabFinished);
    new DataListener(*m_dataManager, MediaModule::alertSound());
    connectWebApplications();

    buildSession();

    // Comes after the parts it refers to, since it keeps references to them and connects to the
    // directory and the session at once.
    m_dispatcher = std::make_unique<PacketDispatcher>(PacketDispatcher::Parts{
        *m_session, *m_dataManager, *m_chatManager, *m_webApplications, *m_socket, *m_settings, m_login});
    connect(m_dispatcher.get(), &PacketDispatcher::currentUserDataChanged, this,
            &VelApplication::currentUserDataChanged);

    CipherContext::set(0, QByteArray());
    // The socket's handlers use the session and the dispatcher without testing them for null, so
    // the socket is connected only when both exist.
    connectSocket();

    connect(this, &VelApplication::user_state_changed, this, &VelApplication::onUserStateChanged);
    connect(this, &QGuiApplication::applicationStateChanged, this,
            &VelApplication::onApplicationStateChanged);
    connect(m_settings.get(), &AppSettings::HotKeyChanged, this, &VelApplication::onHotkeyChanged);
    connect(m_settings.get(), &AppSettings::storageProblem, this, &VelApplication::onStorageProblem);
    connect(m_dataManager.get(), &DataManager::storageProblem, this, &VelApplication::onStorageProblem);

    // Only made here. It starts to listen when the session asks for it through
    // onActivityWatchNeeded, and each call then reaches the session as user activity.
    m_mouseListener = std::make_unique<MouseEventListener>([this] { updateMouseFlag(); });

    // No key is taken yet: that waits for the first login, when initShortCut runs. The refusal
    // signal is connected by then, so a key refused at that moment is reported.
    m_shortcuts = new ShortcutController(this);
    connect(m_shortcuts, &ShortcutController::showMainRequested, this, &VelApplication::showMainDialog);
    connect(m_shortcuts, &ShortcutController::grabRequested, this, &VelApplication::onGrabScreen);
    connect(m_shortcuts, &ShortcutController::registerFailed, this, &VelApplication::onRegisterFail);
}

void VelApplication::buildTray()
{
    m_tray = new TrayController(*m_icons, this);
    connect(m_tray, &TrayController::presenceChosen, this, &VelApplication::changeStatus);
    connect(m_tray, &TrayController::switchUserChosen, this, &VelApplication::onChangeUser);
    connect(m_tray, &TrayController::mainPanelChosen, this, &VelApplication::showMainDialog);
    connect(m_tray, &TrayController::aboutChosen, this, &VelApplication::onAbout);
    connect(m_tray, &TrayController::exitChosen, this, &QCoreApplication::quit);
    connect(m_tray, &TrayController::activated, this, &VelApplication::onTrayIconActivated);
}

void VelApplication::connectWebApplications()
{
    connect(m_webApplications.get(), &WebApplicationService::getTokenFinished, this, &VelApplication::getTokenFinished);
    connect(m_webApplications.get(), &WebApplicationService::pluginListChanged, this,
            &VelApplication::pluginListChanged);
    connect(m_webApplications.get(), &WebApplicationService::pluginImageChanged, this,
            &VelApplication::pluginImageChanged);
    connect(m_webApplications.get(), &WebApplicationService::pluginNumChanged, this, &VelApplication::pluginNumChanged);
}

void VelApplication::buildSession()
{
    m_session = std::make_unique<SessionController>(m_socket.get(), m_settings.get(), &m_login, m_networkWatcher);
    // A new store is made on each call, so it reads the database that is open at that time; the
    // user's database has to be open by then. The captured pointer stays good because the
    // directory is destroyed after the session.
    m_session->setStoredDepartments(
        [data = m_dataManager.get()] { return OrganizationStore(*data->userDatabase()).departmentIds(); });
    connect(m_networkWatcher, &QNetworkConfigurationManager::onlineStateChanged, this,
            &VelApplication::onNetWorkStateChange);
    connect(m_networkWatcher, &QNetworkConfigurationManager::configurationChanged, this,
            &VelApplication::onConfigurationChanged);
    connect(m_session.get(), &SessionController::userStateChanged, this, &VelApplication::user_state_changed);
    connect(m_session.get(), &SessionController::activityWatchNeeded, this,
            &VelApplication::onActivityWatchNeeded);
    connect(m_session.get(), &SessionController::loginStateChanged, this,
            &VelApplication::onSessionLoginStateChanged);
    connect(m_session.get(), &SessionController::loginAccepted, this, &VelApplication::onLoginAccepted);
    connect(m_session.get(), &SessionController::firstLoginDone, this, &VelApplication::initShortCut);
    connect(m_session.get(), &SessionController::reloggedIn, m_dataManager.get(), &DataManager::reloadPersonsState);
    // Connected before the dispatcher exists, and slots run in the order of connection, so the
    // directory hears of a lost session before the dispatcher drops its pending asks.
    connect(m_session.get(), &SessionController::sessionLost, m_dataManager.get(), &DataManager::offLineAllPerson);
    connect(m_session.get(), &SessionController::loggedInElsewhere, this, &VelApplication::onLoggedInElsewhere);
}

void VelApplication::connectSocket()
{
    connect(m_socket.get(), &QAbstractSocket::errorOccurred, this, &VelApplication::onError);
    connect(m_socket.get(), &QAbstractSocket::disconnected, this, &VelApplication::onDisconnected);
    // Direct, so the handler runs inside the emit and the packet pointers need to be good only
    // that long. Whoever wants to keep a packet has to copy it, as onGetPacket does while packets
    // are held.
    connect(m_socket.get(), &CommonSocket::getPacket, this, &VelApplication::onGetPacket,
            Qt::DirectConnection);
    connect(m_socket.get(), &CommonSocket::loginFailed, this, &VelApplication::onLoginFailed);
    connect(m_socket.get(), &CommonSocket::requestFailed, this, &VelApplication::onRequestFailed,
            Qt::DirectConnection);
}

void VelApplication::installTranslations()
{
    // For other system languages no catalogue is installed and the texts stay as they are in the
    // source.
    if (QLocale::system().language() != QLocale::Chinese)
        return;
    const QStringList failed = installChineseCatalogues(this);
    if (!failed.isEmpty())
        qCWarning(lcPlatform) << "the system language is Chinese, but these catalogues did not load:" << failed;
}

VelApplication::~VelApplication()
{
    // Stopped first, because its callback reaches into the session, which is taken down further
    // on.
    m_mouseListener->stopListen();
    // Has to come before the connection is aborted, while the login state still tells whether a
    // user's settings are loaded.
    if (loginState() == LoggedIn)
        m_settings->saveDataSetting();
    // The main window and its dialogs go before the connection closes under
    // them (closing fails the requests they wait for).
    m_mainDialog.reset();
    // Nothing may reach the directory or the dispatcher while they go.
    m_socket->disconnect(this);
    // The abort below makes a connected socket emit disconnected. Cut off here, the session does
    // not take the program's end for a lost line.
    m_socket->disconnect(m_session.get());
    m_session->disconnect(this);
    m_socket->abort();
    // onAbout makes this box without a parent, so it is ended here explicitly.
    AboutDialog::destoryInstance();
    // The display closes with the application object, before its children go.
    m_shortcuts->releaseKeys();
    // The dispatcher, the session, the chat engine, the directory, the web
    // applications, the access manager, the connection and the settings
    // follow as members, in that order.
}

QSystemTrayIcon *VelApplication::trayIcon() const
{
    return m_tray ? m_tray->icon() : nullptr;
}

QMenu *VelApplication::trayMenu() const
{
    return m_tray ? m_tray->menu() : nullptr;
}

// --- start-up and tray ---------------------------------------------------

void VelApplication::loadData(int)
{
    // Done here and not in the constructor, so the icon appears only when main has claimed the
    // single instance and connected the stop signals.
    m_tray->show();
    m_settings->loadUserSetting();
    // Files made before they were kept private become the user's alone.
    PrivateFiles::tighten(m_settings->dataPath(), false);
    // SQLite keeps rows outside the main file too, in the write-ahead log or the rollback journal
    // beside it, so these files need the same protection as data.db.
    for (const QString &file : {QStringLiteral("data.db"), QStringLiteral("data.db-wal"),
                                QStringLiteral("data.db-shm"), QStringLiteral("data.db-journal")})
        PrivateFiles::tighten(m_settings->dataPath() + QLatin1Char('/') + file);
    PrivateFiles::tighten(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                          + QStringLiteral("/Sorkel"));
    PrivateFiles::tighten(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    // Bulk downloads cut short by an earlier run's end leave partial files.
    PartialDownloads::sweep();
}

void VelApplication::onStorageProblem(const QString &message)
{
    // A turn later: a problem found while the login reply opens the user's
    // file comes before the main window the box is to sit over is made.
    QTimer::singleShot(0, this, [this, message] {
        // The window is read when the timer fires and not captured before, so one made in the
        // meantime is used. It is still null if no main window has been made.
        QBaseMessageBox::tell(m_mainDialog.get(), message, QBaseMessageBox::warn);
    });
}

void VelApplication::setStatusOfTrayIcon(int user_state)
{
    if (m_tray)
        m_tray->setUserState(user_state);
}

void VelApplication::onTrayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Checked here because showMainDialog does not look at the login state and would make the main
    // window if there is none.
    if (reason == QSystemTrayIcon::DoubleClick && loginState() == LoggedIn)
        showMainDialog();
}

void VelApplication::showMainDialog()
{
    // Made on first use and then kept until the application ends; closing or hiding it does not
    // bring a new one. The title is set only here, so the login values must be filled in by then.
    // A company "Firm" and a user "Li" give "Firm(Li)".
    if (!m_mainDialog) {
        m_mainDialog = std::make_unique<MainDialog>(*this, nullptr);
        m_mainDialog->resize(750, 500);
        m_mainDialog->setWindowTitle(m_login.companyName + QLatin1Char('(') + m_login.displayName
                                     + QLatin1Char(')'));
        // Presence changes from before the window existed did not reach it, so it takes the
        // current one now. Later ones come through onUserStateChanged.
        m_mainDialog->setUserState(userState());
    }
    if (m_mainDialog->isHidden())
        m_mainDialog->show();
    // Tested apart from the hidden state, since a window that was minimized when it was hidden is
    // still minimized after show.
    if (m_mainDialog->isMinimized())
        m_mainDialog->showNormal();
    m_mainDialog->activateWindow();
}

void VelApplication::bringToFront(QWidget *loginWindow)
{
    // The main window goes before the login window, whose pointer may be null and is used only
    // while there is no main window.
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
    // Unlike showMainDialog this never makes the window; it only brings back one that is hidden or
    // minimized when the application becomes active.
    if (state != Qt::ApplicationActive || !m_mainDialog)
        return;
    if (m_mainDialog->isHidden())
        m_mainDialog->show();
    else if (m_mainDialog->isMinimized())
        m_mainDialog->showNormal();
}

void VelApplication::onChangeUser()
{
    // The code becomes the result of exec in main, which then gives up the single instance and
    // starts a new copy with the argument "1". Exit in the tray menu calls quit, which gives 0,
    // and no copy is started.
    exit(1);
}

void VelApplication::onAbout()
{
    // The new object is not kept here. The next line reads the static pointer, so the constructor
    // has to set it.
    if (!AboutDialog::m_dialog)
        new AboutDialog(nullptr);
    AboutDialog::m_dialog->show();
}

void VelApplication::onGrabScreen()
{
    const bool hideMain = m_settings->grabWithoutWindow() && m_mainDialog;
    // Kept because a window manager may place a window anew when it is shown after being hidden.
    const QRect geometry = hideMain ? m_mainDialog->geometry() : QRect();
    if (hideMain)
        m_mainDialog->hide();
    SnipManager::capture(this, [this, hideMain, geometry](const QImage &image) {
        // Comes before the image is looked at, so a grab without a picture brings the window back
        // too. The window is tested again because it may be gone by the time the grab ends.
        if (hideMain && m_mainDialog) {
            m_mainDialog->show();
            m_mainDialog->setGeometry(geometry);
        }
        if (image.isNull())
            return;
        // The signal below carries no image, so the picture has to be on the clipboard before it
        // goes out.
        clipboard()->setImage(image, QClipboard::Clipboard);
        emit sgnGrabFinished();
    });
}

void VelApplication::initShortCut()
{
    m_shortcuts->registerKeys(m_settings->hotKeyShowMainWnd(), m_settings->hotKeyScreenShot());
}

void VelApplication::onRegisterFail(QString text)
{
    // A turn later: the first login's refusal comes in the middle of the
    // login reply, before the main window the box is to sit over is made.
    QTimer::singleShot(0, this, [this, text] {
        QBaseMessageBox::tell(m_mainDialog.get(), tr("failed to register %1 !").arg(text), QBaseMessageBox::error);
    });
}

void VelApplication::onHotkeyChanged(QString viewMsg, QString showMainWnd, QString screenShot)
{
    // The view-message key has no global shortcut.
    Q_UNUSED(viewMsg)
    m_shortcuts->changeKeys(showMainWnd, screenShot);
}

// --- the session -------------------------------------------------------------

void VelApplication::onLoginAccepted(Packet *reply, Packet *request)
{
    // The role document is part of the login reply and is parsed before the directory takes the
    // reply itself. The chat database is opened last.
    m_dataManager->parseRoleaceXml(SessionController::roleDocument(*reply));
    m_dataManager->getPacket(reply, request);
    m_chatManager->openDatabase();

    if (QSystemTrayIcon *tray = trayIcon())
        tray->setToolTip(tr("Velmor Messenger - %1").arg(m_login.displayName));
}

void VelApplication::onSessionLoginStateChanged(int state)
{
    // Goes out before the main window is made, so at the first login a directly connected listener
    // that asks for panelWindow still gets null.
    emit login_state_changed(state);
    if (state == LoggedIn) {
        // A relogin finds the window there and leaves it as it is, so it does not jump to the
        // front when the line comes back.
        if (!m_mainDialog)
            showMainDialog();
        setStatusOfTrayIcon(StateOnline);
    } else {
        setStatusOfTrayIcon(StateOffline);
    }
}

void VelApplication::onActivityWatchNeeded(bool on)
{
    if (on)
        m_mouseListener->startListen();
    else
        m_mouseListener->stopListen();
}

void VelApplication::onLoggedInElsewhere()
{
    QBaseMessageBox::tell(nullptr, tr("Your account was logged in from another device."), QBaseMessageBox::warn);
}

void VelApplication::onUserStateChanged(int state)
{
    // The directory, the tray and the window each keep their own display of the presence, so a
    // change has to reach all three. Before the first login there is no window yet.
    m_dataManager->setOwnPresence(state);
    setStatusOfTrayIcon(state);
    if (m_mainDialog)
        m_mainDialog->setUserState(state);
}

void VelApplication::changeStatus(QAction *action)
{
    // The data is the state number TrayController stored in the menu entry, so choosing "Busy"
    // passes StateBusy.
    m_session->changeStatus(action->data().toInt());
}

void VelApplication::onConfigurationChanged(const QNetworkConfiguration &config)
{
    m_session->onConfigurationChanged(config);
}

void VelApplication::onNetWorkStateChange(bool online)
{
    m_session->onNetworkStateChange(online);
}

void VelApplication::onError(QAbstractSocket::SocketError error)
{
    m_session->onError(error);
}

bool VelApplication::isSystemOnline() const
{
    return m_session->isSystemOnline();
}

void VelApplication::login(const QString &account, const QString &password, bool savePassword)
{
    m_session->login(account, password, savePassword);
}

void VelApplication::reLogin(int state)
{
    m_session->reLogin(state);
}

void VelApplication::onLoginFailed(const QString &text)
{
    m_session->onLoginFailed(text);
}

void VelApplication::onDisconnected()
{
    m_session->onDisconnected();
}

void VelApplication::setUserState(int state)
{
    m_session->setUserState(state);
}

bool VelApplication::checkPassword(const QString &text) const
{
    return m_session->checkPassword(text);
}

QString VelApplication::createUuid()
{
    return newUuid();
}

int VelApplication::cipherType() const
{
    // The type and the token live in CipherContext and not in this object, so a change made there
    // shows at the next call.
    return CipherContext::type();
}

QByteArray VelApplication::messageToken() const
{
    return CipherContext::token();
}

void VelApplication::updateMouseFlag()
{
    m_session->userActivity();
}

void VelApplication::idleTick()
{
    m_session->idleTick();
}

void VelApplication::reloginTick()
{
    m_session->reloginTick();
}

void VelApplication::watchdogTick()
{
    m_session->watchdogTick();
}

// --- packet dispatch -------------------------------------------------------

void VelApplication::onGetPacket(Packet *packet, Packet *request)
{
    if (m_packetsHeld) {
        // Copies are kept because the pointers belong to the sender and need not outlive the
        // signal. A packet that answers no request keeps a null request, so the handlers later see
        // what they would have seen at once.
        m_heldPackets.emplace_back(std::make_unique<Packet>(*packet),
                                   request ? std::make_unique<Packet>(*request) : nullptr);
        return;
    }
    m_dispatcher->dispatch(packet, request);
}

void VelApplication::holdPackets(bool hold)
{
    // Lowered before the replay, so packets are no longer held from here on. Calling with true
    // twice does no harm: what was collected so far stays.
    m_packetsHeld = hold;
    if (hold)
        return;
    // Moved out first, so a handler that holds packets again during the replay fills the emptied
    // member and not the list being walked. With A and B held in that order, A is dispatched
    // before B.
    auto held = std::move(m_heldPackets);
    m_heldPackets.clear();
    for (auto &entry : held)
        m_dispatcher->dispatch(entry.first.get(), entry.second.get());
}

void VelApplication::onRequestFailed(Packet *request)
{
    // Failures are not held: they go to the dispatcher even while holdPackets keeps the packets
    // back.
    m_dispatcher->requestFailed(request);
}

QStringList VelApplication::onlineReminderList() const
{
    return m_dispatcher->onlineReminderList();
}

int VelApplication::onlineReminderFlag() const
{
    return m_dispatcher->onlineReminderFlag();
}

void VelApplication::noteOnlineReminderList(const QStringList &list)
{
    m_dispatcher->setOnlineReminderList(list);
}

void VelApplication::notePasswordChanged(const QString &password)
{
    m_session->setPassword(password);
}

void VelApplication::handleCmdGetUserConfigPacket(Packet *packet)
{
    m_dispatcher->handleGetUserConfigPacket(packet);
}

void VelApplication::getToken()
{
    m_webApplications->getToken();
}

void VelApplication::requestWebToken(QObject *receiver, std::function<void()> ready)
{
    // Shared, because the function has to know its own connection in order to cut it, and that is
    // known only after connect returns.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &VelApplication::getTokenFinished, receiver, [connection, ready] {
        // Cut before ready runs, so a ready that asks for another token is not called a second
        // time by the old connection. If the receiver is deleted first, the connection goes with
        // it and ready is never called.
        QObject::disconnect(*connection);
        ready();
    });
    // Asked for after connecting, so an answer that comes at once is not missed. One answer serves
    // all receivers waiting at that time.
    getToken();
}

QWidget *VelApplication::panelWindow() const
{
    return m_mainDialog.get();
}

DataManager *VelApplication::dataManager() const
{
    return m_dataManager.get();
}

void VelApplication::addContact(const QString &userId, const QString &categoryId, QWidget *parent)
{
    // Without this feature the contact is added with no further question. With it, an invitation
    // with a name, a group and a text is needed, which the dialog below collects.
    if (!m_login.hasFeature(LoginValues::InviteContacts)) {
        m_socket->addAddUserPacket(userId, categoryId);
        return;
    }
    auto *dialog = new AddContactDialog(userId, categoryId, true, *m_dataManager, *m_dataManager->contactsManager(),
                                        *m_socket, m_login, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open returns at once, so the invitation is sent from here when the dialog is accepted; a
    // dismissed dialog sends nothing. The deletion on close is deferred, so the dialog can still
    // be read. Each invitation gets a new id.
    connect(dialog, &QDialog::accepted, this, [this, dialog, userId] {
        m_socket->addInviteUserPacket(createUuid(), userId, dialog->userName(), dialog->getGroupId(),
                                      dialog->getText());
    });
    dialog->open();
}

// --- seams -----------------------------------------------------------------

void VelApplication::setTiming(const Timing &timing)
{
    m_session->setTiming(timing);
}

void VelApplication::setClock(std::function<QDateTime()> clock)
{
    // Taken by value and moved on, so the session gets the function without a further copy; the
    // online check below is handled alike.
    m_session->setClock(std::move(clock));
}

void VelApplication::setOnlineCheck(std::function<bool()> check)
{
    m_session->setOnlineCheck(std::move(check));
}
