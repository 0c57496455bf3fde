/*
 * Presents a tree of departments, persons and groups to Qt views as a one-column item model. Each
 * index carries its node as internal pointer, and the root department is the invalid index. Under
 * a department the person list (which also holds groups) comes first and the subdepartments
 * follow; index(), row() and the editing methods all rely on that order. Changes to the tree go
 * through the methods here, which announce the rows to the views before touching the nodes and
 * close the announcement afterwards.
 */
#include "basemodel.h"

#include "datamanager.h"
#include "depnode.h"
#include "groupdata.h"
#include "groupnode.h"
#include "personnode.h"

#include <QIcon>
#include <QPixmap>
#include <QSize>

BaseModel::BaseModel(DepNode *root, QObject *parent)
    : BaseModel(root, nullptr, parent)
{
}

BaseModel::BaseModel(DepNode *root, DataManager &directory, QObject *parent)
    : BaseModel(root, &directory, parent)
{
}

// Without a directory there is no painter: persons then have no icon, and groups only one made
// from their own image.
BaseModel::BaseModel(DepNode *root, DataManager *directory, QObject *parent)
    : QAbstractItemModel(parent)
    , m_root(root)
    , m_directory(directory)
{
    // data(), parent() and getNodeByIndex() turn away a node whose model() is not this one.
    if (m_root)
        m_root->setModel(this);
}

BaseModel::~BaseModel() = default;

QModelIndex BaseModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    return childIndex(departmentOf(parent), row);
}

// An invalid parent means the root. Null comes back for a person or group, which therefore has no
// child rows. The node is read through the index, so it must still be alive.
DepNode *BaseModel::departmentOf(const QModelIndex &parent) const
{
    BaseNode *node = parent.isValid() ? static_cast<BaseNode *>(parent.internalPointer()) : m_root.get();
    if (!node || node->nodeType() != BaseNode::Department)
        return nullptr;
    return static_cast<DepNode *>(node);
}

// With 3 persons and 2 departments, rows 0 to 2 are persons, row 3 is the first department, and
// row 5 gives an invalid index.
QModelIndex BaseModel::childIndex(const DepNode *department, int row) const
{
    if (!department)
        return QModelIndex();
    const int persons = department->personCount();
    if (row < persons)
        return createIndex(row, 0, department->persons().at(row));
    if (row < persons + department->departmentCount())
        return createIndex(row, 0, department->departments().at(row - persons));
    return QModelIndex();
}

QVariant BaseModel::personIcon(const PersonNode *person, AvatarPainter::UserIconSize size) const
{
    if (!m_directory)
        return QVariant();
    AvatarPainter &icons = m_directory->avatarPainter();
    const PersonData::PersonState state = person->state();
    const QImage &image = person->image();
    if (image.isNull())
        return icons.defaultIcon(state, size, AvatarPainter::PersonKind);
    return icons.icon(image, state, size);
}

// A group's own image is used as it is, neither scaled nor cached, so the icon is built anew on
// each request.
QVariant BaseModel::groupIcon(const GroupNode *group) const
{
    const QImage &image = group->image();
    if (!image.isNull())
        return QIcon(QPixmap::fromImage(image));
    if (!m_directory)
        return QVariant();
    return m_directory->avatarPainter().defaultIcon(PersonData::Online, AvatarPainter::Medium, group->getGroupType());
}

QModelIndex BaseModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return QModelIndex();
    BaseNode *node = static_cast<BaseNode *>(index.internalPointer());
    if (!node || node->model() != this)
        return QModelIndex();
    DepNode *p = node->parent();
    // Top-level nodes report an invalid parent, since the root is not shown as a row.
    if (!p || p == root())
        return QModelIndex();
    // The row is the parent's place within its own parent, not that of the node asked about.
    return createIndex(row(p), 0, p);
}

int BaseModel::rowCount(const QModelIndex &parent) const
{
    const DepNode *department = departmentOf(parent);
    return department ? department->personCount() + department->departmentCount() : 0;
}

int BaseModel::columnCount(const QModelIndex &) const
{
    return 1;
}

// Answers true for an empty department too, although rowCount() gives 0 for it, so a view may
// offer to expand it.
bool BaseModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return true;
    const BaseNode *node = static_cast<const BaseNode *>(parent.internalPointer());
    return node && node->nodeType() == BaseNode::Department;
}

