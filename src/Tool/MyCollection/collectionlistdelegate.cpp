#include "collectionlistdelegate.h"

#include "collectionmodel.h"
#include "Data/cloudfileinfo.h"
#include "Text/styletextbrowser.h"

#include <QApplication>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>

namespace {

const int ThumbSide = 40;
const QColor greyInk(0x99, 0x99, 0x99);

QString thumbKey(const QString &path)
{
    return QStringLiteral("collection:thumb:") + path;
}

} // namespace

Collection_list_delegate::Collection_list_delegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QPixmap Collection_list_delegate::thumbnail(const QString &path)
{
    QPixmap pixmap;
    if (path.isEmpty() || QPixmapCache::find(thumbKey(path), &pixmap))
        return pixmap;
    QImageReader reader(path);
    // Squeezed to the square whatever its shape; decoded at that size.
    reader.setScaledSize(QSize(ThumbSide, ThumbSide));
    const QImage image = reader.read();
    if (image.isNull())
        return pixmap;
    pixmap = QPixmap::fromImage(image);
    QPixmapCache::insert(thumbKey(path), pixmap);
    return pixmap;
}

void Collection_list_delegate::forgetThumbnail(const QString &path)
{
    QPixmapCache::remove(thumbKey(path));
}

void Collection_list_delegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);

    QStyleOptionViewItem decorated(option);
    decorated.icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    decorated.features = QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay
        | QStyleOptionViewItem::Alternate;
    const QRect d = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &decorated, nullptr);
    const qreal ratio = widget ? widget->devicePixelRatioF() : qApp->devicePixelRatio();
    const QSize pixels(qRound(option.decorationSize.width() * ratio), qRound(option.decorationSize.height() * ratio));
    const QPixmap avatar = decorated.icon.pixmap(pixels, QIcon::Normal, QIcon::Off);
    painter->drawPixmap(d.translated(6, 0), avatar);

    QPalette::ColorGroup group = QPalette::Active;
    if (!(option.state & QStyle::State_Enabled))
        group = QPalette::Disabled;
    else if (!(option.state & QStyle::State_Active))
        group = QPalette::Inactive;

    painter->save();
    painter->setPen(option.palette.color(group, QPalette::Text));
    const QFontMetrics metrics = painter->fontMetrics();
    const int h = metrics.height();
    const Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    auto box = [&metrics, h](int x, int y, const QString &text) {
        return QRect(x, y, metrics.horizontalAdvance(text) + 5, h + 2);
    };

    const QString name = index.data(Qt::DisplayRole).toString();
    const QRect n = box(d.right() + 26, d.top(), name);
    painter->drawText(n, align, name);

    const QString date = index.data(CollectionTimeRole).toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    painter->setPen(greyInk);
    const int viewWidth = widget ? widget->width() : option.rect.right() + 1;
    const int dateWidth = metrics.horizontalAdvance(date);
    painter->drawText(QRect(viewWidth - dateWidth - 11, n.top(), dateWidth + 5, h + 2), align, date);

    const int top = n.bottom() + 2;
    const int single = int(align) | Qt::TextSingleLine;
    // The summary ends where the date does, with an ellipsis when it is longer.
    auto drawSummary = [&](int left) {
        QString summary = index.data(CollectionSummaryRole).toString();
        summary.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const int room = viewWidth - 6 - left - 5;
        summary = metrics.elidedText(summary, Qt::ElideRight, qMax(room, 0));
        painter->drawText(box(left, top, summary), single, summary);
    };
    switch (index.data(CollectionKindRole).toInt()) {
    case collectMsgInfo::Text:
    case collectMsgInfo::Voice:
    case collectMsgInfo::Video:
        drawSummary(n.left());
        break;
    case collectMsgInfo::Picture: {
        const QPixmap thumb = thumbnail(index.data(CollectionPictureRole).toString());
        if (!thumb.isNull())
            painter->drawPixmap(QRect(n.left(), top, ThumbSide, ThumbSide), thumb);
        drawSummary(n.left() + ThumbSide + 1);
        break;
    }
    case collectMsgInfo::File: {
        const QString fileName = index.data(CollectionFileNameRole).toString();
        const QPixmap icon = StyleTextBrowser::getFilePixmap(fileName);
        painter->drawPixmap(n.left(), top, icon);
        const int left = n.left() + icon.width() + 1;
        painter->drawText(box(left, top, fileName), align, fileName);
        const QString size = LLtoString(index.data(CollectionFileSizeRole).value<quint64>());
        painter->drawText(box(left, top + h + 3, size), align, size);
        break;
    }
    default:
        break;
    }
    painter->restore();
}
