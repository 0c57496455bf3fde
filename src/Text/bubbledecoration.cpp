/*
 * Paints what surrounds a message's text, driven by properties on the text frame's format. paint()
 * works out the bubble's box, then draws the marks beside it, the bubble, a file or voice card on
 * top and last the sender's name and picture. The helpers receive that same box and work on one
 * painter, whose state is saved and restored around them. Images come from a cache that lives as
 * long as the process.
 */
#include "bubbledecoration.h"

#include "bubblepalette.h"
#include "messageframeproperty.h"
#include "movieregistry.h"
#include "styledocumentlayout.h"

#include "Data/persondirectory.h"
#include "Data/persondata.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QMovie>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextFrame>

#include <algorithm>

namespace {

using namespace BubblePalette;

const QColor ownBlue(0, 168, 255);
const QColor peerGrey(243, 243, 243);
const QColor cardGrey(235, 235, 235);
const QColor trackGrey(200, 200, 200);
const QColor progressPurple(162, 88, 231);

const char resendPath[] = ":/images/Chat/resend.png";
const char infoPath[] = ":/images/SystemSettings/btn_info.png";
const char noAvatarPath[] = ":/images/Main/tree_big_icon.png";

// The part of an icon that is drawn, in its own pixels: a 16 by 16 target shows these at half
// size, and a larger picture is cropped to them.
const QRectF iconSource(0, 0, 32, 32);

const int NameLineHeight = 18;
// How much smaller than the application font a sender's name is drawn.
const qreal NameStepPt = 1;

// A font set in pixels reports -1 points, so its size is taken from the font that Qt resolves it
// to.
qreal pointSizeOf(const QFont &font)
{
    return font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
}

void drawFileCard(QPainter *painter, const QTextFrameFormat &format, qreal x, qreal y, qreal w, qreal h)
{
    painter->setPen(cardGrey);
    painter->setBrush(cardGrey);
    painter->drawRoundedRect(QRectF(x + 1, y + 1, w - 2, h - 2), 2, 2);
    painter->setPen(paleGrey);
    painter->drawLine(QLineF(x + 6, y + 53, x + w - 6, y + 53));
    const QPixmap icon = format.property(MsgCardImage).value<QPixmap>();
    if (!icon.isNull())
        painter->drawPixmap(QRectF(x + 7, y + 10, 32, 32), icon, iconSource);

    // Both text lines start 50 right of the card's edge and stop 4 short of the other: w = 200
    // leaves 146 for text, the width the name is elided to.
    const QRectF line1(x + 50, y + 9, w - 54, 18);
    const QRectF line2(x + 50, y + 28, w - 54, 18);
    painter->setRenderHint(QPainter::TextAntialiasing);
    const QFontMetrics metrics(painter->font());
    painter->setPen(nameInk);
    painter->drawText(
        line1, Qt::AlignLeft | Qt::AlignVCenter,
        metrics.elidedText(format.property(MsgCardName).toString(), Qt::ElideMiddle, int(w - 54), Qt::TextSingleLine));
    // The presence of the property decides, not its value: a transfer at 0 percent already shows
    // the empty track, and the status line returns only once the property is gone.
    if (!format.hasProperty(MsgProgress)) {
        QString status = format.property(MsgStatusText).toString();
        // A finished file shows its status with the ok mark, an unfinished one with a status shows
        // the no mark, and one with neither gets the default text and no mark.
        if (format.property(MsgDone).toBool())
            painter->drawImage(QPointF(x + 25, y + 28), BubbleDecoration::picture(QLatin1String(okPath)));
        else if (!status.isEmpty())
            painter->drawImage(QPointF(x + 25, y + 28), BubbleDecoration::picture(QLatin1String(noPath)));
        else
            status = BubbleDecoration::tr("Did not download the file");
        painter->setPen(midGrey);
        painter->drawText(line2, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(status, Qt::ElideMiddle, int(line2.width()), Qt::TextSingleLine));
        return;
    }
    const int percent = format.property(MsgProgress).toInt();
    const QRectF track(line2.x(), line2.y() + 5, line2.width(), 8);
    QColor trackPen = trackGrey;
    trackPen.setAlpha(200);
    painter->setPen(trackPen);
    painter->setBrush(trackGrey);
    painter->drawRoundedRect(track, 3, 3);
    if (percent > 0) {
        QColor barPen = progressPurple;
        barPen.setAlpha(200);
        painter->setPen(barPen);
        painter->setBrush(progressPurple);
        QRectF bar = track;
        // Whole pixels, rounded down: a width of 146 at 33 percent gives 4818 / 100 = 48. The bar
        // stays inside the track for values up to 100.
        bar.setWidth((int(line2.width()) * percent) / 100);
        painter->drawRoundedRect(bar, 3, 3);
    }
}

void drawVoiceCard(QPainter *painter, const QTextFrameFormat &format, int side, qreal x, qreal y, qreal w, qreal h)
{
    const int x0 = int(x + 5);
    painter->setPen(nameInk);
    painter->drawText(QRect(x0 + 15, int(y), int(w - 26), int(h)), Qt::AlignRight | Qt::AlignVCenter,
                      QStringLiteral("%1\"").arg(format.property(MsgCardSize).toInt()));
    // Centres the 16 pixel icon on the card's height: y = 10 and h = 30 give 25 - 8 = 17.
    const QRectF icon(x0, int((y + (y + h)) / 2 - 8), 16, 16);
    if (format.hasProperty(MsgProgress)) {
        painter->drawImage(icon, BubbleDecoration::picture(QLatin1String(stopPath)));
        const qint64 position = format.property(MsgProgress).toLongLong();
        const int yl = int(y + h - 2);
        painter->setPen(side == SideOwn ? cardGrey : voiceGreen);
        painter->drawLine(QLine(int(x + 5), yl, int(int((w - 10) * position / 1000.0) + x + 5), yl));
    } else {
        painter->drawImage(icon, BubbleDecoration::picture(QLatin1String(playPath)));
    }
}

} // namespace

