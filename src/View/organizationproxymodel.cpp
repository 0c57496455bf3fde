/*
 * Sorts and filters a source tree and decides the height and icon size its rows report. Comparison
 * reads department nodes directly where the source allows it and goes through roles otherwise.
 * Whether a person's row is large depends on the icon state and on the selection model's current
 * index, so a change of current row is announced as a change of size. The setters store a flag and
 * then invalidate what depends on it, the filter alone or the sorting too.
 */
#include "organizationproxymodel.h"

#include "Data/basemodel.h"
#include "Data/basenode.h"
#include "Data/organizationmodel.h"
#include "Data/orgdepnode.h"
#include "Data/persondata.h"

#include <QItemSelectionModel>
#include <QSize>

namespace {

int typeOf(const QModelIndex &index)
{
    return index.data(NodeTypeRole).toInt();
}

bool isOnline(const QModelIndex &index)
{
    return index.data(StateRole).toInt() != PersonData::Offline;
}

} // namespace

organizationProxyModel::organizationProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // Another kind of source model makes the cast null, and comparison then works by roles.
    connect(this, &QAbstractProxyModel::sourceModelChanged, this,
            [this] { m_organization = qobject_cast<const OrganizationModel *>(sourceModel()); });
}

const OrgDepNode *organizationProxyModel::departmentAt(const QModelIndex &sourceIndex) const
{
    // Only the organisation model's own indexes reach getNodeByIndex(); null sends lessThan() to
    // its role-based path.
    if (!m_organization || sourceIndex.model() != m_organization)
        return nullptr;
    const BaseNode *node = m_organization->getNodeByIndex(sourceIndex);
    // Every department of the organisation's model is one of its own.
    return node && node->nodeType() == BaseNode::Department ? static_cast<const OrgDepNode *>(node) : nullptr;
}

// The old connection goes first, so a replaced model no longer resizes rows and setting the same
// one twice does not connect it twice. Null is accepted and leaves no current row to enlarge. The
// model has to work on this proxy's indexes, since isLarge() compares them directly.
void organizationProxyModel::setSelectionModel(QItemSelectionModel *selectionModel)
{
    if (m_selectionModel)
        disconnect(m_selectionModel, &QItemSelectionModel::currentChanged, this,
                   &organizationProxyModel::onCurrentChanged);
    m_selectionModel = selectionModel;
    if (m_selectionModel)
        connect(m_selectionModel, &QItemSelectionModel::currentChanged, this,
                &organizationProxyModel::onCurrentChanged);
}

void organizationProxyModel::setIconState(int state)
{
    m_iconState = state;
    invalidate();
}

void organizationProxyModel::setShowOnline(bool hide)
{
    m_hideOffline = hide;
    // Hiding does not affect the order, so refiltering is enough; the two order setters below need
    // the full invalidate().
    invalidateFilter();
}

void organizationProxyModel::setOnlineFirst(bool onlineFirst)
{
    // An unchanged value must not cost a new sort of the whole tree.
    if (onlineFirst == m_onlineFirst)
        return;
    m_onlineFirst = onlineFirst;
    invalidate();
}

void organizationProxyModel::setPersonFirst(bool personFirst)
{
    m_personFirst = personFirst;
    invalidate();
}

bool organizationProxyModel::hasChildren(const QModelIndex &parent) const
{
    // A department keeps its expander even when every row in it is filtered.
    if (!parent.isValid() || !parent.model())
        return true;
    return typeOf(parent) == BaseNode::Department;
}

bool organizationProxyModel::isLarge(const QModelIndex &index) const
{
    if (m_iconState == AllLarge)
        return true;
    return m_iconState == CurrentLarge && m_selectionModel
        && m_selectionModel->currentIndex() == index;
}

QVariant organizationProxyModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::SizeHintRole) {
        const int type = typeOf(index);
        // An index without a node type reads as 0 and gets the low row too.
        if (type == 0 || type == BaseNode::Department)
            return QSize(50, 28);
        // organizationDelegate takes a hint under 40 as small, so 28 leads to its 20 pixel avatar
        // and 60 to the 40 pixel one.
        return isLarge(index) ? QSize(50, 60) : QSize(50, 28);
    }
    // Only the icon of a row that is not large is swapped; departments and large rows keep the
    // source's decoration.
    if (role == Qt::DecorationRole && typeOf(index) != BaseNode::Department && !isLarge(index))
        return QSortFilterProxyModel::data(index, SmallIconRole);
    return QSortFilterProxyModel::data(index, role);
}

bool organizationProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // A department with a negative order index shows as a row but lists nothing.
    if (sourceParent.data(DepIndexRole).toInt() < 0)
        return false;
    // Top-level rows get here because an invalid parent reads as order index 0, and they stay
    // whatever their state. Deeper down only persons are hidden: a department stays even when its
    // members are all offline.
    if (!m_hideOffline || !sourceParent.isValid())
        return true;
    const QModelIndex row = sourceParent.model()->index(sourceRow, 0, sourceParent);
    if (typeOf(row) != BaseNode::Person)
        return true;
    return isOnline(row);
}

bool organizationProxyModel::filterAcceptsColumn(int, const QModelIndex &) const
{
    return true;
}

// Compares by type first, then departments by order index and id, persons by presence if wanted,
// order index, full spelling and id. Ending on the id gives rows with otherwise equal keys a fixed
// order. A descending sort reverses the whole chain, type and presence included.
bool organizationProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Read from the nodes, not a variant per key: a wide level sorts a
    // hundred thousand departments in one go.
    if (const OrgDepNode *leftDepartment = departmentAt(left)) {
        if (const OrgDepNode *rightDepartment = departmentAt(right)) {
            // The same keys as the department branch below, which serves other sources; a change
            // of order belongs in both.
            if (leftDepartment->orderIndex() != rightDepartment->orderIndex())
                return leftDepartment->orderIndex() < rightDepartment->orderIndex();
            return leftDepartment->departmentId() < rightDepartment->departmentId();
        }
    }
    const int leftType = typeOf(left);
    const int rightType = typeOf(right);
    // With persons first the higher type value sorts first, otherwise the lower.
    if (leftType < rightType)
        return !m_personFirst;
    if (leftType > rightType)
        return m_personFirst;

    if (leftType == BaseNode::Department) {
        const int leftIndex = left.data(DepIndexRole).toInt();
        const int rightIndex = right.data(DepIndexRole).toInt();
        if (leftIndex != rightIndex)
            return leftIndex < rightIndex;
        return left.data(IdRole).toString() < right.data(IdRole).toString();
    }

    if (m_onlineFirst) {
        const bool leftOnline = isOnline(left);
        // Presence decides only where it differs; two online colleagues go on to the order index.
        if (leftOnline != isOnline(right))
            return leftOnline;
    }
    const int leftIndex = left.data(DepIndexRole).toInt();
    const int rightIndex = right.data(DepIndexRole).toInt();
    if (leftIndex != rightIndex)
        return leftIndex < rightIndex;
    const QString leftSpell = left.data(FullSpellRole).toString();
    const QString rightSpell = right.data(FullSpellRole).toString();
    if (leftSpell == rightSpell)
        return left.data(IdRole).toString() < right.data(IdRole).toString();
    return leftSpell < rightSpell;
}

void organizationProxyModel::onCurrentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The row just left shrinks and the new one grows, so the view has to measure both again. At
    // the first or last change one of them may be invalid.
    for (const QModelIndex &index : {current, previous}) {
        if (index.isValid() && typeOf(index) == BaseNode::Person)
            emit dataChanged(index, index, {Qt::SizeHintRole});
    }
}
