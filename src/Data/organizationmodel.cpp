#include "organizationmodel.h"

#include "orgdepnode.h"
#include "orgpersonnode.h"
#include "Tool/usericonprovider.h"

#include <QSize>

namespace {

QVariant avatar(const PersonNode *person, UserIconProvider::UserIconSize size)
{
    UserIconProvider *icons = UserIconProvider::m_defaultIconProvider;
    if (!icons)
        return QVariant();
    const PersonData::PersonState state = person->state();
    const QImage &image = person->image();
    if (image.isNull())
        return icons->defaultIcon(state, size, 5);
    return icons->icon(image, state, size);
}

} // namespace

OrganizationModel::OrganizationModel(QObject *parent)
    : BaseModel(new OrgDepNode(QStringLiteral("root"), QString(), nullptr), parent)
{
}

OrgDepNode *OrganizationModel::rootDepartment() const
{
    return static_cast<OrgDepNode *>(m_root);
}

OrgDepNode *OrganizationModel::departmentOf(const QModelIndex &parent) const
{
    BaseNode *node = parent.isValid() ? static_cast<BaseNode *>(parent.internalPointer()) : m_root;
    if (!node || node->nodeType() != BaseNode::Department)
        return nullptr;
    return static_cast<OrgDepNode *>(node);
}

QModelIndex OrganizationModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    OrgDepNode *department = departmentOf(parent);
    if (!department)
        return QModelIndex();
    department->loadPersons();
    const int persons = department->personCount();
    if (row < persons)
        return createIndex(row, 0, department->persons().at(row));
    if (row < persons + department->departmentCount())
        return createIndex(row, 0, department->departments().at(row - persons));
    return QModelIndex();
}

int OrganizationModel::rowCount(const QModelIndex &parent) const
{
    const OrgDepNode *department = departmentOf(parent);
    if (!department)
        return 0;
    return department->departmentCount() + department->getPersonCount();
}

bool OrganizationModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return true;
    const BaseNode *node = static_cast<const BaseNode *>(parent.internalPointer());
    return node && node->nodeType() == BaseNode::Department;
}

bool OrganizationModel::canFetchMore(const QModelIndex &parent) const
{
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
        return qMax(0, parentDepartment->indexOfPerson(node));
    case BaseNode::Department: {
        parentDepartment->loadPersons();
        const int i = parentDepartment->indexOfDepartment(static_cast<DepNode *>(node));
        return i < 0 ? 0 : parentDepartment->personCount() + i;
    }
    default:
        return 0;
    }
}

QVariant OrganizationModel::data(const QModelIndex &index, int role) const
{
    BaseNode *node = getNodeByIndex(index);
    if (!node)
        return QVariant();

    if (node->nodeType() == BaseNode::Department) {
        const auto *department = static_cast<const OrgDepNode *>(node);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::StatusTipRole:
            return department->name();
        case Qt::SizeHintRole:
            return QSize(50, 28);
        case NodeTypeRole:
            return int(BaseNode::Department);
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
            return QVariant();
        }
    }

    if (node->nodeType() != BaseNode::Person)
        return QVariant();
    const auto *person = static_cast<const PersonNode *>(node);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::StatusTipRole:
        return person->name();
    case Qt::DecorationRole:
        return avatar(person, UserIconProvider::Medium);
    case Qt::SizeHintRole:
        return QSize(50, 28);
    case NodeTypeRole:
        return int(BaseNode::Person);
    case StateRole:
        return int(person->state());
    case IdRole:
        return person->id();
    case NoteRole:
        return person->note();
    case FullSpellRole:
        return person->personData()->fullSpell();
    case BrandIdRole:
        return person->brandid();
    case SmallIconRole:
        return avatar(person, UserIconProvider::Small);
    case AccountStateRole:
        return person->getAccState();
    default:
        return QVariant();
    }
}