// Roles a node kind does not supply yield an empty QVariant. Departments have no decoration, and
// StateRole is answered for persons only.
QVariant BaseModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    BaseNode *node = static_cast<BaseNode *>(index.internalPointer());
    if (!node || node->model() != this)
        return QVariant();

    switch (node->nodeType()) {
    case BaseNode::Department: {
        const DepNode *department = static_cast<const DepNode *>(node);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::StatusTipRole:
            return department->name();
        case Qt::SizeHintRole:
            return QSize(50, 28);
        case NodeTypeRole:
            return int(BaseNode::Department);
        default:
            return QVariant();
        }
    }
    case BaseNode::Person: {
        const PersonNode *person = static_cast<const PersonNode *>(node);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::StatusTipRole:
            return person->name();
        case Qt::DecorationRole:
            return personIcon(person, AvatarPainter::Medium);
        case Qt::SizeHintRole:
            return QSize(50, 60);
        case NodeTypeRole:
            return int(BaseNode::Person);
        case StateRole:
            return int(person->state());
        case IdRole:
            return person->id();
        case NoteRole:
            return person->note();
        case BrandIdRole:
            return person->brandid();
        case AccountStateRole:
            return person->getAccState();
        default:
            return QVariant();
        }
    }
    case BaseNode::Group: {
        const GroupNode *group = static_cast<const GroupNode *>(node);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::StatusTipRole:
            return group->name();
        case Qt::DecorationRole:
            return groupIcon(group);
        case Qt::SizeHintRole:
            return QSize(50, 60);
        case NodeTypeRole:
            return int(BaseNode::Group);
        case IdRole:
            return group->id();
        case NoteRole:
            return group->groupData()->description();
        default:
            return QVariant();
        }
    }
    default:
        return QVariant();
    }
}

// The inverse of childIndex(): with 3 persons, the department at place 1 is row 4. A null node,
// one without a parent and one its parent does not list all give 0, so 0 does not prove that the
// node is there.
int BaseModel::row(BaseNode *node) const
{
    if (!node)
        return 0;
    const DepNode *p = node->parent();
    if (!p)
        return 0;
    if (node->nodeType() == BaseNode::Department) {
        const int i = p->indexOfDepartment(static_cast<DepNode *>(node));
        return i < 0 ? 0 : i + p->personCount();
    }
    // Every other kind of node (conversations too) is a leaf of the person list.
    return qMax(0, p->indexOfPerson(node));
}

DepNode *BaseModel::parent(BaseNode *node) const
{
    return node ? node->parent() : nullptr;
}

// The node's model is not checked, so callers pass only nodes of this tree. The root and null both
// give the invalid index.
QModelIndex BaseModel::getIndexByNode(BaseNode *node) const
{
    if (!node || node == root())
        return QModelIndex();
    return createIndex(row(node), 0, node);
}

BaseNode *BaseModel::getNodeByIndex(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    BaseNode *node = static_cast<BaseNode *>(index.internalPointer());
    return node && node->model() == this ? node : nullptr;
}

// Must be paired with velEndResetModel(). Between the two calls the tree may change freely;
// indexes held from before are invalid afterwards.
void BaseModel::velBeginResetModel()
{
    beginResetModel();
}

void BaseModel::velEndResetModel()
{
    endResetModel();
}

QModelIndex BaseModel::departmentIndex(DepNode *department) const
{
    return department == root() ? QModelIndex() : getIndexByNode(department);
}

// A null department means the root, here and in the other editing methods, so the model needs a
// root then. With 4 persons the new one becomes row 4 and the subdepartments move down by one.
void BaseModel::addPerson(BaseNode *node, DepNode *department)
{
    DepNode *target = department ? department : m_root.get();
    const int n = target->personCount();
    beginInsertRows(departmentIndex(target), n, n);
    target->addPerson(node);
    endInsertRows();
}

// position must lie between 0 and the person count, or the row announced would not match the list.
void BaseModel::insertPerson(BaseNode *node, int position, DepNode *department)
{
    DepNode *target = department ? department : m_root.get();
    beginInsertRows(departmentIndex(target), position, position);
    target->insertPerson(node, position);
    endInsertRows();
}

void BaseModel::removePerson(int i, DepNode *department)
{
    DepNode *target = department ? department : m_root.get();
    // i must be an existing place in the person list, because the removal is announced before
    // takePersonAt() is asked.
    beginRemoveRows(departmentIndex(target), i, i);
    // Freed before the rows are reported gone.
    if (const std::unique_ptr<BaseNode> node{target->takePersonAt(i)})
        node->setModel(nullptr);
    endRemoveRows();
}

