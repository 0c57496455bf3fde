/*
 * Paints the bordered frames of a document as message bubbles, with what to paint read from
 * properties of the frame's format rather than from state kept here. The constructor hands the
 * base layout a policy that names the side property and the paint callback. The callback gets its
 * box from bubbleRect, draws the marks beside it, then the fill, and last the file or voice face,
 * which would be hidden if the fill came after it.
 */
#include "logdocumentlayout.h"

#include "bubbledecoration.h"
#include "bubblepalette.h"

#include <QPainter>
#include <QPixmap>
#include <QTextFrame>

namespace {

using namespace BubblePalette;

const QColor lightFill(245, 245, 245);
// Inner panel of a file or folder card, and the progress line of a voice bubble.
const QColor faceFill(251, 251, 251);

const char alertPath[] = ":/images/Chat/alert.png";

const qreal IconTipRoom = 24;

BubbleLayoutPolicy favouritesPolicy()
{
    BubbleLayoutPolicy policy;
    policy.sideProperty = MsgLogSide;
    policy.ownAtRight = false;
    // A plain function pointer without a layout object, so the callback works from its arguments
    // alone.
    policy.decorate = &LogDocumentLayout::drawFrameDecoration;
    return policy;
}

void drawFileFace(QPainter *painter, const QTextFrameFormat &format, const QRectF &r)
{
    painter->setPen(faceFill);
    painter->setBrush(faceFill);
    painter->drawRoundedRect(QRectF(r.x() + 1, r.y() + 1, r.width() - 2, r.height() - 2), 2, 2);
    // Stays off for the rest of the face; the caller's restore() brings the earlier setting back.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(paleGrey);
    painter->drawLine(QLineF(r.x() + 6, r.y() + 53, r.right() - 6, r.y() + 53));
    const QPixmap icon = qvariant_cast<QPixmap>(format.property(MsgCardImage));
    if (!icon.isNull())
        painter->drawPixmap(QRectF(r.x() + 7, r.y() + 10, 32, 32), icon, QRectF(0, 0, 32, 32));
    painter->setRenderHint(QPainter::TextAntialiasing, true);

    // Text starts 50 in and ends 4 before the right edge: a card 204 wide leaves 150. The metrics
    // come from the painter's font, which the caller has already made smaller.
    const int textWidth = int(r.width() - 54);
    const QFontMetrics metrics(painter->font());
    painter->setPen(nameInk);
    painter->drawText(QRectF(r.x() + 50, r.y() + 9, r.width() - 54, 18), Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(format.property(MsgCardName).toString(), Qt::ElideMiddle, textWidth));
    QString status = format.property(MsgStatusText).toString();
    const bool done = format.property(MsgDone).toBool();
    // Overlaps the lower right of the icon's square, so it has to be drawn after the icon.
    painter->drawImage(QPointF(r.x() + 25, r.y() + 28),
                       BubbleDecoration::picture(QLatin1String(done ? okPath : noPath)));
    // A finished file with no status text keeps an empty line.
    if (!done && status.isEmpty())
        status = QObject::tr("Did not download the file");
    painter->setPen(midGrey);
    painter->drawText(QRectF(r.x() + 50, r.y() + 28, r.width() - 54, 18), Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(status, Qt::ElideMiddle, textWidth));
}

void drawVoiceFace(QPainter *painter, const QTextFrameFormat &format, const QRectF &r)
{
    const int x0 = int(r.x() + 5);
    const int seconds = format.property(MsgCardSize).toInt();
    painter->setPen(nameInk);
    painter->drawText(QRect(x0 + 15, int(r.y()), int(r.width() - 26), int(r.height())),
                      Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1\"").arg(seconds));
    const int y0 = int(r.y() + r.height() / 2 - 8);
    const QRect button(x0, y0, 16, 16);
    if (format.hasProperty(MsgProgress)) {
        painter->drawImage(button, BubbleDecoration::picture(QLatin1String(stopPath)));
        const int permille = format.property(MsgProgress).toInt();
        const int y1 = int(r.y() + r.height() - 2);
        painter->setPen(faceFill);
        painter->drawLine(x0, y1, int(int((r.width() - 10) * permille / 1000) + r.x() + 5), y1);
    } else {
        painter->drawImage(button, BubbleDecoration::picture(QLatin1String(playPath)));
    }
}

} // namespace