QImage BubbleDecoration::picture(const QString &path)
{
    static QHash<QString, QImage> cache;
    auto it = cache.find(path);
    // A picture that fails to load is cached as a null image, so its path is not tried again. The
    // cache has no lock, so calls must stay on one thread.
    if (it == cache.end())
        it = cache.insert(path, QImage(path));
    return it.value();
}

QFont BubbleDecoration::senderNameFont(const QFont &base, const QFont &application, const QFont &smallestReadable)
{
    QFont font = base;
    // Family and style come from base, the size from the other two: an 11 point application font
    // with a smallest of 9 gives 10, while 9 with a smallest of 9 stays at 9.
    font.setPointSizeF(std::max(pointSizeOf(application) - NameStepPt, pointSizeOf(smallestReadable)));
    return font;
}

QFont BubbleDecoration::smallestReadableFont()
{
    const QFont smallest = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Caps the smallest font at the general one, in case a platform reports a larger size for it;
    // otherwise sender names could outgrow the ordinary text.
    return pointSizeOf(smallest) <= pointSizeOf(general) ? smallest : general;
}

// Grows with the length in ever smaller steps that meet at the limits: 10 s gives 80, 11 s gives
// 82, 19 s gives 98, 20 s gives 100, and from 60 s on it stays at 140. Zero or less is as wide as
// one second, 44.
int BubbleDecoration::voiceWidth(int seconds)
{
    int extra;
    if (seconds <= 0)
        extra = 4;
    else if (seconds <= 10)
        extra = 4 * seconds;
    else if (seconds <= 19)
        extra = 2 * seconds + 20;
    else if (seconds <= 59)
        extra = seconds + 40;
    else
        extra = 100;
    return 40 + extra;
}

