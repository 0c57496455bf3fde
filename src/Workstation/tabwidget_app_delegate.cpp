#include "tabwidget_app_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <cmath>

namespace {

// The height of the name wrapped at words to that width, as the style lays it out.
int wrappedHeight(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(wrap);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return int(std::ceil(height));
}

// A name on two lines takes height from the icon above it, down to half the
// icon's size, so that it shows whole in the grid's one font.
void fitName(QStyleOptionViewItem *option)
{
    const QWidget *widget = option->widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int smallest = option->decorationSize.height() / 2;
    while (option->decorationSize.height() > smallest) {
        const QRect line = style->subElementRect(QStyle::SE_ItemViewItemText, option, widget);
        if (line.height() >= wrappedHeight(option->text, option->font, line.width() - 2 * margin))
            return;
        option->decorationSize -= QSize(2, 2);
    }
}

} // namespace

tabWidget_app_delegate::tabWidget_app_delegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void tabWidget_app_delegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // A name too wide for one line goes on to a second one under the icon.
    option->features |= QStyleOptionViewItem::WrapText;
    fitName(option);
    // A chosen tile shows its icon as it is; the style would tint it.
    const QPixmap plain = option->icon.pixmap(option->decorationSize);
    if (plain.isNull())
        return;
    QIcon icon(plain);
    icon.addPixmap(plain, QIcon::Selected);
    option->icon = icon;
}

void tabWidget_app_delegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const int count = index.data(Qt::UserRole + 1).toInt();
    if (count <= 0)
        return;
    const QString text = count > 999 ? QStringLiteral("999") : QString::number(count);
    const QFontMetrics metrics = painter->fontMetrics();
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    const int top = option.rect.top();
    const int right = option.rect.right();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QColor(243, 106, 9, 150));
    painter->setBrush(QColor(243, 106, 9, 255));
    const int radius = (h + 2) / 2;
    painter->drawRoundedRect(QRect(right - w - 13, top + 5, w + 8, h - 2), radius, radius);
    painter->setPen(Qt::white);
    painter->drawText(QRect(QPoint(right - w - 15, top + 3), QPoint(right - 4, top + h + 4)),
                      Qt::AlignHCenter | Qt::AlignVCenter, text);
    painter->restore();
}
