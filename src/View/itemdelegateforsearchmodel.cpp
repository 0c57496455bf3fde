#include "itemdelegateforsearchmodel.h"

#include "Data/basemodel.h"
#include "Data/basenode.h"
#include "Data/persondirectory.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QStyle>

namespace {

// Room between a cut text's "…" and the buttons right of it.
constexpr int ButtonGap = 4;

} // namespace

ItemDelegateForSearchModel::ItemDelegateForSearchModel(const PersonDirectory &people, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_people(people)
{
}

void ItemDelegateForSearchModel::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    QString text = index.data(Qt::DisplayRole).toString();
    const int type = index.data(NodeTypeRole).toInt();

    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    QStyleOptionViewItem::ViewItemFeatures features;
    if (type == BaseNode::Department && !index.parent().isValid()) {
        painter->fillRect(option.rect, QColor(220, 220, 220));
        features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::Alternate;
    } else {
        // The rows cannot be selected: the row the arrows or the mouse are
        // at is the view's current one, and it is drawn so.
        if ((option.state & QStyle::State_Selected) || (view && view->currentIndex() == index))
            painter->fillRect(option.rect, QColor(203, 237, 254));
        if (type == BaseNode::Person) {
            const QString department = m_people.getOrgName(index.data(IdRole).toString());
            if (!department.isEmpty())
                text += QStringLiteral("(%1)").arg(department);
        }
        features = QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay
            | QStyleOptionViewItem::Alternate;
    }

    const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    QStyleOptionViewItem item(option);
    item.icon = icon;
    item.features = features;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const QRect decoration = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &item, widget);
    QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    if (!icon.isNull()) {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : qApp->devicePixelRatio();
        const QSize size(qRound(option.decorationSize.width() * ratio),
                         qRound(option.decorationSize.height() * ratio));
        painter->drawPixmap(decoration, icon.pixmap(size, QIcon::Normal, QIcon::Off));
    }

    textRect.setLeft(textRect.left() + 3);
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
        : (option.state & QStyle::State_Active)                                 ? QPalette::Active
                                                                                : QPalette::Inactive;
    painter->save();
    painter->setPen(option.palette.color(group, QPalette::Text));
    // A long name and department end in "…" at the row's edge (the style
    // sizes the text part to a text it is not given), or short of the
    // buttons laid over the hovered row, so that the "…" stays in sight.
    int right = qMax(textRect.right(), option.rect.right() - 4);
    if (view) {
        const QWidget *viewport = view->viewport();
        for (const QWidget *over : viewport->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            const QRect covered = over->geometry();
            if (over->isVisibleTo(viewport) && covered.intersects(option.rect) && covered.left() > textRect.left())
                right = qMin(right, covered.left() - ButtonGap);
        }
    }
    textRect.setRight(right);
    const int width = right - textRect.left() + 1;
    const QString shown = painter->fontMetrics().elidedText(text, Qt::ElideRight, qMax(0, width));
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter->restore();
}