void BubbleDecoration::paint(QPainter *painter, QTextFrame *frame, const StyleFrameData *data, const QRectF &,
                             const QRectF &rect, bool group, const QMap<QString, QString> *nameMap,
                             PersonDirectory *people)
{
    const QTextFrameFormat format = frame->frameFormat();
    const int side = messageSide(format);
    const int kind = format.property(MsgKind).toInt();
    const qreal b = data->border;
    const QRectF box = StyleDocumentLayout::bubbleBox(data, rect);
    qreal x = box.x();
    const qreal y = box.y();
    qreal w = box.width();
    const qreal h = box.height();
    // A voice bubble's width follows its duration, not the frame's content. An own one is moved
    // right so that it ends one border short of the right margin: with a frame 400 wide from 0,
    // margins of 50 and a border of 3, 10 s gives x = 50 + (294 - 80) = 264 and w = 83, ending at
    // 347.
    if (kind == KindVoice) {
        const qreal contentWidth = rect.width() - 2 * b - data->leftMargin - data->rightMargin;
        const int vw = voiceWidth(format.property(MsgCardSize).toInt());
        w = vw + b;
        if (side == SideOwn)
            x = rect.left() + data->leftMargin + (contentWidth - vw);
    }
    // Leaves before save(), so the painter's state stack stays balanced.
    if (w <= 0)
        return;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QFont small = painter->font();
    // A font sized in pixels has no point size to scale and keeps its size.
    if (small.pointSizeF() > 0)
        small.setPointSizeF(small.pointSizeF() * 0.92);
    painter->setFont(small);

    drawMarks(painter, format, small, side, x, y, w, h);

    painter->setFont(small);
    // Widens the tip to the left for its icon, which drawSender() puts 6 right of the new edge: 16
    // pixels wide, it ends 2 before the old one.
    if (side == SideIconTip) {
        x -= 24;
        w += 24;
    }
    // The bubble is filled, so it has to come before the card and the tip icon that lie on it.
    drawBubble(painter, side, x, y, w, h);

    if (kind == KindFile || kind == KindFolder)
        drawFileCard(painter, format, x, y, w, h);
    else if (kind == KindVoice)
        drawVoiceCard(painter, format, side, x, y, w, h);

    // Comes last because it may change the painter's font, which the cards expect to be the small
    // one.
    drawSender(painter, format, side, x, y, w, h, group, nameMap, people);
    painter->restore();
}

void BubbleDecoration::drawMarks(QPainter *painter, const QTextFrameFormat &format, const QFont &small, int side,
                                 qreal x, qreal y, qreal w, qreal h)
{
    if (side == SideOwn) {
        const int state = format.property(MsgState).toInt();
        // The mark ends 3 pixels left of the bubble, as does the right-aligned "Unread" text: x -
        // 19 + 16 and x - 67 + 64 both give x - 3.
        const QRectF markRect(int(x - 19), int(y + h - 15), 16, 16);
        if (state == ViewUnread) {
            painter->setPen(markGreen);
            painter->drawText(QRect(int(x - 67), int(y + h - 15), 64, 16), Qt::AlignRight | Qt::AlignVCenter,
                              tr("Unread"));
        } else if (state == ViewSending) {
            // When the registry returns no movie for the property, the mark is left out.
            if (QMovie *spinner = MovieRegistry::liveMovie(format.property(MsgSpinner)))
                painter->drawPixmap(markRect, spinner->currentPixmap(), iconSource);
        } else if (state == ViewFailed) {
            painter->drawImage(markRect, picture(QLatin1String(resendPath)), iconSource);
        }
    }
    if ((side == SidePeer || side == SideOwn) && (format.property(MsgFlags).toInt() & DisplayMustSign)) {
        const QString text = tr("Sign");
        const QFontMetrics metrics(small);
        const int tw = metrics.horizontalAdvance(text);
        const int th = metrics.height();
        // The badge lies on the bubble's outer side with a gap of 3: a text 30 wide makes it 32
        // wide, so an own message's badge starts at x - 35.
        const QRect badge = side == SideOwn ? QRect(int(x - (tw + 2) - 3), int(y - 3), tw + 2, th)
                                            : QRect(int(x + w + 3), int(y - 3), tw + 2, th);
        painter->setPen(paleGrey);
        painter->setBrush(paleGrey);
        painter->drawRoundedRect(badge, 2, 2);
        painter->setPen(markGreen);
        painter->drawText(badge, Qt::AlignCenter, text);
    }
}

