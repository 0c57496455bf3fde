#include "maindialog.h"

#include "Chat/Engine/chatmanager.h"
#include "Data/datamanager.h"
#include "Data/orgdepnode.h"
#include "Data/organizationmanager.h"
#include "Data/personnode.h"
#include "Data/recentmanager.h"
#include "Data/Store/recentstore.h"
#include "Tool/creatediscussiondialog.h"
#include "Tool/creategroupdialog.h"
#include "Tool/lazyiconengine.h"
#include "Group/Engine/groupmanager.h"
#include "Network/commonsocket.h"
#include "Network/sessioncontroller.h"
#include "Platform/traybadge.h"
#include "Tool/PersonInfoWidget/personalinfowidget.h"
#include "Tool/SystemSetting/syssettingsdialog.h"
#include "Tool/searchlineedit.h"
#include "View/itemdelegateforsearchmodel.h"
#include "View/orgtreeview.h"
#include "Workstation/basetab.h"
#include "Tool/basetoolbutton.h"
#include "Workstation/panelhost.h"
#include "Data/searchdepnode.h"
#include "Workstation/searchmanager.h"
#include "Data/searchmodel.h"
#include "Workstation/shownewmessagetipwidget.h"
#include "Workstation/statusbutton.h"
#include "Workstation/tabwidget_app_popup.h"
#include "Workstation/tabwidget_contact.h"
#include "Workstation/tabwidget_group.h"
#include "Workstation/tabwidget_org.h"
#include "Workstation/tabwidget_recent.h"
#include "Tool/userpixmapbutton.h"
#include "Workstation/workstationsupport.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

QPixmap avatarPixmap(const QImage &image, int side)
{
    const int pixels = qRound(side * qApp->devicePixelRatio());
    return QPixmap::fromImage(image).scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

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

    m_recentBtn->click();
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

    // The search box must not have the focus at start.
    m_recentBtn->setFocus(Qt::OtherFocusReason);
}

void MainDialog::followUnreadCount()
{
    m_trayBadge = new TrayBadge(m_host.trayIcon(), this);
    // The application redraws the tray icon when the presence changes.
    connect(m_host.session(), &SessionController::userStateChanged, m_trayBadge, &TrayBadge::apply,
            Qt::QueuedConnection);
    connect(m_host.session(), &SessionController::loginStateChanged, m_trayBadge, &TrayBadge::apply,
            Qt::QueuedConnection);
    RecentManager *recent = m_host.dataManager()->recentManager();
    onSetNum(qMin(recent->totalUnread(), 999));
    connect(recent, &RecentManager::totalUnreadChanged, this, &MainDialog::onSetNum);
}

void MainDialog::connectTabButtons()
{
    for (BaseToolButton *button : {m_recentBtn, m_orgBtn}) {
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(button, &QWidget::customContextMenuRequested, this, &MainDialog::onButtonContextMenuRequested);
    }

    m_buttonGroup = new QButtonGroup(this);
    const BaseToolButton *const tabs[] = {m_recentBtn, m_orgBtn, m_contactBtn, m_groupBtn, m_appBtn};
    for (int i = 0; i < 5; ++i)
        m_buttonGroup->addButton(const_cast<BaseToolButton *>(tabs[i]), i + 1);
    connect(m_buttonGroup, &QButtonGroup::idReleased, this, &MainDialog::setCurrentTab);
    // Ctrl+1 to Ctrl+5 choose the tabs from anywhere in the panel.
    for (int tab = RecentTab; tab <= AppTab; ++tab) {
        auto *shortcut = new QShortcut(QKeySequence(int(Qt::CTRL) + int(Qt::Key_0) + tab), this);
        connect(shortcut, &QShortcut::activated, m_buttonGroup->button(tab), &QAbstractButton::click);
    }
    connect(m_cfgBtn, &QToolButton::released, this, &MainDialog::onCfgbtnClicked);
    connect(m_createGroupBtn, &QToolButton::released, this, &MainDialog::onCreateGroupBtnClicked);
}

