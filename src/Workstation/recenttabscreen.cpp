/*
 * Answers two questions about the conversations tab: whether a conversation is open before the
 * user, and whether it is the current row of the list. The constructor registers the object with
 * the list and the destructor takes it back.
 */
#include "recenttabscreen.h"

#include "Chat/basechatwidget.h"
#include "tabwidget_recent.h"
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
    // The list may be gone already, or have another screen by now, which must not be cleared.
    if (m_recent && m_recent->screen() == this)
        m_recent->setScreen(nullptr);
}

bool RecentTabScreen::isShown(Conversation::Kind kind, const QString &id) const
{
    if (!m_tab->isVisible())
        return false;
    const QString shown = kind == Conversation::Person ? m_tab->getCurrentPersonId() : m_tab->getCurrentGroupId();
    const BaseChatWidget *page = m_tab->shownPage();
    return !shown.isEmpty() && shown == id && page && page->isInSight() && !m_tab->shownPageUnopened();
}

bool RecentTabScreen::isCurrent(Conversation::Kind kind, const QString &id) const
{
    const QListView *view = m_tab->view();
    if (!view)
        return false;
    // A row can be current without its page being in sight, so this looks at the list's selection
    // and not at the page.
    const QModelIndex current = view->currentIndex();
    return current.isValid() && BaseNode::kindOf(BaseNode::Type(current.data(NodeTypeRole).toInt())) == kind
        && current.data(IdRole).toString() == id;
}
