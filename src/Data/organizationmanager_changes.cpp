// The operations of an incremental organisation document: each changes the
// tree shown and its table rows together.
#include "organizationmanager.h"

#include "boundedname.h"
#include "Data/Store/organizationstore.h"
#include "orgdepnode.h"
#include "pinyinkeys.h"

// Reads the element recursively: a "u" joins parent, an "o" is found or created and its own
// children are read with it as parent. With parent null, top-level departments name their parent
// by id in s1.
void OrganizationManager::parseAO(const OrgDocument::Element &element, OrgDepNode *parent)
{
    OrganizationStore tables = store();

    // Filled only when parent is null, since each nested call is given a department.
    Unattached unattached;
    for (const OrgDocument::Element &child : element.children) {
        if (child.tag == UserTag) {
            const QString &userId = child.s1;
            const QString name = BoundedName::name(child.s2);
            // A member needs a department to join, so a "u" directly under a null parent is
            // dropped before its name is recorded.
            if (userId.isEmpty() || name.isEmpty() || !parent)
                continue;
            // Set before the membership check, so a user listed again still gets the latest name
            // here.
            m_names.insert(userId, name);
            // A membership the tree holds already is not added, or counted, twice.
            if (parent->hasMember(userId))
                continue;
            // Empty gives 10000, "7" gives 7 and "abc" gives 0.
            const int index = orderOf(child.s3, 10000);
            parent->addPersonInfo(userId, index);
            tables.addMember({parent->departmentId(), userId, index});
            tables.addUser(userId, name, PinyinKeys::initials(name),
                             PinyinKeys::spelling(name));
        } else if (child.tag == DepartmentTag) {
            const int index = orderOf(child.s4, 1000);
            OrgDepNode *department = findOrCreate(shown(), child.s2, child.s3, index);
            // A department that already has a parent is not moved and its row is not saved again;
            // only its children are read.
            if (!department->parent()) {
                QString parentId;
                bool store = true;
                if (parent) {
                    parentId = parent->departmentId();
                    // A refused link writes no row, so the tables do not gain a parent the tree
                    // rejected.
                    store = attach(parent, department);
                } else {
                    // The parent may come later in the same element, so linking waits until the
                    // loop has entered every department in the map.
                    parentId = child.s1;
                    unattached.append({department, parentId});
                }
                if (store)
                    tables.saveDepartment({department->departmentId(), department->name(), parentId, index,
                                           department->initials()});
            }
            parseAO(child, department);
        }
    }
    linkDepartment(unattached);
}

OrgDepNode *OrganizationManager::knownDepartment(const OrgDocument::Element &o) const
{
    return o.tag == DepartmentTag ? departmentNode(o.s2) : nullptr;
}

// Goes one level down only: members of an "o" nested in another "o" are not visited.
void OrganizationManager::forEachMember(const OrgDocument::Element &element,
                                        const std::function<void(OrgDepNode *, const OrgDocument::Element &)> &visit) const
{
    for (const OrgDocument::Element &o : element.children) {
        OrgDepNode *department = knownDepartment(o);
        if (!department)
            continue;
        for (const OrgDocument::Element &u : o.children) {
            if (u.tag == UserTag)
                visit(department, u);
        }
    }
}

// Ends the membership only; the user's name stays in m_names, as other departments may still list
// them.
void OrganizationManager::parseRO(const OrgDocument::Element &element)
{
    OrganizationStore tables = store();
    forEachMember(element, [&](OrgDepNode *department, const OrgDocument::Element &u) {
        const QString &userId = u.s1;
        department->removePersonInfo(userId);
        tables.removeMember(department->departmentId(), userId);
    });
}

// Name and order are both replaced: an empty s4 sets 10000 instead of keeping the old index.
void OrganizationManager::parseUO(const OrgDocument::Element &element)
{
    OrganizationStore tables = store();
    for (const OrgDocument::Element &o : element.children) {
        OrgDepNode *department = knownDepartment(o);
        if (!department)
            continue;
        const QString name = BoundedName::name(o.s3);
        const int index = orderOf(o.s4, 10000);
        department->setName(name);
        department->setOrderIndex(index);
        tables.updateDepartment(department->departmentId(), name, index);
    }
}

void OrganizationManager::parseDO(const OrgDocument::Element &element)
{
    for (const OrgDocument::Element &o : element.children) {
        OrgDepNode *department = knownDepartment(o);
        // Null for an unknown department and for one without a parent department; both are left as
        // they are.
        auto *parent = department ? dynamic_cast<OrgDepNode *>(department->parent()) : nullptr;
        if (!parent)
            continue;
        // Its members leave the counters above it.
        parent->takeDep(department);
        // Frees the department, so it must be detached first and not used afterwards.
        DOItem(department);
    }
}

void OrganizationManager::DOItem(OrgDepNode *department)
{
    // Takes ownership; the node lives until the end of the call because its id is needed down to
    // the last line.
    const std::unique_ptr<OrgDepNode> removed(department);
    OrganizationStore tables = store();
    for (const QString &userId : department->getPersonList())
        tables.removeMember(department->departmentId(), userId);
    // Taking the child out lowers the count, which ends the loop, and leaves the nested call as
    // its sole owner.
    while (department->departmentCount() > 0)
        DOItem(static_cast<OrgDepNode *>(department->takeDepartmentAt(0)));
    tables.removeDepartment(department->departmentId());
    // Compares the pointer, so an entry held by another node with the same id survives.
    if (m_departments.value(department->departmentId()) == department)
        m_departments.remove(department->departmentId());
}

void OrganizationManager::parseUi(const OrgDocument::Element &element)
{
    OrganizationStore tables = store();
    forEachMember(element, [&](OrgDepNode *department, const OrgDocument::Element &u) {
        const QString &userId = u.s1;
        // s2 the new order index; empty or not a number gives 0
        const int index = u.s2.toInt();
        department->modifyPersonInfo(userId, index);
        tables.setMemberIndex({department->departmentId(), userId, index});
    });
}
