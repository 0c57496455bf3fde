/*
 * Builds the main window: a fixed column of buttons at the left and, beside it, a stack showing
 * either the splitter or the application page. The constructor's order matters: the buttons must
 * exist before the unread count is written to one of them, and the stacks before the conversation
 * button is clicked. The panel keeps a reference to the host and takes its services from there, so
 * the host must outlive it. A close request quits, hides or minimizes, depending on a stored
 * setting and the tray icon.
 */
#include "maindialog.h"

#include "Chat/Engine/chatmanager.h"
#include "Data/datamanager.h"
#include "Data/recentmanager.h"
#include "Data/searchmodel.h"
#include "Network/commonsocket.h"
#include "Network/sessioncontroller.h"
#include "Platform/traybadge.h"
#include "Tool/basetoolbutton.h"
#include "Tool/lazyiconengine.h"
#include "Tool/PersonInfoWidget/personalinfowidget.h"
#include "Tool/searchlineedit.h"
#include "Tool/SystemSetting/syssettingsdialog.h"
#include "Tool/userpixmapbutton.h"
#include "View/pagetabaccessible.h"
#include "View/orgtreeview.h"
#include "Workstation/panelhost.h"
#include "Workstation/shownewmessagetipwidget.h"
#include "Workstation/statusbutton.h"
#include "Workstation/tabwidget_app_popup.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QFrame>
#include <QSettings>
#include <QSplitter>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QToolButton>

namespace {

int titleBarHeight(const QWidget *widget)
{
    return widget->style()->pixelMetric(QStyle::PM_TitleBarHeight);
}

} // namespace

MainDialog::MainDialog(PanelHost &host, QWidget *parent)
    : QBaseDialog(parent)
    , m_host(host)
{
    setContentsMargins(0, 0, 0, 0);
    // Clicks on the panel take the focus from the search box; Tab does not
    // stop on the panel itself, where it would show nothing.
    setFocusPolicy(Qt::ClickFocus);
    // Replaces the dialog's flags, so the panel gets an ordinary window's title bar.
    setWindowFlags(Qt::Window);
    // Closing the panel may end the program: never by a stray Escape.
    setClosesOnEscape(false);

    m_searchModel = new searchModel(*m_host.dataManager(), this);
    m_searchModel->setItemHeight(32);

    buildColumn();
    followUnreadCount();
    connectTabButtons();
    showOwnPicture();
    layOutColumn();

    // Has no parent yet; addLayout() below hands it to the panel's layout, which then owns it.
    m_topStack = new QStackedLayout;
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_topStack->addWidget(m_splitter);
    QWidget *left = buildSearchPane();
    buildSplitter(left);

    m_appPage = new tabwidget_app_popup(m_host, this);
    m_topStack->addWidget(m_appPage);
    nameLists(m_appPage, AppTab);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_column);
    layout->addLayout(m_topStack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // A click rather than setChecked(), so that slots connected to the button's clicks run as they
    // do for the user. It comes last, when the pages are in place.
    m_recentBtn->click();
    // A widget's minimum size leaves out the window frame, so the title bar is taken off: with one
    // 30 high, the content can shrink to 800 by 520.
    setMinimumSize(800, 550 - titleBarHeight(this));
}

