/*
 * Builds the tray icon and its menu once, in the constructor, and turns menu choices into signals;
 * it changes no presence itself. A chosen presence goes out as the action's data, and the icon
 * changes only when the owner calls setUserState.
 */
#include "traycontroller.h"

#include "Data/persondata.h"
#include "Network/sessioncontroller.h"
#include "Data/avatarpainter.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

TrayController::TrayController(AvatarPainter &icons, QObject *parent)
    : QObject(parent)
    , m_icons(icons)
{
    m_logo.load(QStringLiteral(":/images/Main/vel.png"));
    m_icon = new QSystemTrayIcon(this);
    m_statusGroup = new QActionGroup(m_icon);
    // Draws on m_icon and m_logo, so both have to be set before this call.
    setUserState(SessionController::StateOffline);

    m_menu = std::make_unique<QMenu>();
    const struct
    {
        const char *text;
        const char *icon;
        int state;
    } states[] = {
        {QT_TR_NOOP("Online"), ":/images/Main/state_normal.png", SessionController::StateOnline},
        {QT_TR_NOOP("Busy"), ":/images/Main/state_busy.png", SessionController::StateBusy},
        {QT_TR_NOOP("Away"), ":/images/Main/state_leave.png", SessionController::StateAway},
        {QT_TR_NOOP("Do not disturb"), ":/images/Main/state_quite.png", SessionController::StateDoNotDisturb},
        {QT_TR_NOOP("Offline"), ":/images/Main/state_off.png", SessionController::StateOffline},
    };
    // The texts are only marked for translation in the table and are translated here, once, so the
    // translators must be installed before this object is made.
    for (const auto &entry : states) {
        QAction *action = m_menu->addAction(QIcon(QLatin1String(entry.icon)), tr(entry.text));
        action->setData(entry.state);
        m_statusGroup->addAction(action);
    }
    connect(m_statusGroup, &QActionGroup::triggered, this, &TrayController::presenceChosen);

    m_menu->addAction(tr("Switch user"), this, &TrayController::switchUserChosen);
    m_menu->addAction(tr("Open main panel"), this, &TrayController::mainPanelChosen);
    m_menu->addAction(tr("About"), this, &TrayController::aboutChosen);
    m_menu->addAction(tr("Exit"), this, &TrayController::exitChosen);

    // The tray icon does not take ownership of its menu, which is why m_menu holds it.
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this, &TrayController::activated);
}

TrayController::~TrayController() = default;

void TrayController::show()
{
    // Without a tray (a bare X server, offscreen) the client runs on its windows.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_icon->show();
}

void TrayController::setUserState(int state)
{
    static const PersonData::PersonState shown[] = {
        PersonData::Offline,      // offline
        PersonData::Online,       // online
        PersonData::Away,         // away
        PersonData::Busy,         // busy
        PersonData::Away,         // away by idleness
        PersonData::DoNotDisturb, // do not disturb
    };
    // The state is the index into the six entries above, so a new state needs an entry and a wider
    // bound. State 4 shows the same Away as state 2; a state outside 0 to 5 leaves the icon as it
    // is.
    if (state < 0 || state > 5)
        return;
    m_icon->setIcon(m_icons.icon(m_logo, shown[state], AvatarPainter::Small));
}
