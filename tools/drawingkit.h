// Helpers shared by the image generators in tools/ (draw_*.cpp). Each
// generator is a standalone program and includes this header directly, so
// the build commands need nothing extra.

#pragma once

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cstdio>

namespace drawingkit {

// Presence colours, the same in the directory's badges and the tray menu.
inline const QColor onlineColor(0x2f, 0xb9, 0x5d);
inline const QColor awayColor(0xf5, 0xa6, 0x23);
inline const QColor busyColor(0xe8, 0x45, 0x3c);
inline const QColor doNotDisturbColor(0x8e, 0x5b, 0xd6);

inline QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

inline QPen roundPen(const QColor &color, qreal width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Writes a PNG, creating the folder first; says why on failure so a run over
// many files shows every one that went wrong.
inline bool save(const QImage &image, const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

inline bool save(const QImage &image, const QString &folder, const char *name)
{
    return save(image, folder + QLatin1Char('/') + QLatin1String(name));
}

// A speech bubble: a rounded body with a pointed tail below it whose base
// runs from tailStart to tailEnd. The base sits one point inside the body so
// the union has no seam.
inline QPainterPath speechBubble(const QRectF &body, qreal radius, qreal tailStart,
                                 const QPointF &tip, qreal tailEnd)
{
    QPainterPath bubble;
    bubble.addRoundedRect(body, radius, radius);
    QPainterPath tail;
    tail.moveTo(tailStart, body.bottom() - 1);
    tail.lineTo(tip);
    tail.lineTo(tailEnd, body.bottom() - 1);
    tail.closeSubpath();
    return bubble.united(tail);
}

// Presence glyphs around centre c with reach r, in the painter's current pen.
inline void clockHands(QPainter &p, const QPointF &c, qreal r)
{
    p.drawLine(c, c + QPointF(0, -r));
    p.drawLine(c, c + QPointF(r * 0.8, r * 0.3));
}

inline void bar(QPainter &p, const QPointF &c, qreal r)
{
    p.drawLine(c - QPointF(r, 0), c + QPointF(r, 0));
}

// A filled crescent: a disc with a smaller disc bitten out of it.
inline void crescent(QPainter &p, const QPointF &c, qreal r, const QPointF &biteOffset,
                     qreal biteRadius, const QColor &color)
{
    QPainterPath moon;
    moon.addEllipse(c, r, r);
    QPainterPath bite;
    bite.addEllipse(c + biteOffset, biteRadius, biteRadius);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(moon.subtracted(bite));
}

// A department with two units below it: three boxes joined by a stem from
// the top box down to a crossbar at height mid and drops to the lower boxes.
inline void orgChart(QPainter &p, const QColor &color, const QRectF &top, const QRectF &left,
                     const QRectF &right, qreal stemX, qreal mid, qreal lineWidth, qreal radius)
{
    p.setPen(QPen(color, lineWidth));
    p.drawLine(QPointF(stemX, top.bottom()), QPointF(stemX, mid));
    p.drawLine(QPointF(left.center().x(), mid), QPointF(right.center().x(), mid));
    p.drawLine(QPointF(left.center().x(), mid), QPointF(left.center().x(), left.top()));
    p.drawLine(QPointF(right.center().x(), mid), QPointF(right.center().x(), right.top()));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (const QRectF &r : {top, left, right})
        p.drawRoundedRect(r, radius, radius);
}

} // namespace drawingkit
