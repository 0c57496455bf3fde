#include "recenttabscreen.h"

#include "maindialog.h"
#include "tabwidget_recent.h"
#include "Data/recentmanager.h"
#include "velapplication.h"

RecentTabScreen::RecentTabScreen(tabWidget_Recent *tab)
    : QObject(tab)
    , m_tab(tab)
{
    RecentManager::setScreen(this);
}

RecentTabScreen::~RecentTabScreen()
{
    if (RecentManager::screen() == this)
        RecentManager::setScreen(nullptr);
}

bool RecentTabScreen::isShown(Conversation::Kind kind, const QString &id) const
{
    if (!m_tab->isVisible())
        return false;
    QWidget *panel = m_tab->window();
    if (VelApplication *app = VelApplication::instance()) {
        if (app->mainDialog())
            panel = app->mainDialog();
    }
    if (!panel || panel->isMinimized() || panel->isHidden())
        return false;
    const QString shown = kind == Conversation::Person ? m_tab->getCurrentPersonId() : m_tab->getCurrentGroupId();
    return !shown.isEmpty() && shown == id;
}
