/*
 * Serves the member table from the node tree of BaseModel: index() gives each cell of a row the
 * same node, and data() reads that node by role. The column matters only for the accessible text,
 * which cellText() words per cell.
 */
#include "grouplistmodelfortable.h"

#include "View/plaintooltip.h"
#include "grouplistnodefortable.h"
#include "Data/depnode.h"

#include "Network/memberrole.h"

#include <QSize>

GroupListModelForTable::GroupListModelForTable(QObject *parent)
    : BaseModel(new DepNode(QStringLiteral("root"), nullptr), parent)
{
}

QModelIndex GroupListModelForTable::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount)
        return QModelIndex();
    // BaseModel finds the row's node, and an invalid result covers a row it does not have. The
    // node pointer is then reused with the requested column, so columns 0 to 4 of a row lead to
    // one member.
    const QModelIndex first = childIndex(departmentOf(parent), row);
    if (!first.isValid())
        return QModelIndex();
    return createIndex(row, column, first.internalPointer());
}

int GroupListModelForTable::columnCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return ColumnCount;
}

QVariant GroupListModelForTable::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const auto *node = static_cast<const BaseNode *>(index.internalPointer());
    // A node that belongs to another model is not read as a row of this one.
    if (!node || node->model() != this)
        return QVariant();
    if (node->nodeType() != BaseNode::Person)
        return BaseModel::data(index, role);
    // Only member rows are ever person nodes of this model.
    const auto *member = static_cast<const GroupListNodeFortable *>(node);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The card name answers for every column, so a view that wants the name, department or
        // title has to ask for the Member roles.
        return member->cardName();
    case Qt::ToolTipRole:
        return plainToolTip(member->cardName());
    case Qt::AccessibleTextRole:
        return cellText(member, index.column());
    case Qt::SizeHintRole:
        return QSize(50, 24);
    case IdRole:
        return member->id();
    case MemberRoleRole:
        return member->role();
    case MemberSortRole:
        return member->initials();
    case MemberNameRole:
        return member->memberName();
    case MemberDepartmentRole:
        return member->department();
    case MemberTitleRole:
        return member->title();
    default:
        return BaseModel::data(index, role);
    }
}

QString GroupListModelForTable::cellText(const GroupListNodeFortable *member, int column) const
{
    // What a screen reader says of each cell: its own column's text, and
    // a word where the painted cell is blank or a mark.
    switch (column) {
    case BadgeColumn: {
        // The arrows walk this column: the member is named before the role.
        const QString role = member->role() == MemberRole::Owner ? tr("Owner")
                           : member->role() == MemberRole::Admin ? tr("Administrator")
                                                                 : tr("Member");
        // Both texts go into one arg() call, which fills the places in a single pass: a member
        // name that itself contains %2 stays as it is.
        return tr("%1, %2").arg(member->memberName(), role);
    }
    case NameColumn:
        return member->memberName();
    case CardNameColumn:
        // Blanks count as empty for the test only. A card name of two spaces reads as "No
        // nickname", while any other is returned untrimmed.
        return member->cardName().trimmed().isEmpty() ? tr("No nickname") : member->cardName();
    case DepartmentColumn:
        return member->department().trimmed().isEmpty() ? tr("No department") : member->department();
    case TitleColumn:
        return member->title().simplified().isEmpty() ? tr("No title") : member->title();
    default:
        return QString();
    }
}