void MainDialog::buildColumn()
{
    m_column = new QFrame(this);
    m_column->setFixedWidth(48);
    m_column->setStyleSheet(QStringLiteral("QFrame{background:#ffffff;border-right:1px solid #e5e5e5;}"));

    m_userPixmapBtn = new UserPixmapButton(m_column);
    m_userPixmapBtn->setIconSize(QSize(36, 36));
    m_userPixmapBtn->setFixedSize(38, 38);
    m_userPixmapBtn->setToolTip(tr("My profile"));
    m_userPixmapBtn->setAutoFillBackground(true);
    connect(m_userPixmapBtn, &QToolButton::pressed, this, &MainDialog::onUserpixmapBtnPressed);

    m_statusBtn = new StatusButton(m_host.socket(), m_host.session(), m_column);
    m_statusBtn->setFixedSize(10, 10);
    m_statusBtn->setIconSize(QSize(10, 10));

    // Each button's pictures: plain, hovered, checked.
    struct Images
    {
        const char *plain;
        const char *hovered;
        const char *checked;
    };
    // Lets each call below give its three pictures in braces, in the order plain, hovered,
    // checked.
    auto button = [this](const QString &toolTip, const Images &images, bool checkable) {
        return makeButton(toolTip, QLatin1String(images.plain), QLatin1String(images.hovered),
                          QLatin1String(images.checked), checkable);
    };
    m_recentBtn = button(tr("Conversation"),
                         {":/images/Work/xiaoxi_01.png", ":/images/Work/xiaoxi_02.png", ":/images/Work/xiaoxi_03.png"},
                         true);
    m_orgBtn = button(tr("Organization"),
                      {":/images/Work/zuzhi_01.png", ":/images/Work/zuzhi_02.png", ":/images/Work/zuzhi_03.png"}, true);
    m_contactBtn = button(tr("Contacts"),
                          {":/images/Work/lianxiren_01.png", ":/images/Work/lianxiren_02.png",
                           ":/images/Work/lianxiren_03.png"},
                          true);
    m_groupBtn = button(tr("Groups"),
                        {":/images/Work/qunzu_01.png", ":/images/Work/qunzu_02.png", ":/images/Work/qunzu_03.png"},
                        true);
    m_appBtn = button(tr("Application"),
                      {":/images/Work/yingyong_01.png", ":/images/Work/yingyong_02.png",
                       ":/images/Work/yingyong_03.png"},
                      true);
    m_cfgBtn = button(tr("Settings"),
                      {":/images/Work/shezhi_01.png", ":/images/Work/shezhi_02.png", ":/images/Work/shezhi_03.png"},
                      true);
    m_createGroupBtn = button(tr("Create group"),
                              {":/images/Work/createGroup_normal.png", ":/images/Work/createGroup_hover.png",
                               ":/images/Work/createGroup_pressed.png"},
                              false);

    // They switch the panel's pages: a screen reader says "page tab", not "check box".
    for (QAbstractButton *tab : {static_cast<QAbstractButton *>(m_recentBtn), static_cast<QAbstractButton *>(m_orgBtn),
                                 static_cast<QAbstractButton *>(m_contactBtn),
                                 static_cast<QAbstractButton *>(m_groupBtn), static_cast<QAbstractButton *>(m_appBtn)})
        PageTabAccessible::mark(tab);
    // Settings opens a window and is unchecked again at once: a button.
    PageTabAccessible::markAsButton(m_cfgBtn);

    // The search box must not have the focus at start.
    m_recentBtn->setFocus(Qt::OtherFocusReason);
}

void MainDialog::followUnreadCount()
{
    // Made first, because onSetNum() below already writes to it.
    m_trayBadge = new TrayBadge(m_host.trayIcon(), this);
    // The application redraws the tray icon when the presence changes.
    connect(m_host.session(), &SessionController::userStateChanged, m_trayBadge, &TrayBadge::apply,
            Qt::QueuedConnection);
    // Queued, so the badge goes on after the slots called directly by the same signal have run.
    // Applied at once, it could be lost under an icon drawn later.
    connect(m_host.session(), &SessionController::loginStateChanged, m_trayBadge, &TrayBadge::apply,
            Qt::QueuedConnection);
    RecentManager *recent = m_host.dataManager()->recentManager();
    // Sets the total known at start; from then on the signal brings each new one.
    onSetNum(qMin(recent->totalUnread(), 999));
    connect(recent, &RecentManager::totalUnreadChanged, this, &MainDialog::onSetNum);
}

// A total below 1 gives the badge an empty text, 7 gives "7" and 1200 gives "999".
void MainDialog::onSetNum(int n)
{
    m_recentBtn->setNum(n);
    // Like every unread count, the badge never shows more than 999.
    m_trayBadge->setBadgeLabelText(n < 1 ? QString() : QString::number(qMin(n, 999)));
}

