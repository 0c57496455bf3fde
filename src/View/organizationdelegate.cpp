/*
 * Draws directory rows and composes the text of department rows. Painting hands the panel to the
 * widget's style, then branches on the node type: a person goes to paintPerson(), anything else
 * becomes one shortened line from departmentText(). A person's row has a tall form with the note
 * under the name and a compact one with both on a single line. The mode and the badge map are
 * fixed at construction and only read while painting.
 */
#include "organizationdelegate.h"

#include "Data/basemodel.h"
#include "Data/basenode.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QStyle>

namespace {

// An option without a widget falls back to the application's style.
QStyle *styleOf(const QStyleOptionViewItem &option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

// Draws the badges of the brand ids from x on, centred on the line; returns
// the x after the last one.
int drawBadges(const QMap<QString, QImage> &badges, QPainter *painter, const QString &brandIds, int x, int lineTop,
               int lineBottom, int advance)
{
    // Empty parts are dropped: "a;;b;" gives two ids.
    for (const QString &id : brandIds.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QImage badge = badges.value(id);
        // An id without an image leaves no gap, since x moves on only after a badge is drawn.
        if (badge.isNull())
            continue;
        // The edges are inclusive, so bottom - top - 8 is the line's height less the badge's 9. A
        // line from 10 to 29 gives (29 - 10 - 8) / 2 = 5, and the badge covers 15 to 23. The image
        // is scaled to 22 by 9 whatever its own size.
        painter->drawImage(QRect(x, lineTop + (lineBottom - lineTop - 8) / 2, 22, 9), badge);
        x += advance;
    }
    return x;
}

} // namespace

// Keeps a reference to the map, not a copy: the map must outlive the delegate, and a badge added
// to it later shows at the next paint.
organizationDelegate::organizationDelegate(int mode, const QMap<QString, QImage> &brandImages, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_mode(mode)
    , m_brandImages(brandImages)
{
}

// With 3 online of 12, mode 7 gives "Sales(3/12)", mode 3 "Sales  3/12" and mode 2 "Sales  12".
// Mode 4 alone gives the bare name, because the brackets need a count bit.
QString organizationDelegate::departmentText(const QModelIndex &index) const
{
    QString text = index.data(Qt::DisplayRole).toString();
    if (!(m_mode & (ShowOnlineCount | ShowMemberCount)))
        return text;
    text += (m_mode & CountsInParentheses) ? QStringLiteral("(") : QStringLiteral("  ");
    if (m_mode & ShowOnlineCount)
        text += index.data(OnlineCountRole).toString() + QLatin1Char('/');
    if (m_mode & ShowMemberCount)
        text += index.data(PersonCountRole).toString();
    if (m_mode & CountsInParentheses)
        text += QLatin1Char(')');
    return text;
}

void organizationDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    // The panel alone: background, hover and selection.
    if (option.widget)
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &option, painter, option.widget);

    // Greyed by the item's own flag, not by the state of the widget.
    const QPalette::ColorGroup group = !(index.flags() & Qt::ItemIsSelectable) ? QPalette::Disabled
        : (option.state & QStyle::State_Active)                                 ? QPalette::Active
                                                                                : QPalette::Inactive;
    const QColor color = option.palette.color(group, QPalette::Text);

    // One save and restore serves both branches; paintPerson() changes the pen and may return
    // early, relying on this.
    painter->save();
    if (index.data(NodeTypeRole).toInt() == BaseNode::Person) {
        paintPerson(painter, option, index, color);
    } else {
        QRect rect = QApplication::style()->subElementRect(QStyle::SE_ItemViewItemText, &option, option.widget);
        // The style sizes the text part to a text it is not given: the line
        // ends at the row's edge, and a long name in "…" where the panel
        // ends, not past it.
        rect.setRight(qMax(rect.right(), option.rect.right() - 4));
        // Where the row's edge gives 396 and the viewport is 300 wide, the line ends at 299, its
        // last pixel. A deeply indented row can start beyond that, which is why the width is held
        // at 0 below.
        if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
            rect.setRight(qMin(rect.right(), view->viewport()->width() - 1));
        painter->setPen(color);
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          painter->fontMetrics().elidedText(departmentText(index), Qt::ElideRight, qMax(0, rect.width())));
    }
    painter->restore();
}

