#include "groupsearchmodel.h"

#include "groupsearchnode.h"
#include "groupmemberlookup.h"

#include <QApplication>
#include <QFontMetrics>
#include <QSize>
#include <QStyle>

namespace {

// Kept around each candidate's avatar and name.
constexpr int RowPadding = 4;

} // namespace

GroupSearchModel::GroupSearchModel(QObject *parent, DataManager *directory)
    : BaseModel(new DepNode(QStringLiteral("root"), nullptr), parent, directory)
{
}

QVariant GroupSearchModel::data(const QModelIndex &index, int role) const
{
    BaseNode *node = getNodeByIndex(index);
    if (!node || node->model() != this)
        return QVariant();
    const auto *member = dynamic_cast<const GroupSearchNode *>(node);
    if (!member)
        return BaseModel::data(index, role);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        return member->shownName();
    case Qt::SizeHintRole: {
        // The popup's avatar and text from its style and font, which grow
        // together on a screen of more dots per inch.
        const QStyle *style = QApplication::style();
        const int avatar = style->pixelMetric(QStyle::PM_SmallIconSize);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
        const QFontMetrics metrics(QApplication::font());
        const int width = avatar + 4 * margin + metrics.horizontalAdvance(member->shownName()) + RowPadding;
        const int height = qMax(avatar, metrics.height()) + 2 * RowPadding;
        return QSize(qMax(width, 50), qMax(height, 24));
    }
    case IdRole:
        return member->id();
    case CompletionRole:
        return QStringLiteral("%1|%2|%3").arg(member->name(), member->initials(), member->pinyin());
    case MemberRoleRole:
        return member->role();
    default:
        return BaseModel::data(index, role);
    }
}

GroupSearchNode *GroupSearchModel::member(const QString &id) const
{
    return findGroupMember<GroupSearchNode>(root(), id);
}

void GroupSearchModel::modifyName(const QString &id, const QString &name, DepNode *dep)
{
    renameGroupMember<GroupSearchNode>(this, dep ? dep : root(), id, name);
}