void MainDialog::layOutColumn()
{
    auto *column = new QBoxLayout(QBoxLayout::TopToBottom, m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->addSpacing(10);
    column->addWidget(m_userPixmapBtn, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    // A box layout has a single spacing, so this holds for the whole column, including the widget
    // added before it.
    column->setSpacing(10);
    column->addWidget(m_statusBtn, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    column->addSpacing(37);
    for (BaseToolButton *button : {m_recentBtn, m_orgBtn, m_contactBtn, m_groupBtn, m_appBtn})
        column->addWidget(button, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    // Takes the spare height, which keeps the tabs at the top and the last two buttons at the
    // bottom.
    column->addStretch();
    column->addWidget(m_cfgBtn, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    column->addWidget(m_createGroupBtn, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    column->addSpacing(20);
}

void MainDialog::buildSplitter(QWidget *left)
{
    m_rightStack = new QStackedWidget(m_splitter);
    m_rightStack->setMinimumWidth(350);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setStyleSheet(QStringLiteral("QSplitter::handle{background-color:#e6e6e6;}QSplitter{background:white}"));
    m_splitter->addWidget(left);
    // The stack is already a child of the splitter, so adding it here moves it behind the left
    // pane.
    m_splitter->addWidget(m_rightStack);
    // Dragging the handle stops at a pane's minimum width instead of folding the pane away; for
    // the right one that is 350.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setOpaqueResize(true);
    m_splitter->setHandleWidth(1);
    // The sizes act as weights: the splitter shares out the width it really has in their
    // proportion.
    m_splitter->setSizes({240, 550 - titleBarHeight(this)});
}

MainDialog::~MainDialog()
{
    // Both windows are taken down by static calls and not through members of the panel.
    SysSettingsDialog::Destory();
    PersonalInfoWidget::destroy();
}

BaseToolButton *MainDialog::makeButton(const QString &toolTip, const QString &plain, const QString &hovered,
                                       const QString &checked, bool checkable)
{
    auto *button = new BaseToolButton(m_column);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Each picture is decoded when first shown: the hovered and checked ones
    // need not be ready in the login reply's turn that builds the panel.
    QIcon icon = LazyIconEngine::icon(plain);
    // The icon already has an engine, so addFile() passes these paths to it and they load lazily
    // too. Active with Off is the hovered look, Normal with On the checked one.
    icon.addFile(hovered, QSize(), QIcon::Active, QIcon::Off);
    icon.addFile(checked, QSize(), QIcon::Normal, QIcon::On);
    button->setIcon(icon);
    button->setAutoRaise(true);
    button->setIconSize(QSize(36, 36));
    button->setFixedSize(38, 38);
    button->setToolTip(toolTip);
    // The button shows only its icon, so the name a screen reader speaks is set explicitly.
    button->setAccessibleName(toolTip);
    button->setCheckable(checkable);
    return button;
}

void MainDialog::changeEvent(QEvent *event)
{
    // Keeps the icon text equal to the title. Setting it raises an event of another type, so this
    // does not call itself again.
    if (event->type() == QEvent::WindowTitleChange)
        setWindowIconText(windowTitle());
    QBaseDialog::changeEvent(event);
}

void MainDialog::closeEvent(QCloseEvent *event)
{
    // Read at each close, so a changed setting takes effect without a restart. Without an entry
    // the panel does not quit the program.
    const QSettings settings(QStringLiteral("Sorkel"), QStringLiteral("SystemSettings"));
    if (settings.value(QStringLiteral("Quit"), false).toBool()) {
        // Asks the event loop to end and returns, so the close event still reaches the base class
        // below.
        QCoreApplication::quit();
    } else if (!m_host.trayIcon() || !m_host.trayIcon()->isVisible()) {
        // Hidden with no tray to bring it back, the panel would be lost for
        // good; it goes to the task bar instead.
        event->ignore();
        showMinimized();
        // Leaves before the base class, which would hide the panel just minimized.
        return;
    }
    // QDialog answers a close with reject(), which by default hides the dialog. With a visible
    // tray icon the program thus goes on running without its panel.
    QDialog::closeEvent(event);
}
