/*
 * Ties a tool button's icon to a menu of presence actions, each carrying its SessionController
 * state number as data. Two paths change the icon: setStatus() maps a state given by the caller to
 * the matching action, and clicked() takes the action picked in the menu. clicked() then hands the
 * state to the socket or to the session, depending on the connection. The menu chooser is one
 * static shared by all instances, so setting it affects every button.
 */
#include "statusbutton.h"

#include "menubuttonaccessible.h"

#include "Network/commonsocket.h"
#include "Network/sessioncontroller.h"
#include "Tool/lazyiconengine.h"

#include <QAction>
#include <QCursor>
#include <QIcon>

namespace {

StatusButton::MenuChooser &menuChooser()
{
    // Created on the first call and empty until set, which makes clicked() run the real menu.
    static StatusButton::MenuChooser chooser;
    return chooser;
}

} // namespace

QAccessibleInterface *StatusButton::accessibleFactory(const QString &className, QObject *object)
{
    // The cast below relies on this name check. Null tells Qt that this factory does not handle
    // the class, so it can try others.
    if (className != QLatin1String("StatusButton"))
        return nullptr;
    auto *button = static_cast<StatusButton *>(object);
    return new MenuButtonAccessible(button, button->statusMenu());
}

StatusButton::StatusButton(CommonSocket *socket, SessionController *session, QWidget *parent)
    : QToolButton(parent)
    , m_socket(socket)
    , m_session(session)
{
    setAccessibleName(tr("My status"));
    setToolTip(tr("My status"));
    setStyleSheet(QStringLiteral("QToolButton{border:0px solid #9ACBF0;border-radius:5px;padding:0px}"
                                 "QToolButton::hover{border-color:#EFEFEF}"
                                 "QToolButton:focus{border:1px solid #00aeff}"));

    m_onlineAction = addEntry(tr("Online"), LazyIconEngine::icon(QStringLiteral(":/images/Main/state_normal.png")),
                              SessionController::StateOnline);
    m_busyAction = addEntry(tr("Busy"), LazyIconEngine::icon(QStringLiteral(":/images/Main/state_busy.png")),
                            SessionController::StateBusy);
    m_awayAction = addEntry(tr("Away"), LazyIconEngine::icon(QStringLiteral(":/images/Main/state_leave.png")),
                            SessionController::StateAway);
    m_disturbAction = addEntry(tr("Do not disturb"),
                               LazyIconEngine::icon(QStringLiteral(":/images/Main/state_quite.png")),
                               SessionController::StateDoNotDisturb);
    // The greyed look is rendered into the pixmap itself, so the entry appears disabled but can
    // still be picked.
    const QPixmap offline = QIcon(QStringLiteral(":/images/Main/state_off.png"))
                                .pixmap(QSize(30, 30), QIcon::Disabled, QIcon::Off);
    m_offlineAction = addEntry(tr("Offline"), QIcon(offline), SessionController::StateOffline);

    m_statusMenu.setTitle(tr("My status"));
    m_statusMenu.setStyleSheet(QStringLiteral("QMenu{background-color:rgb(255,255,255);}"
                                              "QMenu::item{width: 60px;height: 21px;}"
                                              "QMenu::item:selected{background-color:#00aeff;}"));
    setIcon(m_onlineAction->icon());
    connect(this, &QToolButton::clicked, this, &StatusButton::clicked);
}

StatusButton::~StatusButton() = default;

void StatusButton::setMenuChooser(MenuChooser chooser)
{
    menuChooser() = std::move(chooser);
}

QAction *StatusButton::addEntry(const QString &text, const QIcon &icon, int state)
{
    QAction *action = m_statusMenu.addAction(icon, text);
    // clicked() reads this number back to learn which presence was picked.
    action->setData(state);
    return action;
}

void StatusButton::setStatus(int state)
{
    QAction *entry = nullptr;
    switch (state) {
    case SessionController::StateOffline:
        entry = m_offlineAction;
        break;
    case SessionController::StateOnline:
        entry = m_onlineAction;
        break;
    case SessionController::StateAway:
    // Idle has no entry of its own and borrows the Away icon.
    case SessionController::StateIdle:
        entry = m_awayAction;
        break;
    case SessionController::StateBusy:
        entry = m_busyAction;
        break;
    case SessionController::StateDoNotDisturb:
        entry = m_disturbAction;
        break;
    default:
        // entry is still null here, so leaving now also keeps setIcon() below from dereferencing
        // it.
        return;
    }
    setIcon(entry->icon());
}

QPoint StatusButton::menuPosition() const
{
    // Clicked, the menu opens at the pointer; by Space, where the pointer
    // is has nothing to do with the button.
    return underMouse() ? QCursor::pos() : mapToGlobal(rect().bottomLeft());
}

void StatusButton::clicked()
{
    // exec() blocks until the menu closes and gives null when it is dismissed; then neither the
    // icon nor the presence changes.
    QAction *chosen = menuChooser() ? menuChooser()(&m_statusMenu) : m_statusMenu.exec(menuPosition());
    if (!chosen)
        return;
    const int state = chosen->data().toInt();
    // While connected, the icon changes at once, without waiting for an answer to the request.
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        setIcon(chosen->icon());
        m_socket->addCmdChgChangeStatus(state);
    } else {
        // The icon follows the presence the relogin restores.
        m_session->reLogin(state);
    }
}