// The colour comes by value, so fading it for the note leaves paint()'s own untouched.
void organizationDelegate::paintPerson(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index, QColor color) const
{
    // A size hint 28 high gives a 20 pixel avatar, one 60 high gives 40. An index without a hint
    // reads as height -1 and counts as small.
    const bool small = index.data(Qt::SizeHintRole).toSize().height() < 40;
    const int side = small ? 20 : 40;
    QStyleOptionViewItem item(option);
    item.features = QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay
        | QStyleOptionViewItem::Alternate;
    // Set before the style is asked, because both rectangles depend on the decoration's size and
    // the features.
    item.decorationSize = QSize(side, side);
    QStyle *style = styleOf(option);
    const QRect decoration = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &item, option.widget);
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, option.widget);

    const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    // In device pixels: a side of 40 at a ratio of 1.5 asks for 60, so the avatar stays sharp when
    // drawn into the logical rectangle.
    const int pixels = int(side * qApp->devicePixelRatio());
    painter->drawPixmap(decoration, icon.pixmap(QSize(pixels, pixels), QIcon::Normal, QIcon::Off));

    // Text longer than its line ends in an ellipsis, never cut mid-letter.
    const QFontMetrics metrics = painter->fontMetrics();
    const auto fitted = [&metrics](const QString &text, const QRect &line) {
        return metrics.elidedText(text, Qt::ElideRight, qMax(line.width(), 0));
    };
    const QString name = index.data(Qt::DisplayRole).toString();
    const QString note = index.data(NoteRole).toString();
    const QString brands = index.data(BrandIdRole).toString();
    const int L = textRect.left();
    const int T = textRect.top();
    // The style sizes the text part to a text it is not given: lines end at
    // the row's own edge, a little inside it.
    const int R = qMax(textRect.right(), option.rect.right() - 4);
    const int B = textRect.bottom();
    painter->setPen(color);

    // The form follows the height the style really gave the text, not the size hint.
    if (B - T + 1 >= 40) {
        // For T = 0 and B = 59, d is 26: the name covers 4 to 29 and the note 30 to 55, with 4
        // pixels free above and below.
        const int d = (B - T - 7) / 2;
        // Without a signature the name stands alone in the middle of the row.
        const bool noted = !note.trimmed().isEmpty();
        const QRect nameLine(QPoint(L + 5, T + 4), QPoint(R, noted ? T + d + 3 : B - 4));
        const QRect noteLine(QPoint(L + 5, T + d + 4), QPoint(R, B - 4));
        const QString shownName = fitted(name, nameLine);
        painter->drawText(nameLine, Qt::AlignLeft | Qt::AlignVCenter, shownName);
        // Starts after the shortened name, not the full one, and is centred on nameLine, so badges
        // move to the middle with a name that has no note.
        drawBadges(m_brandImages, painter, brands, L + 5 + metrics.horizontalAdvance(shownName) + 4, nameLine.top(),
                   nameLine.bottom(), 26);
        color.setAlpha(120);
        painter->setPen(color);
        painter->drawText(noteLine, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, fitted(note, noteLine));
        return;
    }

    const QRect nameLine(QPoint(L + 3, T), QPoint(R, B));
    const QString shownName = fitted(name, nameLine);
    painter->drawText(nameLine, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownName);
    // With L = 30 and a name 50 wide, badges start at 87; two of them move x to 137 and the note
    // starts at 140. Without badges the note starts at 90.
    int x = drawBadges(m_brandImages, painter, brands, L + 3 + metrics.horizontalAdvance(shownName) + 4, T, B, 25);
    x += 3;
    color.setAlpha(120);
    painter->setPen(color);
    // Name and badges may use up the row and leave this line a negative width; fitted() turns that
    // into 0.
    const QRect noteLine(QPoint(x, T), QPoint(R, B));
    painter->drawText(noteLine, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, fitted(note, noteLine));
}
