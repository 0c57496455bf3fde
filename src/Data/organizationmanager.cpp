#include "organizationmanager.h"

#include "basemodel.h"
#include "orgdepnode.h"

OrganizationManager::OrganizationManager(QObject *parent)
    : QObject(parent)
{
    m_model = new BaseModel(new OrgDepNode(QStringLiteral("root"), QString(), nullptr), this);
}

OrganizationManager::~OrganizationManager()
{
    m_departments.clear();
    // The tree goes now, while the directory manager can still release the
    // person records of its members.
    delete m_model;
    m_model = nullptr;
}

OrgDepNode *OrganizationManager::root() const
{
    return static_cast<OrgDepNode *>(m_model->root());
}

OrgDepNode *OrganizationManager::departmentNode(const QString &id) const
{
    return m_departments.value(id, nullptr);
}

void OrganizationManager::populate(const QByteArray &document, int kind)
{
    // The organisation tree is built by the organisation synchronisation.
    Q_UNUSED(document)
    Q_UNUSED(kind)
}

void OrganizationManager::addOnline(const QString &departmentId, int delta)
{
    if (delta == 0)
        return;
    OrgDepNode *department = departmentNode(departmentId);
    if (department)
        department->addOnline(delta);
}

void OrganizationManager::offlineAllPersons()
{
    for (OrgDepNode *department : qAsConst(m_departments)) {
        if (department)
            department->resetOnline();
    }
    root()->resetOnline();
}
