#include "recenttabscreen.h"

#include "maindialog.h"
#include "tabwidget_recent.h"
#include "panelhost.h"
#include "Data/basemodel.h"
#include "Data/basenode.h"
#include "Data/recentmanager.h"

#include <QListView>

RecentTabScreen::RecentTabScreen(tabWidget_Recent *tab, RecentManager &recent)
    : QObject(tab)
    , m_tab(tab)
    , m_recent(&recent)
{
    recent.setScreen(this);
}

RecentTabScreen::~RecentTabScreen()
{
    if (m_recent && m_recent->screen() == this)
        m_recent->setScreen(nullptr);
}

bool RecentTabScreen::isShown(Conversation::Kind kind, const QString &id) const
{
    if (!m_tab->isVisible())
        return false;
    QWidget *panel = m_tab->window();
    if (MainDialog *main = m_tab->host().mainDialog())
        panel = main;
    if (!panel || panel->isMinimized() || panel->isHidden())
        return false;
    const QString shown = kind == Conversation::Person ? m_tab->getCurrentPersonId() : m_tab->getCurrentGroupId();
    return !shown.isEmpty() && shown == id;
}

bool RecentTabScreen::isCurrent(Conversation::Kind kind, const QString &id) const
{
    const QListView *view = m_tab->view();
    if (!view)
        return false;
    const QModelIndex current = view->currentIndex();
    return current.isValid() && BaseNode::kindOf(BaseNode::Type(current.data(NodeTypeRole).toInt())) == kind
        && current.data(IdRole).toString() == id;
}
