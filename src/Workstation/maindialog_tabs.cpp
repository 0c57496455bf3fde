// The main panel's column of tab buttons, the tabs' pages they choose and
// the column's group and settings buttons.
#include "maindialog.h"

#include "Data/datamanager.h"
#include "Data/organizationmanager.h"
#include "Group/Engine/groupmanager.h"
#include "Platform/traybadge.h"
#include "Tool/basetoolbutton.h"
#include "Tool/creatediscussiondialog.h"
#include "Tool/creategroupdialog.h"
#include "Tool/lazyiconengine.h"
#include "Tool/searchlineedit.h"
#include "Tool/SystemSetting/syssettingsdialog.h"
#include "View/orgtreeview.h"
#include "Workstation/basetab.h"
#include "Workstation/panelhost.h"
#include "Workstation/tabwidget_app_popup.h"
#include "Workstation/tabwidget_contact.h"
#include "Workstation/tabwidget_group.h"
#include "Workstation/tabwidget_org.h"
#include "Workstation/tabwidget_recent.h"

#include <QApplication>
#include <QButtonGroup>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QToolButton>

#include <memory>

// Ties the tab buttons to their pages and opens the group and settings dialogs. A click or
// shortcut ends in setCurrentTab(), which creates a page on first use, notes its two stack indexes
// in m_tabMap and brings both sides forward. currentTab() reads the other way, from the visible
// stack page back to the tab. The buttons must exist before connectTabButtons(), and m_buttonGroup
// before the other methods that look a button up.
void MainDialog::connectTabButtons()
{
    for (BaseToolButton *button : {m_recentBtn, m_orgBtn}) {
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(button, &QWidget::customContextMenuRequested, this, &MainDialog::onButtonContextMenuRequested);
    }

    m_buttonGroup = new QButtonGroup(this);
    const BaseToolButton *const tabs[] = {m_recentBtn, m_orgBtn, m_contactBtn, m_groupBtn, m_appBtn};
    // The ids must match the Tab enum: position 0 becomes RecentTab, 1, and position 4 becomes
    // AppTab, 5.
    for (int i = 0; i < 5; ++i)
        m_buttonGroup->addButton(const_cast<BaseToolButton *>(tabs[i]), i + 1);
    // Listens for releases, not toggles, so the setChecked() in setCurrentTab() does not call it
    // again.
    connect(m_buttonGroup, &QButtonGroup::idReleased, this, &MainDialog::setCurrentTab);
    // Tab enters an exclusive group at one button, the last one focused; a
    // page chosen by a click or a link must move that stop to its button.
    connect(m_buttonGroup, &QButtonGroup::buttonToggled, this, [this](QAbstractButton *checked, bool on) {
        if (!on)
            return;
        for (QAbstractButton *button : m_buttonGroup->buttons()) {
            button->setFocusPolicy(button == checked ? Qt::FocusPolicy(button->focusPolicy() | Qt::TabFocus)
                                                     : Qt::FocusPolicy(button->focusPolicy() & ~Qt::TabFocus));
        }
    });
    // Ctrl+1 to Ctrl+5 choose the tabs from anywhere in the panel.
    for (int tab = RecentTab; tab <= AppTab; ++tab) {
        // The digit keys have consecutive codes, so tab 3 gives Ctrl+3.
        auto *shortcut = new QShortcut(QKeySequence(int(Qt::CTRL) + int(Qt::Key_0) + tab), this);
        // click() also releases the button, so a shortcut takes the same path as the mouse. The
        // button is looked up here and must already be in the group.
        connect(shortcut, &QShortcut::activated, m_buttonGroup->button(tab), &QAbstractButton::click);
    }
    connect(m_cfgBtn, &QToolButton::released, this, &MainDialog::onCfgbtnClicked);
    connect(m_createGroupBtn, &QToolButton::released, this, &MainDialog::onCreateGroupBtnClicked);
}

void MainDialog::nameLists(QWidget *page, int tab)
{
    // A tab's list is read out under its button's name.
    const QString name = m_buttonGroup->button(tab)->accessibleName();
    // Only lists directly on the page are named, and a name the page has set itself is kept.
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
    // The cast holds because createTab() makes this type for RecentTab; a null page stays null.
    return static_cast<tabWidget_Recent *>(tabPage(RecentTab));
}

QString MainDialog::badgeText() const
{
    return m_trayBadge->badgeLabelText();
}

// Asks the stacks and not the checked button, since the two differ while search results are shown.
int MainDialog::currentTab() const
{
    if (m_topStack->currentIndex() == 1)
        return AppTab;
    const int left = m_leftStack->currentIndex();
    for (auto it = m_tabMap.constBegin(); it != m_tabMap.constEnd(); ++it) {
        if (it->first == left)
            return it.key();
    }
    // The result list has no entry in m_tabMap, so it ends here.
    return 0;
}

// Gives null for AppTab and unknown ids; the applications page is reached through m_topStack
// instead.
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

// Does nothing if the tab is already on screen. With search results showing, the current tab
// counts as 0, so asking for the checked tab brings its page back.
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
            // The stored indexes stay right only while pages are added at the end of both stacks
            // and none is removed.
            m_tabMap.insert(tab, {leftIndex, rightIndex});
            m_leftStack->setCurrentIndex(leftIndex);
            m_rightStack->setCurrentIndex(rightIndex);
        }
    }
    // A release has already checked its button. Calls from links, search or code must check it
    // here, which also moves the Tab stop through buttonToggled.
    if (sender() != m_buttonGroup) {
        if (QAbstractButton *button = m_buttonGroup->button(tab))
            button->setChecked(true);
    }
}

// The tab is chosen before the item, as its page may not exist until then. Types other than group
// and person are ignored.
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

void MainDialog::onButtonContextMenuRequested(const QPoint &pos)
{
    auto *button = qobject_cast<QAbstractButton *>(sender());
    // Only the checked tab's button offers a menu, because the page is looked up by the checked
    // id.
    if (!button || !button->isChecked())
        return;
    const auto it = m_tabMap.constFind(m_buttonGroup->checkedId());
    if (it == m_tabMap.constEnd())
        return;
    if (auto *page = qobject_cast<BaseTab *>(m_leftStack->widget(it->first)))
        page->showMenu(button->mapToGlobal(pos));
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
    // The menu has no parent, so this pointer owns it; exec() below waits until it closes, which
    // keeps it alive long enough.
    const std::unique_ptr<QMenu> menu(createGroupMenu());
    m_createGroupBtn->setMenu(menu.get());
    // The button keeps its hovered look under the menu otherwise.
    QMouseEvent leave(QEvent::Leave, QPointF(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_createGroupBtn, &leave);
    menu->exec(m_createGroupBtn->mapToGlobal(QPoint(m_createGroupBtn->width(), 0)));
    // The button must let go of the menu before the pointer deletes it.
    m_createGroupBtn->setMenu(nullptr);
}

void MainDialog::onCreatePersonalGroup()
{
    auto *dialog = new CreateGroupDialog(1000, 0, QStringList(), *m_host.dataManager());
    // show() returns at once, so the dialog outlives this method and frees itself when closed.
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
    SysSettingsDialog *dialog = SysSettingsDialog::getSysSettingWidget(
        {*m_host.settings(), *m_host.socket(), *m_host.dataManager(), m_host.loginValues(), m_host}, this);
    dialog->show();
    // Brings the dialog to the front if it was already open behind another window.
    dialog->raise();
    // This button opens a dialog and chooses no tab, so it must not stay checked.
    m_cfgBtn->setChecked(false);
}
