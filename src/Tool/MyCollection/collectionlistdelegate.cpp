#include "collectionlistdelegate.h"

#include "collectionmodel.h"
#include "Data/cloudfileinfo.h"
#include "Data/picturedecodeservice.h"
#include "Text/styletextbrowser.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmapCache>

namespace {

const int ThumbSide = 40;
// A file's icon is drawn at its own size up to this square.
const int FileIconSide = 32;
// Kept free above and below a row's content.
const int RowMargin = 6;
// The sender name ends at least this far before the date.
const int DateGap = 6;
// More than a row can show of a name or a summary; the rest of what the
// server sent is not measured at every paint.
const int MaxDrawnChars = 200;
const QColor greyInk(0x99, 0x99, 0x99);

// The name line and what a row shows under it, whatever the kind: the
// thumbnail, the file's icon, or the file's name over its size.
int contentHeight(const QFontMetrics &metrics)
{
    const int line = metrics.height() + 2;
    return line + 2 + qMax(qMax(ThumbSide, FileIconSide), 2 * line + 1);
}

QString thumbKey(const QString &path)
{
    return QStringLiteral("collection:thumb:") + path;
}

} // namespace

Collection_list_delegate::Collection_list_delegate(PictureDecodeService &pictures, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_pictures(pictures)
{
}

QPixmap Collection_list_delegate::thumbnail(const QString &path) const
{
    QPixmap pixmap;
    if (path.isEmpty() || QPixmapCache::find(thumbKey(path), &pixmap) || m_decoding.contains(path)
        || m_unreadable.contains(path))
        return pixmap;
    m_decoding.insert(path);
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    auto *self = const_cast<Collection_list_delegate *>(this);
    m_pictures.decodeFile(path, QSize(ThumbSide, ThumbSide) * ratio, self,
                          [self, path](const QImage &image) { self->thumbnailDecoded(path, image); });
    return pixmap;
}

void Collection_list_delegate::thumbnailDecoded(const QString &path, const QImage &image)
{
    if (!m_decoding.remove(path))
        return;
    if (image.isNull()) {
        m_unreadable.insert(path);
        return;
    }
    // Squeezed to the square whatever its shape.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap = QPixmap::fromImage(
        image.scaled(QSize(ThumbSide, ThumbSide) * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    QPixmapCache::insert(thumbKey(path), pixmap);
    emit thumbnailReady(path);
}

void Collection_list_delegate::forgetThumbnail(const QString &path)
{
    QPixmapCache::remove(thumbKey(path));
    m_unreadable.remove(path);
    // A decode of the earlier file, still on its way, is not taken.
    m_decoding.remove(path);
}

QSize Collection_list_delegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // One height for every kind: the view measures only its first row.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(qMax(size.height(), contentHeight(option.fontMetrics) + 2 * RowMargin));
    return size;
}

void Collection_list_delegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);

    const QFontMetrics &metrics = option.fontMetrics;
    const int h = metrics.height();
    // The content stands at the same height in every row, centred in it.
    const int top = option.rect.top() + qMax(0, (option.rect.height() - contentHeight(metrics)) / 2);

    QStyleOptionViewItem decorated(option);
    decorated.icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    decorated.features = QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay
        | QStyleOptionViewItem::Alternate;
    QRect d = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &decorated, nullptr);
    d.moveTop(top);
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
    painter->setFont(option.font);
    painter->setPen(option.palette.color(group, QPalette::Text));
    const Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    const int single = int(align) | Qt::TextSingleLine;
    auto box = [&metrics, h](int x, int y, const QString &text) {
        return QRect(x, y, metrics.horizontalAdvance(text) + 5, h + 2);
    };
    // The row's own edge, not the view's: a scroll bar narrows the row.
    const int right = option.rect.right() + 1;
    // One line of text from left to end, with an ellipsis when it is longer.
    auto fitted = [&](const QString &text, int left, int end) {
        QString line = text.left(MaxDrawnChars);
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return metrics.elidedText(line, Qt::ElideRight, qMax(end - left, 0));
    };
    // Text under the name line ends where the date does.
    const int textEnd = right - 11;

    // The date keeps its width; a long name gives way to it.
    const QString date = index.data(CollectionTimeRole).toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    const int dateWidth = metrics.horizontalAdvance(date);
    const QRect dateBox(right - dateWidth - 11, top, dateWidth + 5, h + 2);
    const int nameLeft = d.right() + 26;
    const QString name = fitted(index.data(Qt::DisplayRole).toString(), nameLeft, dateBox.left() - DateGap);
    const QRect n = box(nameLeft, top, name);
    painter->drawText(n, single, name);
    painter->setPen(greyInk);
    painter->drawText(dateBox, align, date);

    const int second = n.bottom() + 2;
    auto drawSummary = [&](int left) {
        const QString summary = fitted(index.data(CollectionSummaryRole).toString(), left, textEnd);
        painter->drawText(box(left, second, summary), single, summary);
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
            painter->drawPixmap(QRect(n.left(), second, ThumbSide, ThumbSide), thumb);
        drawSummary(n.left() + ThumbSide + 1);
        break;
    }
    case collectMsgInfo::File: {
        const QString fileName = index.data(CollectionFileNameRole).toString();
        const QPixmap icon = StyleTextBrowser::getFilePixmap(fileName);
        QSize shown = icon.size() / icon.devicePixelRatioF();
        if (shown.width() > FileIconSide || shown.height() > FileIconSide)
            shown.scale(FileIconSide, FileIconSide, Qt::KeepAspectRatio);
        painter->drawPixmap(QRect(QPoint(n.left(), second), shown), icon);
        const int left = n.left() + shown.width() + 1;
        const QString shownName = fitted(fileName, left, textEnd);
        painter->drawText(box(left, second, shownName), single, shownName);
        const QString size = LLtoString(index.data(CollectionFileSizeRole).value<quint64>());
        painter->drawText(box(left, second + h + 3, size), align, size);
        break;
    }
    default:
        break;
    }
    painter->restore();
}
