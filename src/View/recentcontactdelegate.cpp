/*
 * Draws a conversation row: avatar, name and time above, last text and unread badge below. paint()
 * fills the background, then has rowLayout() work out the rectangles and shortened texts, and
 * draws them in turn. rowLayout() gets the font metrics and the current time as arguments and
 * touches no painter, so a layout can be had without painting. A time or badge that is not shown
 * leaves its rectangle null, which paint() checks.
 */
#include "recentcontactdelegate.h"

#include "Data/basemodel.h"
#include "Data/recentmodel.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

RecentContactDelegate::RecentContactDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QString RecentContactDelegate::timeText(const QDateTime &time, const QDateTime &now)
{
    return RecentModel::timeText(time, now);
}

RecentContactDelegate::RowLayout RecentContactDelegate::rowLayout(const QStyleOptionViewItem &option,
                                                                  const QModelIndex &index,
                                                                  const QFontMetrics &metrics, const QDateTime &now)
{
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    RowLayout row;

    QStyleOptionViewItem decorated(option);
    decorated.icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    decorated.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration
        | QStyleOptionViewItem::Alternate;
    const QRect d = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &decorated, nullptr);
    // Only the avatar moves 5 to the right; the other parts are still measured from d, so the
    // texts start 10 pixels after it.
    row.avatar = QRect(d.x() + 5, d.y(), d.width(), d.height());

    const int half = d.height() / 2;
    const int left = d.right() + 15;
    // The row's right edge: the view's width less a scroll bar shown beside it.
    const int w = option.rect.right() + 1;

    // Time of the newest message, when the list is wide enough for it.
    int tw = 0;
    // With w = 300 and a time 40 wide, the time covers 245 to 284 and leaves 15 pixels at the
    // edge.
    if (w >= 201) {
        row.timeText = timeText(index.data(RecentTimeRole).toDateTime(), now);
        tw = metrics.horizontalAdvance(row.timeText);
        row.time = QRect(w - 15 - tw, d.y(), tw, half);
    }

    // Name, ending where the time begins.
    const int nameWidth = w - d.right() - 30 - tw;
    // In the same row with d.right() = 50, the name starts at 65 and is 180 wide, so it ends at
    // 244, right before the time. Without a time it runs on to 284.
    row.name = QRect(left, d.y(), nameWidth, half);
    row.nameText = metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, nameWidth);

    // Last text, and the unread badge at its end.
    QString last = index.data(NoteRole).toString();
    // U+2028 is Unicode's line separator; as a space it cannot break the single line.
    last.replace(QChar(0x2028), QLatin1Char(' '));
    const int unread = index.data(UnreadCountRole).toInt();
    int textWidth = w - d.right() - 15;
    // A count of 0 or less shows no badge, and 1200 shows as 999.
    if (unread >= 1) {
        row.badgeText = QString::number(qMin(unread, 999));
        const int bw = metrics.horizontalAdvance(row.badgeText);
        const int bh = metrics.height();
        // Centred at three quarters of the avatar's height. With w = 300, digits 20 wide and a
        // font 14 high, the badge is 32 by 16 and covers 258 to 289. With d.right() = 50 the text
        // then gets 193 pixels and ends at 257.
        row.badge = QRect(w - 22 - bw, d.y() + (3 * d.height()) / 4 - (bh + 2) / 2, bw + 12, bh + 2);
        textWidth = row.badge.left() - d.right() - 15;
    }
    row.text = QRect(left, d.y() + half, textWidth, half);
    row.lastText = metrics.elidedText(last, Qt::ElideRight, textWidth);
    return row;
}

void RecentContactDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    painter->save();

    // Background.
    if (index.data(AlwaysTopRole).toBool()) {
        // This branch skips the style's panel, so selection and hover need their own greys;
        // selection outranks hover.
        int grey = 245;
        if (option.state & QStyle::State_Selected)
            grey = 214;
        else if (option.state & QStyle::State_MouseOver)
            grey = 225;
        painter->fillRect(option.rect, QColor(grey, grey, grey));
        const QPoint corner = option.rect.topLeft();
        QPolygon mark;
        mark << corner << corner + QPoint(0, 8) << corner + QPoint(8, 0);
        painter->drawConvexPolygon(mark);
        QPainterPath path;
        path.addPolygon(mark);
        painter->fillPath(path, QColor(0, 174, 255));
    } else {
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
    }

    // Taken from the font that draws the texts, so the measured widths fit them.
    const QFontMetrics metrics = painter->fontMetrics();
    const RowLayout row = rowLayout(option, index, metrics, QDateTime::currentDateTime());

    // Avatar.
    const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    const qreal ratio = qApp->devicePixelRatio();
    // Asks for device pixels: a decoration 40 wide at a ratio of 1.5 needs 60.
    const QSize pixels(qRound(option.decorationSize.width() * ratio),
                       qRound(option.decorationSize.height() * ratio));
    const QPixmap avatar = icon.pixmap(pixels, QIcon::Normal, QIcon::Off);
    painter->drawPixmap(row.avatar, avatar, avatar.rect());

    QPalette::ColorGroup group = QPalette::Active;
    if (!(option.state & QStyle::State_Enabled))
        group = QPalette::Disabled;
    else if (!(option.state & QStyle::State_Active))
        group = QPalette::Inactive;
    QColor color = option.palette.color(group, QPalette::Text);

    if (!row.time.isNull()) {
        color.setAlpha(100);
        painter->setPen(color);
        painter->drawText(row.time, Qt::AlignRight | Qt::AlignVCenter, row.timeText);
    }

    // The time may have faded the colour; the name needs it opaque again.
    color.setAlpha(255);
    painter->setPen(color);
    painter->drawText(row.name, Qt::AlignLeft | Qt::AlignVCenter, row.nameText);

    // Stays on until restore(), for the round ends of the badge.
    painter->setRenderHint(QPainter::Antialiasing);

    if (!row.badge.isNull()) {
        const QRect b = row.badge;
        const int bh = metrics.height();
        painter->setPen(QColor(243, 106, 9, 150));
        painter->setBrush(QColor(243, 106, 9));
        const int radius = (bh + 2) / 2;
        // Painted 2 pixels inside the badge's rectangle. For a font 14 high the shape is 12 high
        // and the radius 8, which Qt limits to half the height, so the ends are half circles.
        painter->drawRoundedRect(QRect(b.left() + 2, b.top() + 2, b.width() - 4, bh - 2), radius, radius,
                                 Qt::AbsoluteSize);
        painter->setPen(QColor(255, 255, 255));
        painter->drawText(b, Qt::AlignHCenter | Qt::AlignVCenter, row.badgeText);
    }
    // The badge left a white pen, so the text colour is set again, fainter than the name but
    // stronger than the time.
    color.setAlpha(150);
    painter->setPen(color);
    painter->drawText(row.text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, row.lastText);

    painter->restore();
}
