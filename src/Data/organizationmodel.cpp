/*
 * Serves the organisation tree to item views by mapping rows onto the lists kept in OrgDepNode.
 * Counting rows reads those lists as they stand, while asking for an index or for a node's row
 * first makes the department load its members. A view can therefore learn the size of a department
 * before its member nodes exist. row() and index() must agree on the order of members and
 * sub-departments. data() answers the roles the organisation treats in its own way and hands the
 * others to BaseModel.
 */
#include "organizationmodel.h"

#include "orgdepnode.h"
#include "orgpersonnode.h"

#include <QSize>

OrganizationModel::OrganizationModel(DataManager *directory, QObject *parent)
    : BaseModel(new OrgDepNode(QStringLiteral("root"), QString(), nullptr), directory, parent)
{
}

OrgDepNode *OrganizationModel::rootDepartment() const
{
    // The cast relies on the constructor giving BaseModel an OrgDepNode as its root.
    return static_cast<OrgDepNode *>(m_root.get());
}

OrgDepNode *OrganizationModel::departmentOf(const QModelIndex &parent) const
{
    return static_cast<OrgDepNode *>(BaseModel::departmentOf(parent));
}

QModelIndex OrganizationModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    OrgDepNode *department = departmentOf(parent);
    if (!department)
        return QModelIndex();
    // A pending entry has no node an index could stand for, so entries are turned into nodes
    // first.
    department->loadPersons();
    return childIndex(department, row);
}

int OrganizationModel::rowCount(const QModelIndex &parent) const
{
    const OrgDepNode *department = departmentOf(parent);
    if (!department)
        return 0;
    return department->departmentCount() + department->getPersonCount();
}

bool OrganizationModel::canFetchMore(const QModelIndex &parent) const
{
    // The root is not offered for fetching; index() loads its members when one of its rows is
    // asked for.
    if (!parent.isValid())
        return false;
    const OrgDepNode *department = departmentOf(parent);
    return department && !department->isLoaded();
}

void OrganizationModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid())
        return;
    if (OrgDepNode *department = departmentOf(parent))
        department->loadPersons();
}

int OrganizationModel::row(BaseNode *node) const
{
    if (!node)
        return 0;
    auto *parentDepartment = dynamic_cast<OrgDepNode *>(node->parent());
    if (!parentDepartment)
        return 0;
    switch (node->nodeType()) {
    case BaseNode::Person:
    case BaseNode::Group:
        parentDepartment->loadPersons();
        // A node missing from the list gives a negative position, which is raised to row 0.
        return qMax(0, parentDepartment->indexOfPerson(node));
    case BaseNode::Department: {
        parentDepartment->loadPersons();
        const int i = parentDepartment->indexOfDepartment(static_cast<DepNode *>(node));
        // With 3 members, the sub-department at position 1 is row 3 + 1 = 4. personCount() leaves
        // pending entries out, so the sum is right only after loadPersons().
        return i < 0 ? 0 : parentDepartment->personCount() + i;
    }
    default:
        return 0;
    }
}

// The base model's rows, but lower, with the organisation's keys and counters.
QVariant OrganizationModel::data(const QModelIndex &index, int role) const
{
    BaseNode *node = getNodeByIndex(index);
    if (!node)
        return QVariant();

    if (node->nodeType() == BaseNode::Department) {
        const auto *department = static_cast<const OrgDepNode *>(node);
        switch (role) {
        case IdRole:
            return department->departmentId();
        case DepIndexRole:
            return department->orderIndex();
        case SimpleSpellRole:
            return department->initials();
        case FullSpellRole:
            return department->fullSpell();
        case OnlineCountRole:
            return department->onlineCount();
        case PersonCountRole:
            return department->memberCount();
        default:
            return BaseModel::data(index, role);
        }
    }

    // Group nodes have a row but get an empty value for every role.
    if (node->nodeType() != BaseNode::Person)
        return QVariant();
    const auto *person = static_cast<const PersonNode *>(node);
    switch (role) {
    case Qt::SizeHintRole:
        return QSize(50, 28);
    case FullSpellRole:
        return person->personData()->fullSpell();
    case SmallIconRole:
        return personIcon(person, AvatarPainter::Small);
    default:
        return BaseModel::data(index, role);
    }
}