LogDocumentLayout::LogDocumentLayout(QTextDocument *doc)
    : StyleDocumentLayout(favouritesPolicy(), doc)
{
}

QRectF LogDocumentLayout::bubbleRect(const QTextFrameFormat &format, const StyleFrameData *data, const QRectF &rect)
{
    QRectF r = bubbleBox(data, rect);
    // A voice bubble's width follows from its seconds, not from the laid-out box.
    if (format.property(MsgKind).toInt() == KindVoice)
        r.setWidth(BubbleDecoration::voiceWidth(format.property(MsgCardSize).toInt()) + data->border);
    // isNull() holds only when width and height are both zero, so a box without positive width
    // becomes a default rectangle that the caller's test recognises.
    return r.width() > 0 ? r : QRectF();
}

void LogDocumentLayout::drawFrameDecoration(QPainter *painter, QTextFrame *frame, const StyleFrameData *data,
                                            const QRectF &, const QRectF &rect)
{
    // The engine has filled the background already.
    if (data->border == 0)
        return;
    const QTextFrameFormat format = frame->frameFormat();
    QRectF r = bubbleRect(format, data, rect);
    if (r.isNull())
        return;
    const int side = messageSide(format, MsgLogSide);
    const int kind = format.property(MsgKind).toInt();

    painter->save();
    QFont small = painter->font();
    // A font sized in pixels reports -1 here and keeps its size; one of 10 points becomes 9.2.
    if (small.pointSizeF() > 0)
        small.setPointSizeF(small.pointSizeF() * 0.92);
    painter->setFont(small);

    if (kind == KindText && side == SideOwn) {
        // Right of the bubble at its lower end, while the badge below takes the upper end, so a
        // message can show both.
        const QRect mark(int(r.x() + r.width() + 4), int(r.y() + r.height() - 15), 64, 16);
        const int state = format.property(MsgLogState).toInt();
        if (state == ViewUnread) {
            painter->setPen(markGreen);
            painter->drawText(mark, Qt::AlignLeft | Qt::AlignVCenter, QObject::tr("Unread"));
        } else if (state == ViewFailed) {
            painter->drawImage(QRect(mark.topLeft(), QSize(16, 16)), BubbleDecoration::picture(QLatin1String(alertPath)),
                               QRect(0, 0, 48, 48));
        }
    }
    if (side <= SideOwn && (format.property(MsgLogFlags).toInt() & LogMustSign)) {
        const QString text = QObject::tr("Locked");
        const QFontMetrics metrics(small);
        const QRect badge(int(r.x() + r.width() + 3), int(r.y() + 1), metrics.horizontalAdvance(text) + 2,
                          metrics.height());
        painter->setPen(paleGrey);
        painter->setBrush(paleGrey);
        painter->drawRoundedRect(badge, 2, 2);
        painter->setPen(markGreen);
        painter->drawText(badge, Qt::AlignCenter, text);
    }

    // Only the left edge moves: a box at 100 that is 80 wide becomes one at 76 that is 104 wide.
    if (side == SideIconTip)
        r.adjust(-IconTipRoom, 0, 0, 0);
    if (side == SideHistory) {
        const qreal yc = r.y() + r.height() / 2;
        painter->setPen(midGrey);
        painter->drawLine(QLineF(r.x() - 50, yc, r.x() - 5, yc));
        painter->drawLine(QLineF(r.right() + 5, yc, r.right() + 50, yc));
    } else {
        QColor fill = side <= SideOwn ? (kind == KindVoice ? voiceGreen : lightFill) : paleGrey;
        QColor outline = paleGrey;
        // A fully transparent pen leaves the fill without a visible outline.
        outline.setAlpha(0);
        painter->setPen(outline);
        painter->setBrush(fill);
        painter->drawRoundedRect(r, 3, 3);
    }

    if (kind == KindFile || kind == KindFolder)
        drawFileFace(painter, format, r);
    else if (kind == KindVoice)
        drawVoiceFace(painter, format, r);
    painter->restore();
}
