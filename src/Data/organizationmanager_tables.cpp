// The tree written to its tables and read back from them at a start.
#include "organizationmanager.h"

#include "boundedname.h"
#include "datamanager.h"
#include "Data/Store/organizationstore.h"
#include "orgdepnode.h"
#include "orgtablewriter.h"
#include "personnode.h"

#include <QTimer>

#include <limits>

namespace {

// Rows of vel_User_Relation go to their departments; a row naming an unknown
// department is left out.
void attachMembers(const OrganizationManager &manager, const QVector<OrganizationStore::Member> &rows)
{
    for (const OrganizationStore::Member &row : rows) {
        if (OrgDepNode *department = manager.departmentNode(row.departmentId))
            department->addPersonInfo(row.userId, row.index);
    }
}

} // namespace

OrganizationStore OrganizationManager::store() const
{
    return OrganizationStore(*m_directory->userDatabase());
}

void OrganizationManager::saveSQL()
{
    treeWriter()->write();
}

std::unique_ptr<OrgTableWriter> OrganizationManager::treeWriter() const
{
    auto writer = std::make_unique<OrgTableWriter>(m_directory);
    writer->addDepartments(m_root->departments());
    const QString ownId = m_directory->ownUserId();
    const PersonNode *own = m_directory->ownNode();
    writer->addUsers(m_names, ownId, own ? own->name() : QString());
    return writer;
}

void OrganizationManager::saveDepartment(OrgDepNode *department)
{
    OrgTableWriter writer(m_directory);
    writer.addDepartment(department);
    writer.write();
}

void OrganizationManager::loadSQL(Loading loading)
{
    if (m_treeLoaded)
        return;
    m_treeLoaded = true;
    m_model->velBeginResetModel();
    readDepartments();
    m_model->velEndResetModel();
    m_memberCursor = 0;
    if (loading == Loading::InSlices)
        nextMemberSlice();
    else
        finishLoading();
}

void OrganizationManager::nextMemberSlice()
{
    // A timer, not a posted call: posted calls run back to back, while the
    // timers and input waiting between slices get their turn.
    QTimer::singleShot(1, this, [this] { readMembers(MemberSlice); });
}

void OrganizationManager::finishLoading()
{
    readMembers(std::numeric_limits<int>::max());
}

void OrganizationManager::readMembers(int limit)
{
    if (m_memberCursor < 0)
        return;
    const QVector<OrganizationStore::Member> rows =
        store().members(m_memberCursor, limit, &m_memberCursor);
    if (!rows.isEmpty()) {
        m_model->velBeginResetModel();
        attachMembers(*this, rows);
        m_model->velEndResetModel();
    }
    if (rows.size() == limit) {
        nextMemberSlice();
        return;
    }
    m_memberCursor = -1;
    // A cached start may get no document at all: the departments of the
    // tables are the users' departments until one comes.
    reportMemberships(false);
    // The queue runs in slices of its own, and going offline stops it.
    askMembersPresence();
}

void OrganizationManager::readTables()
{
    readDepartments();
    attachMembers(*this, store().members());
}

void OrganizationManager::readDepartments()
{
    const OrganizationStore tables = store();
    Unattached unattached;
    for (const OrganizationStore::Department &row : tables.departments()) {
        if (m_departments.contains(row.id))
            continue;
        // A name an older version stored whole costs no more than a new one.
        auto *department = new OrgDepNode(BoundedName::name(row.name), row.id, m_model.get());
        department->setInitials(row.initials);
        department->setOrderIndex(row.index);
        m_departments.insert(row.id, department);
        OrgDepNode *parent = row.parentId.isEmpty() ? nullptr : departmentNode(row.parentId);
        if (!parent || !attach(parent, department))
            unattached.append({department, row.parentId});
    }
    linkDepartment(unattached);
}