void MainDialog::showOwnPicture()
{
    m_userPixmapBtn->setIcon(LazyIconEngine::icon(QStringLiteral(":/images/Main/vel.png")));
    if (PersonNode *own = m_host.dataManager()->ownNode()) {
        connect(own->personData(), &PersonData::dataChanged, this, &MainDialog::onPersonDataChange);
        // A turn later: the panel is built in the login reply's turn, and a
        // letter picture may be the first text its font draws. A timer, not
        // a posted call, which would run straight after that turn.
        QTimer::singleShot(1, this, [this] {
            PersonNode *own = m_host.dataManager()->ownNode();
            if (own && !own->image().isNull())
                m_userPixmapBtn->setIcon(avatarPixmap(own->image(), 36));
        });
    }
    m_userPixmapBtn->setStyleSheet(QStringLiteral(
        "QToolButton{border:0px solid #9ACBF0;border-radius:5px;background:#DFE1E2;padding:0px}"
        "QToolButton::hover{border-color:#EFEFEF}"));
}

void MainDialog::layOutColumn()
{
    auto *column = new QBoxLayout(QBoxLayout::TopToBottom, m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->addSpacing(10);
    column->addWidget(m_userPixmapBtn, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    column->setSpacing(10);
    column->addWidget(m_statusBtn, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    column->addSpacing(37);
    for (BaseToolButton *button : {m_recentBtn, m_orgBtn, m_contactBtn, m_groupBtn, m_appBtn})
        column->addWidget(button, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    column->addStretch();
    column->addWidget(m_cfgBtn, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    column->addWidget(m_createGroupBtn, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    column->addSpacing(20);
}

QWidget *MainDialog::buildSearchPane()
{
    auto *left = new QFrame(m_splitter);
    left->setObjectName(QStringLiteral("Work_Left"));
    left->setStyleSheet(QStringLiteral("QFrame#Work_Left{background:#f5f5f5}"));

    m_searchEdit = new SearchLineEdit(left);
    m_searchEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_searchEdit->setObjectName(QStringLiteral("Work_Search"));
    m_searchEdit->setTextOffset(8);
    m_searchEdit->setStyleSheet(
        QStringLiteral("QLineEdit{margin:9px 8px 9px 8px;min-height:26px;border:none;border-radius:1px}"));
    m_searchEdit->installEventFilter(this);
    connect(m_searchEdit, &QLineEdit::returnPressed, this, &MainDialog::onSearchReturn);
    connect(m_searchEdit, &QLineEdit::textChanged, this, &MainDialog::search);
    // Only in the search box: elsewhere the arrows belong to the lists.
    auto *up = new QAction(m_searchEdit);
    up->setShortcut(Qt::Key_Up);
    up->setShortcutContext(Qt::WidgetShortcut);
    auto *down = new QAction(m_searchEdit);
    down->setShortcut(Qt::Key_Down);
    down->setShortcutContext(Qt::WidgetShortcut);
    m_searchEdit->addAction(up);
    m_searchEdit->addAction(down);
    connect(up, &QAction::triggered, this, &MainDialog::onKeyUp);
    connect(down, &QAction::triggered, this, &MainDialog::onKeyDown);
    m_searchEdit->setMaxLength(20);
    m_searchEdit->setPromptText(tr("Search contacts"));

    m_leftStack = new QStackedWidget(left);
    m_leftStack->setMinimumWidth(150);
    m_leftStack->setMaximumWidth(350);
    buildSearchResults();

    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(m_searchEdit);
    leftLayout->addWidget(m_leftStack);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    left->setMaximumWidth(300);
    return left;
}

void MainDialog::buildSearchResults()
{
    m_searchView = new OrgTreeView(m_leftStack);
    m_searchView->setFrameShape(QFrame::NoFrame);
    m_searchView->setIndentation(0);
    m_searchView->setFocusProxy(m_searchEdit);
    m_searchView->setAccessibleName(tr("Search results"));
    m_searchView->setIconSize(QSize(30, 30));
    m_searchView->setRootIsDecorated(false);
    m_searchView->setExpandsOnDoubleClick(false);
    m_searchView->setHeaderHidden(true);
    m_searchView->setModel(m_searchModel);
    m_searchView->setItemDelegate(new ItemDelegateForSearchModel(*m_host.dataManager(), m_searchView));
    m_searchView->viewport()->setMouseTracking(true);
    m_searchView->viewport()->installEventFilter(this);
    connect(m_searchView->selectionModel(), &QItemSelectionModel::currentChanged, this, &MainDialog::onCurrentChange);
    connect(m_searchView, &QAbstractItemView::doubleClicked, this, &MainDialog::onSearchDoubleClicked);
    m_leftStack->addWidget(m_searchView);

    m_hoverFrame = new QFrame(m_searchView->viewport());
    m_hoverFrame->setStyleSheet(QStringLiteral(
        ".QFrame{border-radius:5px;background:#B1DCF2}QToolButton{background:none;border-radius:5px;border:none}"
        "QToolButton:hover{background-color:#53c1ff}"));
    m_hoverFrame->hide();
    auto *hover = new QHBoxLayout(m_hoverFrame);
    hover->setContentsMargins(0, 0, 0, 0);
    hover->setSpacing(0);
    m_viewInfoBtn = new QToolButton(m_hoverFrame);
    m_viewInOrgBtn = new QToolButton(m_hoverFrame);
    for (QToolButton *button : {m_viewInfoBtn, m_viewInOrgBtn}) {
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        button->setIconSize(QSize(24, 24));
        hover->addWidget(button);
    }
    m_viewInfoBtn->setIcon(LazyIconEngine::icon(QStringLiteral(":/images/Work/search_first_normal.png")));
    m_viewInfoBtn->setToolTip(tr("View Profile"));
    connect(m_viewInfoBtn, &QToolButton::pressed, this, &MainDialog::onSearchViewInfo);
    m_viewInOrgBtn->setIcon(LazyIconEngine::icon(QStringLiteral(":/images/Work/search_second_normal.png")));
    m_viewInOrgBtn->setToolTip(tr("View in the main panel"));
    connect(m_viewInOrgBtn, &QToolButton::pressed, this, &MainDialog::onSearchViewInOrg);
}

void MainDialog::buildSplitter(QWidget *left)
{
    m_rightStack = new QStackedWidget(m_splitter);
    m_rightStack->setMinimumWidth(350);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setStyleSheet(QStringLiteral("QSplitter::handle{background-color:#e6e6e6;}QSplitter{background:white}"));
    m_splitter->addWidget(left);
    m_splitter->addWidget(m_rightStack);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setOpaqueResize(true);
    m_splitter->setHandleWidth(1);
    m_splitter->setSizes({240, 550 - titleBarHeight(this)});
}

MainDialog::~MainDialog()
{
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
    icon.addFile(hovered, QSize(), QIcon::Active, QIcon::Off);
    icon.addFile(checked, QSize(), QIcon::Normal, QIcon::On);
    button->setIcon(icon);
    button->setAutoRaise(true);
    button->setIconSize(QSize(36, 36));
    button->setFixedSize(38, 38);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setCheckable(checkable);
    return button;
}

void MainDialog::nameLists(QWidget *page, int tab)
{
    // A tab's list is read out under its button's name.
    const QString name = m_buttonGroup->button(tab)->accessibleName();
    for (QAbstractItemView *list : page->findChildren<QAbstractItemView *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (list->accessibleName().isEmpty())
            list->setAccessibleName(name);
    }
}

BaseToolButton *MainDialog::tabButton(int tab) const
{
    return static_cast<BaseToolButton *>(m_buttonGroup->button(tab));
}

QWidget *MainDialog::tabPage(int tab) const
{
    if (tab == AppTab)
        return m_appPage;
    const auto it = m_tabMap.constFind(tab);
    return it == m_tabMap.constEnd() ? nullptr : m_leftStack->widget(it->first);
}

tabWidget_Recent *MainDialog::recentTab() const
{
    return static_cast<tabWidget_Recent *>(tabPage(RecentTab));
}

QString MainDialog::badgeText() const
{
    return m_trayBadge->badgeLabelText();
}

int MainDialog::currentTab() const
{
    if (m_topStack->currentIndex() == 1)
        return AppTab;
    const int left = m_leftStack->currentIndex();
    for (auto it = m_tabMap.constBegin(); it != m_tabMap.constEnd(); ++it) {
        if (it->first == left)
            return it.key();
    }
    return 0;
}

BaseTab *MainDialog::createTab(int tab)
{
    switch (tab) {
    case RecentTab:
        return new tabWidget_Recent(m_host, m_leftStack);
    case OrgTab:
        return new tabWidget_ORG(m_host, m_leftStack);
    case ContactTab:
        return new tabWidget_contact(m_host, m_leftStack);
    case GroupTab:
        return new tabWidget_Group(m_host, m_leftStack);
    default:
        return nullptr;
    }
}

void MainDialog::setCurrentTab(int tab)
{
    if (tab == currentTab())
        return;
    if (tab == AppTab) {
        m_topStack->setCurrentIndex(1);
    } else {
        m_topStack->setCurrentIndex(0);
        const auto it = m_tabMap.constFind(tab);
        if (it != m_tabMap.constEnd()) {
            m_leftStack->setCurrentIndex(it->first);
            m_rightStack->setCurrentIndex(it->second);
        } else {
            BaseTab *page = createTab(tab);
            if (!page)
                return;
            nameLists(page, tab);
            QWidget *pane = page->createChild();
            const int leftIndex = m_leftStack->addWidget(page);
            // A page without a detail pane keeps an empty one, so each tab
            // has its own right-hand index.
            const int rightIndex = m_rightStack->addWidget(pane ? pane : new QWidget);
            m_tabMap.insert(tab, {leftIndex, rightIndex});
            m_leftStack->setCurrentIndex(leftIndex);
            m_rightStack->setCurrentIndex(rightIndex);
        }
    }
    if (sender() != m_buttonGroup) {
        if (QAbstractButton *button = m_buttonGroup->button(tab))
            button->setChecked(true);
    }
}

void MainDialog::setcurrentTabItem(BaseNode::Type type, const QString &id)
{
    DataManager *manager = m_host.dataManager();
    if (type == BaseNode::Group) {
        setCurrentTab(GroupTab);
        manager->groupManager()->setcurrentItemById(id);
    } else if (type == BaseNode::Person) {
        setCurrentTab(OrgTab);
        manager->organizationManager()->setCurrentPerson(id);
    }
}

void MainDialog::setUserState(int state)
{
    m_userState = state;
    if (m_statusBtn)
        m_statusBtn->setStatus(state);
}

void MainDialog::onSetNum(int n)
{
    m_recentBtn->setNum(n);
    // Like every unread count, the badge never shows more than 999.
    m_trayBadge->setBadgeLabelText(n < 1 ? QString() : QString::number(qMin(n, 999)));
}

QMenu *MainDialog::createGroupMenu()
{
    auto *menu = new QMenu;
    menu->addAction(tr("Create a group"), this, &MainDialog::onCreatePersonalGroup);
    menu->addAction(tr("Create a discussion"), this, &MainDialog::onCreateDisscussion);
    return menu;
}

void MainDialog::onCreateGroupBtnClicked()
{
    const std::unique_ptr<QMenu> menu(createGroupMenu());
    m_createGroupBtn->setMenu(menu.get());
    // The button keeps its hovered look under the menu otherwise.
    QMouseEvent leave(QEvent::Leave, QPointF(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_createGroupBtn, &leave);
    menu->exec(m_createGroupBtn->mapToGlobal(QPoint(m_createGroupBtn->width(), 0)));
    m_createGroupBtn->setMenu(nullptr);
}

void MainDialog::onCreatePersonalGroup()
{
    auto *dialog = new CreateGroupDialog(1000, 0, QStringList(), *m_host.dataManager());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void MainDialog::onCreateDisscussion()
{
    auto *dialog = new CreateDiscussionDialog(1000, 0, QStringList(), *m_host.dataManager(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void MainDialog::onCfgbtnClicked()
{
    SysSettingsDialog *dialog = SysSettingsDialog::getSysSettingWidget(m_host);
    dialog->show();
    dialog->raise();
    m_cfgBtn->setChecked(false);
}

void MainDialog::onUserpixmapBtnPressed()
{
    const QString id = m_host.dataManager()->ownUserId();
    m_host.socket()->addGetUserInfoPacket(id);
    PersonalInfoWidget::showPersonInfoWidgetById(id, m_host, this);
}

void MainDialog::onPersonDataChange(QVector<int> roles)
{
    auto *person = qobject_cast<PersonData *>(sender());
    if (!person || !roles.contains(Qt::DecorationRole))
        return;
    m_userPixmapBtn->setIcon(avatarPixmap(person->image(), 40));
}

void MainDialog::onButtonContextMenuRequested(const QPoint &pos)
{
    auto *button = qobject_cast<QAbstractButton *>(sender());
    if (!button || !button->isChecked())
        return;
    const auto it = m_tabMap.constFind(m_buttonGroup->checkedId());
    if (it == m_tabMap.constEnd())
        return;
    if (auto *page = qobject_cast<BaseTab *>(m_leftStack->widget(it->first)))
        page->showMenu(button->mapToGlobal(pos));
}

// --- search ----------------------------------------------------------------

void MainDialog::clear()
{
    m_searchModel->velBeginResetModel();
    m_searchModel->root()->clear();
    m_searchModel->velEndResetModel();
}

void MainDialog::search(const QString &text)
{
    rebuild(text);
}

void MainDialog::rebuild(const QString &text)
{
    m_searchModel->velBeginResetModel();
    // The new rows are made before the old ones go, so the records of people
    // found again are kept instead of being dropped and made anew.
    QList<DepNode *> categories;
    QList<PersonNode *> people;
    if (!text.isEmpty()) {
        // A category without hits is dropped again.
        auto departments = std::make_unique<search_DepNode>(tr("DepartMent"), QString(), m_searchModel);
        SearchManager::searchDep(text, m_host.dataManager()->organizationManager()->root(), departments.get());
        if (departments->departmentCount() > 0)
            categories << departments.release();

        auto colleagues = std::make_unique<search_DepNode>(tr("Colleague"), QString(), m_searchModel);
        QStringList found;
        SearchManager::searchOrgPerson(text, colleagues.get(), found);
        if (!found.isEmpty())
            categories << colleagues.release();

        auto groups = std::make_unique<search_DepNode>(tr("Group"), QString(), m_searchModel);
        SearchManager::searchGroup(*m_host.dataManager()->groupManager(), text, groups.get());
        if (groups->personCount() > 0)
            categories << groups.release();
    } else {
        const QStringList ids = RecentStore(*m_host.dataManager()->userDatabase()).ids(BaseNode::Person);
        for (const QString &id : ids)
            people << new PersonNode(id, m_searchModel);
    }
    DepNode *root = m_searchModel->root();
    root->clear();
    for (DepNode *category : qAsConst(categories))
        root->addDepartment(category);
    for (PersonNode *person : qAsConst(people))
        root->addPerson(person);
    m_searchModel->velEndResetModel();
    m_searchView->expandAll();
}

bool MainDialog::isCategory(const QModelIndex &index) const
{
    return index.data(NodeTypeRole).toInt() == BaseNode::Department;
}

// A top-level row, or its first or last child when it is a category.
QModelIndex MainDialog::firstChildOrSelf(const QModelIndex &topLevel, bool last) const
{
    if (!isCategory(topLevel))
        return topLevel;
    const int children = m_searchModel->rowCount(topLevel);
    if (children == 0)
        return topLevel;
    return m_searchModel->index(last ? children - 1 : 0, 0, topLevel);
}

void MainDialog::setCurrentResult(const QModelIndex &index)
{
    if (index.isValid())
        m_searchView->setCurrentIndex(index);
}

void MainDialog::onKeyDown()
{
    const int n = m_searchModel->rowCount();
    if (n == 0)
        return;
    const QModelIndex current = m_searchView->currentIndex();
    if (!current.isValid()) {
        setCurrentResult(firstChildOrSelf(m_searchModel->index(0, 0), false));
        return;
    }
    const QModelIndex parent = current.parent();
    if (!parent.isValid()) {
        if (isCategory(current) && m_searchModel->rowCount(current) > 0)
            setCurrentResult(m_searchModel->index(0, 0, current));
        else if (current.row() + 1 < n)
            setCurrentResult(m_searchModel->index(current.row() + 1, 0));
        return;
    }
    if (current.row() + 1 < m_searchModel->rowCount(parent)) {
        setCurrentResult(m_searchModel->index(current.row() + 1, 0, parent));
        return;
    }
    if (parent.row() + 1 < n)
        setCurrentResult(firstChildOrSelf(m_searchModel->index(parent.row() + 1, 0), false));
}

void MainDialog::onKeyUp()
{
    const int n = m_searchModel->rowCount();
    if (n == 0)
        return;
    const QModelIndex current = m_searchView->currentIndex();
    if (!current.isValid()) {
        setCurrentResult(firstChildOrSelf(m_searchModel->index(n - 1, 0), true));
        return;
    }
    const QModelIndex parent = current.parent();
    if (!parent.isValid()) {
        if (current.row() == 0)
            return;
        const QModelIndex previous = m_searchModel->index(current.row() - 1, 0);
        setCurrentResult(isCategory(current) ? firstChildOrSelf(previous, true) : previous);
        return;
    }
    if (current.row() > 0) {
        setCurrentResult(m_searchModel->index(current.row() - 1, 0, parent));
        return;
    }
    if (parent.row() > 0)
        setCurrentResult(firstChildOrSelf(m_searchModel->index(parent.row() - 1, 0), true));
}

void MainDialog::onSearchReturn()
{
    const QModelIndex current = m_searchView->currentIndex();
    if (current.isValid())
        onSearchDoubleClicked(current);
}

void MainDialog::onSearchDoubleClicked(const QModelIndex &index)
{
    const QString id = index.data(IdRole).toString();
    switch (index.data(NodeTypeRole).toInt()) {
    case BaseNode::Department:
        if (id.isEmpty())
            return;
        leaveSearch();
        setCurrentTab(OrgTab);
        m_host.dataManager()->organizationManager()->setCurrentDep(id);
        break;
    case BaseNode::Person:
        leaveSearch();
        m_host.chatManager()->setCurrentChat(BaseNode::Person, id);
        break;
    case BaseNode::Group:
        leaveSearch();
        m_host.chatManager()->setCurrentChat(BaseNode::Group, id);
        break;
    default:
        break;
    }
}

void MainDialog::onCurrentChange(const QModelIndex &current, const QModelIndex &)
{
    if (!current.isValid()) {
        m_hoverFrame->hide();
        return;
    }
    switch (current.data(NodeTypeRole).toInt()) {
    case BaseNode::Department:
        if (!current.parent().isValid()) {
            m_hoverFrame->hide();
            return;
        }
        m_viewInfoBtn->hide();
        m_hoverFrame->show();
        break;
    case BaseNode::Person:
        m_viewInfoBtn->show();
        m_hoverFrame->show();
        break;
    case BaseNode::Group:
        m_hoverFrame->hide();
        break;
    default:
        break;
    }
    if (m_hoverFrame->isVisibleTo(m_searchView->viewport())) {
        const QRect r = m_searchView->visualRect(current);
        const QSize s = m_hoverFrame->sizeHint();
        const int top = (r.top() + r.bottom() - s.height()) / 2;
        m_hoverFrame->setGeometry(QRect(QPoint(r.right() - s.width() - 1, top), QPoint(r.right() - 1, top + s.height())));
    }
}

// A hit was opened: the search is done, so its text must not stay behind
// over every tab.
void MainDialog::leaveSearch()
{
    m_searchEdit->onClear();
}

void MainDialog::onSearchViewInfo()
{
    const QModelIndex current = m_searchView->currentIndex();
    const QString id = current.data(IdRole).toString();
    if (!current.isValid() || id.isEmpty() || current.data(NodeTypeRole).toInt() != BaseNode::Person)
        return;
    m_host.socket()->addGetUserInfoPacket(id);
    PersonalInfoWidget::showPersonInfoWidgetById(id, m_host, this);
}

void MainDialog::onSearchViewInOrg()
{
    const QModelIndex current = m_searchView->currentIndex();
    const QString id = current.data(IdRole).toString();
    if (!current.isValid() || id.isEmpty())
        return;
    const int type = current.data(NodeTypeRole).toInt();
    if (type == BaseNode::Department) {
        leaveSearch();
        setCurrentTab(OrgTab);
        m_host.dataManager()->organizationManager()->setCurrentDep(id);
    } else if (type == BaseNode::Person) {
        leaveSearch();
        setCurrentTab(OrgTab);
        m_host.dataManager()->loadPersonInOrg(id);
        m_host.dataManager()->organizationManager()->setCurrentPerson(id);
    }
}

// --- events ----------------------------------------------------------------

bool MainDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchEdit) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Escape) {
                m_searchEdit->onClear();
                return true;
            }
            // The tab's list must be back before Tab looks for the next
            // stop, or the hidden list is passed over.
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
                setCurrentTab(m_buttonGroup->checkedId());
        }
        if (event->type() == QEvent::FocusIn) {
            m_leftStack->setCurrentIndex(0);
            if (m_searchEdit->text().isEmpty())
                rebuild(QString());
            m_searchEdit->setButtonShow(true);
        } else if (event->type() == QEvent::FocusOut) {
            setCurrentTab(m_buttonGroup->checkedId());
            // Text left in the box keeps its way out.
            m_searchEdit->setButtonShow(!m_searchEdit->text().isEmpty());
        }
    } else if (watched == m_searchView->viewport()) {
        if (event->type() == QEvent::Leave) {
            m_searchView->setCurrentIndex(QModelIndex());
        } else if (event->type() == QEvent::MouseMove) {
            const auto *move = static_cast<QMouseEvent *>(event);
            const QModelIndex index = m_searchView->indexAt(move->localPos().toPoint());
            m_searchView->setCurrentIndex(index.isValid() && index.model() ? index : QModelIndex());
        }
    }
    if (event->type() == QEvent::Show && (watched == m_searchEdit || watched == m_searchView->viewport()))
        ShowNewMessageTipWidget::destroy();
    return false;
}

void MainDialog::closeEvent(QCloseEvent *event)
{
    const QSettings settings(QStringLiteral("Sorkel"), QStringLiteral("SystemSettings"));
    if (settings.value(QStringLiteral("Quit"), false).toBool()) {
        QCoreApplication::quit();
    } else if (!m_host.trayIcon() || !m_host.trayIcon()->isVisible()) {
        // Hidden with no tray to bring it back, the panel would be lost for
        // good; it goes to the task bar instead.
        event->ignore();
        showMinimized();
        return;
    }
    QDialog::closeEvent(event);
}