void BubbleDecoration::drawBubble(QPainter *painter, int side, qreal x, qreal y, qreal w, qreal h)
{
    // A history divider has no bubble, just a line of 45 pixels on either side of its text at half
    // height.
    if (side == SideHistory) {
        const qreal yc = y + h / 2;
        painter->setPen(midGrey);
        painter->drawLine(QLineF(x - 50, yc, x - 5, yc));
        painter->drawLine(QLineF(x + w + 5, yc, x + w + 50, yc));
    } else {
        QPainterPath path;
        path.addRoundedRect(QRectF(x, y, w, h), 3, 3);
        if (side == SideOwn) {
            // A pointer towards the avatar: 10 pixels high at the bubble's edge, with its tip 5
            // pixels out on an own message and 3 on a peer's.
            path.addPolygon(QPolygonF(QPolygon({QPoint(int(x + w), int(y + 6)), QPoint(int(x + w), int(y + 16)),
                                                QPoint(int(x + w + 5), int(y + 11))})));
        } else if (side == SidePeer) {
            path.addPolygon(QPolygonF(
                QPolygon({QPoint(int(x), int(y + 6)), QPoint(int(x), int(y + 16)), QPoint(int(x - 3), int(y + 11))})));
        }
        path.setFillRule(Qt::WindingFill);
        QColor fill = side == SideOwn ? ownBlue : side == SidePeer ? peerGrey : paleGrey;
        QColor outline = fill;
        // Relies on the order of the side values: SideTip and those above it lose their outline,
        // so a new side's place in that order decides how it looks.
        if (side >= SideTip)
            outline.setAlpha(0);
        painter->setPen(outline);
        painter->setBrush(fill);
        painter->drawPath(path);
    }
}

void BubbleDecoration::drawSender(QPainter *painter, const QTextFrameFormat &format, int side, qreal x, qreal y,
                                  qreal w, qreal h, bool group, const QMap<QString, QString> *nameMap,
                                  PersonDirectory *people)
{
    const QString sender = format.property(MsgSender).toString();
    // Without a sender there is neither name nor avatar; an icon tip uses this branch for its
    // state icon, and an unlisted state draws none.
    if (sender.isEmpty()) {
        if (side == SideIconTip) {
            const char *path = nullptr;
            switch (format.property(MsgState).toInt()) {
            case TipInfo:
                path = infoPath;
                break;
            case TipOk:
                path = okPath;
                break;
            case TipNo:
                path = noPath;
                break;
            default:
                break;
            }
            if (path)
                painter->drawImage(QRectF(int(x + 6), int((h + 2 * y) / 2 - 8), 16, 16), picture(QLatin1String(path)));
        }
    } else {
        const PersonData *person = people ? people->findPersonData(sender) : nullptr;
        // Stays invalid for a side that is neither own nor peer, which the isValid() test below
        // turns into no avatar.
        QRect avatar;
        if (side == SideOwn) {
            avatar = QRect(int(x + w + 5), int(y), 28, 28);
        } else if (side == SidePeer && !group) {
            avatar = QRect(int(x - 34), int(y), 28, 28);
        } else if (side == SidePeer) {
            QString name;
            // The map wins over the directory, even when the name it holds is empty, because the
            // test is for the key. The translated fallback needs both to lack the sender.
            if (nameMap && nameMap->contains(sender))
                name = nameMap->value(sender);
            else if (person)
                name = person->name();
            else
                name = tr("Unknow");
            const QFont nameFont = senderNameFont(painter->font(), QGuiApplication::font(), smallestReadableFont());
            painter->setFont(nameFont);
            QColor ink(40, 40, 40);
            ink.setAlpha(200);
            painter->setPen(ink);
            // A large desktop font grows the line upwards, into the room above the bubble.
            const int lineHeight = std::max(NameLineHeight, QFontMetrics(nameFont).height());
            // The rectangle's bottom stays on the bubble's top edge: a font 24 high starts at y -
            // 24, a small one at y - 18.
            painter->drawText(QRect(int(x - 2), int(y) - lineHeight, 300, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                              name);
            // Raised by 13 so that the picture starts beside the name line instead of level with
            // the bubble.
            avatar = QRect(int(x - 34), int(y) - 13, 28, 28);
        }
        if (avatar.isValid()) {
            // The general picture is for senders the directory does not know; a known person whose
            // image is null gets no avatar. The image is scaled to the 28 by 28 square.
            const QImage image = person ? person->image() : picture(QLatin1String(noAvatarPath));
            if (!image.isNull())
                painter->drawImage(avatar, image);
        }
    }
}