void BaseModel::addPersons(const QVector<BaseNode *> &nodes, DepNode *department)
{
    // An empty list would announce a last row before the first. With 4 persons and 3 new nodes the
    // rows are 4 to 6.
    if (nodes.isEmpty())
        return;
    DepNode *target = department ? department : m_root.get();
    const int n = target->personCount();
    beginInsertRows(departmentIndex(target), n, n + nodes.size() - 1);
    for (BaseNode *node : nodes)
        target->addPerson(node);
    endInsertRows();
}

// Frees the nodes it takes out, so the pointers in gone must not be used afterwards. A single node
// is removed as one row, which lets views keep their selection and expanded branches.
void BaseModel::removePersons(const QSet<const BaseNode *> &gone, DepNode *department)
{
    DepNode *target = department ? department : m_root.get();
    if (gone.size() == 1) {
        const int row = target->indexOfPerson(*gone.constBegin());
        if (row >= 0)
            removePerson(row, target);
        return;
    }
    if (gone.isEmpty())
        return;
    // Several nodes may lie scattered through the list, so one reset stands in for many separate
    // row removals.
    beginResetModel();
    for (BaseNode *node : target->takePersons(gone)) {
        const std::unique_ptr<BaseNode> owned(node);
        owned->setModel(nullptr);
    }
    endResetModel();
}

// Here to is the row the node has after the move.
void BaseModel::movePerson(int from, int to, DepNode *department)
{
    DepNode *target = department ? department : m_root.get();
    const QModelIndex parentIndex = departmentIndex(target);
    if (from == to) {
        const QModelIndex i = index(from, 0, parentIndex);
        // Nothing moves, but the row is still reported as changed; the empty role list means that
        // any role may differ.
        emit dataChanged(i, i, {});
        return;
    }
    // Qt counts the destination before the node is taken out, so moving 1 to 3 passes 4, while
    // moving 3 to 1 passes 1. If Qt refuses the move, the tree is left as it was.
    if (!beginMoveRows(parentIndex, from, from, parentIndex, from < to ? to + 1 : to))
        return;
    BaseNode *node = target->takePersonAt(from);
    target->insertPerson(node, to);
    endMoveRows();
}

void BaseModel::addDepartment(DepNode *child, DepNode *department)
{
    DepNode *target = department ? department : m_root.get();
    // A new department goes after all persons and existing departments, so no other row shifts.
    const int r = target->personCount() + target->departmentCount();
    beginInsertRows(departmentIndex(target), r, r);
    target->addDepartment(child);
    endInsertRows();
}

// position counts departments only: with 3 persons, position 1 is row 4.
void BaseModel::insertDepartment(DepNode *child, int position, DepNode *department)
{
    DepNode *target = department ? department : m_root.get();
    const int r = target->personCount() + position;
    beginInsertRows(departmentIndex(target), r, r);
    target->insertDepartment(child, position);
    endInsertRows();
}

// i counts departments only, as in insertDepartment(). The department is taken out and freed
// inside the announced removal, and for the views its whole subtree goes with the one row.
void BaseModel::removeDepartment(int i, DepNode *department)
{
    DepNode *target = department ? department : m_root.get();
    const int r = target->personCount() + i;
    beginRemoveRows(departmentIndex(target), r, r);
    if (const std::unique_ptr<DepNode> child{target->takeDepartmentAt(i)})
        child->setModel(nullptr);
    endRemoveRows();
}

void BaseModel::updateData(const QModelIndex &index, QVector<int> roles)
{
    emit dataChanged(index, index, roles);
}

// The root has no index to report, so a change to it is ignored. An empty role list tells views to
// refresh everything about the row.
void BaseModel::updateData(BaseNode *node, QVector<int> roles)
{
    if (!node || node == root())
        return;
    const QModelIndex i = getIndexByNode(node);
    emit dataChanged(i, i, roles);
}

// Asks for a repaint of the node's icon and then of each department above it. For a person in a
// department under the root, two rows are reported: the person and the department. The walk ends
// at the root, whose index is invalid; a node without a parent reports nothing.
void BaseModel::updateState(BaseNode *node)
{
    const QVector<int> roles{Qt::DecorationRole};
    QModelIndex idx = getIndexByNode(node);
    DepNode *p = node ? node->parent() : nullptr;
    while (p) {
        if (!idx.isValid())
            break;
        emit dataChanged(idx, idx, roles);
        idx = departmentIndex(p);
        p = p->parent();
    }
}
