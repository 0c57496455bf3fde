/*
 * Gives pages short access to the host's services, asking the host at each call instead of keeping
 * pointers. Those returned as references are dereferenced unchecked, so the host must already have
 * them by then.
 */
#include "basetab.h"

#include "Data/datamanager.h"
#include "Workstation/panelhost.h"

BaseTab::BaseTab(PanelHost &host, QWidget *parent)
    : QWidget(parent)
    , m_host(host)
{
}

DataManager *BaseTab::directory() const
{
    return m_host.dataManager();
}

OrganizationManager &BaseTab::organization() const
{
    return *m_host.dataManager()->organizationManager();
}

ChatManager &BaseTab::chatEngine() const
{
    return *m_host.chatManager();
}

CommonSocket &BaseTab::commandSocket() const
{
    return *m_host.socket();
}

BaseTab::~BaseTab() = default;

QWidget *BaseTab::createChild()
{
    return nullptr;
}

void BaseTab::showMenu(const QPoint &globalPos)
{
    Q_UNUSED(globalPos)
}
