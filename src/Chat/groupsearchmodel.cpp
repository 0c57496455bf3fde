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

GroupSearchModel::GroupSearchModel(DataManager &directory, QObject *parent)
    : GroupMemberModel(directory, parent)
{
}

QVariant GroupSearchModel::memberData(const GroupMemberNode &member, int role) const
{
    switch (role) {
    case Qt::SizeHintRole: {
        // The popup's avatar and text from its style and font, which grow
        // together on a screen of more dots per inch.
        const QStyle *style = QApplication::style();
        const int avatar = style->pixelMetric(QStyle::PM_SmallIconSize);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
        const QFontMetrics metrics(QApplication::font());
        const int width = avatar + 4 * margin + metrics.horizontalAdvance(member.shownName()) + RowPadding;
        const int height = qMax(avatar, metrics.height()) + 2 * RowPadding;
        return QSize(qMax(width, 50), qMax(height, 24));
    }
    case CompletionRole:
        return member.searchKeys();
    default:
        return QVariant();
    }
}

GroupSearchNode *GroupSearchModel::member(const QString &id) const
{
    return findGroupMember<GroupSearchNode>(root(), id);
}
