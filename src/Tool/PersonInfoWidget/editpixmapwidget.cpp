/*
 * Shows a picture fitted into the widget and lets the user mark a part of it with the mouse.
 * setImage() scales and centres the picture; the mouse handlers then change m_selection by moving
 * an edge, a corner or the whole, or by drawing a new one from a press outside it. Picture and
 * selection rectangles are both in widget coordinates, and getResult() turns them into pixels of
 * the scaled picture. headChanged is emitted after loading and on releasing the button, so
 * listeners are not called during a drag.
 */
#include "editpixmapwidget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QtMath>

#include <cmath>

namespace {

// Halves go upward, for event positions and the selection alike.
int nearest(qreal value)
{
    // Gives 3 for 2.5 and -2 for -2.5, so rounding runs in the same direction on both sides of
    // zero.
    return qFloor(value + 0.5);
}

QPoint nearest(const QPointF &point)
{
    return QPoint(nearest(point.x()), nearest(point.y()));
}

const QColor FrameColor(10, 124, 202);
const QColor ShadeColor(100, 100, 100, 200);

} // namespace

EditPixmapWidget::EditPixmapWidget(QWidget *parent)
    : QWidget(parent)
    , m_placeholder(QStringLiteral(":/images/Tool/ImageClip_BK_en.png"))
{
    // Without tracking, moves arrive only while a button is down, and the cursor could not change
    // on hovering.
    setMouseTracking(true);
}

Qt::CursorShape EditPixmapWidget::cursorShape(int region)
{
    switch (region) {
    case TopEdge:
    case BottomEdge:
        return Qt::SizeVerCursor;
    case LeftEdge:
    case RightEdge:
        return Qt::SizeHorCursor;
    case TopLeftCorner:
    case BottomRightCorner:
        return Qt::SizeFDiagCursor;
    case TopRightCorner:
    case BottomLeftCorner:
        return Qt::SizeBDiagCursor;
    case Inside:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

void EditPixmapWidget::setImage(const QPixmap &pixmap)
{
    m_image = pixmap;
    m_hasImage = true;
    const QRect contents = contentsRect();
    const qreal cx = contents.left() + contents.width() / 2.0;
    const qreal cy = contents.top() + contents.height() / 2.0;
    const int roomWidth = contents.width() - Margin;
    const int roomHeight = contents.height() - Margin;
    // 64 bits keep the products below from overflowing with large pictures.
    qint64 w = pixmap.width();
    qint64 h = pixmap.height();
    // Pictures are only ever shrunk; a small one keeps its size. The zero checks also guard the
    // divisions.
    if ((w > roomWidth || h > roomHeight) && w > 0 && h > 0 && roomWidth > 0 && roomHeight > 0) {
        // Compares the two aspect ratios without dividing. For 800 by 400 in a room of 400 by 300,
        // 240000 is not less than 160000, so the width decides and the result is 400 by 200. The
        // other side must be computed before w or h is overwritten.
        if (w * roomHeight >= h * roomWidth) {
            const qint64 fitted = roomWidth;
            h = h * fitted / w;
            w = fitted;
        } else {
            const qint64 fitted = roomHeight;
            w = w * fitted / h;
            h = fitted;
        }
        // From here one pixel of m_image is one unit of m_imageRect, which lets getResult() cut by
        // mere subtraction.
        m_image = pixmap.scaled(int(w), int(h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    m_imageRect = QRectF(cx - w / 2.0, cy - h / 2.0, w, h);
    const qreal side = qMin(w, h);
    // Starts with the largest square that fits, centred on the picture.
    m_selection = QRectF(cx - side / 2, cy - side / 2, side, side);
    emit headChanged();
    update();
}

QPixmap EditPixmapWidget::getResult() const
{
    if (!m_hasImage)
        return QPixmap();
    // Subtracting the picture's corner leads from widget to picture coordinates: a selection at x
    // 60.5 over a picture at x 10 starts at pixel 51.
    const QRect area(nearest(m_selection.x()) - int(m_imageRect.x()), nearest(m_selection.y()) - int(m_imageRect.y()),
                     nearest(m_selection.width()), nearest(m_selection.height()));
    // An empty selection stands for the whole picture.
    if (area.isEmpty())
        return m_image.copy();
    // Rounding may push the area a pixel past the border; the intersection keeps it within the
    // picture.
    return m_image.copy(area & m_image.rect());
}

QPixmap EditPixmapWidget::getHeadImage() const
{
    if (!m_hasImage)
        return QPixmap();
    const int side = nearest(HeadSide * qApp->devicePixelRatio());
    return getResult().scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Tells which part of the selection lies under a point, with a band around each border. For a
// selection from x 100 to 150, the left band covers 98 to 103 and the right one 148 to 153; beyond
// these the point is Elsewhere.
int EditPixmapWidget::getCursor(const QPoint &point) const
{
    const QRectF &s = m_selection;
    if (s.width() <= 0 || s.height() <= 0)
        return Elsewhere;
    const int left = int(s.x());
    const int right = int(s.x() + s.width());
    const int top = int(s.y());
    const int bottom = int(s.y() + s.height());
    const int dl = point.x() - left;
    const int dr = point.x() - right;
    const int dt = point.y() - top;
    const int db = point.y() - bottom;
    if (dr > 3 || dl < -2 || dt < -2 || db > 3)
        return Elsewhere;
    const bool nearRight = dr >= -2;
    const bool nearLeft = dl <= 3;
    const bool nearTop = dt <= 3;
    const bool nearBottom = db >= -2;
    // Where bands overlap, right wins over left and bottom over top.
    if (nearRight)
        return nearBottom ? BottomRightCorner : nearTop ? TopRightCorner : RightEdge;
    if (!nearLeft)
        return nearBottom ? BottomEdge : nearTop ? TopEdge : Inside;
    return nearBottom ? BottomLeftCorner : nearTop ? TopLeftCorner : LeftEdge;
}

void EditPixmapWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = nearest(event->localPos());
    m_region = getCursor(p);
    // Reference point for the next move; for a new selection it remains the fixed corner during
    // the whole drag.
    m_lastPos = p;
    m_pressed = true;
    // An existing selection follows the mouse at once. Only a new one must first pass the drag
    // distance, which newSelection() checks.
    m_dragging = m_region != Elsewhere;
}

void EditPixmapWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = nearest(event->localPos());
    if (!m_pressed) {
        if (m_selection.width() > 0 && m_selection.height() > 0)
            setCursor(cursorShape(getCursor(p)));
        return;
    }
    if (m_region == Elsewhere) {
        newSelection(p);
        // Leaves before m_lastPos is updated, as the starting corner has to stay where the button
        // went down.
        return;
    }
    // These comparisons depend on the order of the region values: edges up to RightEdge, then
    // corners up to BottomRightCorner, then Inside.
    if (m_region <= RightEdge)
        moveEdge(m_region, p);
    else if (m_region <= BottomRightCorner)
        moveCorner(m_region, p);
    else
        moveSelection(p);
    m_lastPos = p;
    update();
}

void EditPixmapWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        if (m_selection.width() > 0 && m_selection.height() > 0)
            setCursor(cursorShape(getCursor(nearest(event->localPos()))));
        emit headChanged();
    }
    m_pressed = false;
    m_dragging = false;
}

void EditPixmapWidget::moveEdge(int region, const QPoint &p)
{
    // Axis 0 is x, axis 1 is y; the dragged edge moves along one, and the
    // square stays centred on the other.
    const int along = region == TopEdge || region == BottomEdge ? 1 : 0;
    const int across = 1 - along;
    const bool low = region == TopEdge || region == LeftEdge;
    qreal pos[2] = {m_selection.x(), m_selection.y()};
    qreal len[2] = {m_selection.width(), m_selection.height()};
    const qreal moved = along ? p.y() - m_lastPos.y() : p.x() - m_lastPos.x();
    // Positive means larger, whichever edge is dragged; a low edge grows towards smaller
    // coordinates.
    qreal grow = low ? -moved : moved;
    if (grow > 0) {
        // Growth is shared by both sides across, so the nearer picture border limits it to twice
        // its distance. Dragging the right edge by 10 moves the top up by 5 and the bottom down by
        // 5.
        if (grow / 2 > room(across, true))
            grow = 2 * room(across, true);
        if (grow / 2 > room(across, false))
            grow = 2 * room(across, false);
        if (grow > room(along, low))
            grow = room(along, low);
    } else if (len[along] + grow < MinSide) {
        // Sets the change so that the side ends exactly at MinSide.
        grow = MinSide - len[along];
    }
    pos[across] -= grow / 2;
    if (low)
        pos[along] -= grow;
    m_selection = QRectF(pos[0], pos[1], len[0] + grow, len[1] + grow);
}

void EditPixmapWidget::moveCorner(int region, const QPoint &p)
{
    const bool left = region == TopLeftCorner || region == BottomLeftCorner;
    const bool top = region == TopLeftCorner || region == TopRightCorner;
    // Corners follow the horizontal movement only, in whole pixels; the
    // top-left one counts a still mouse as growing, so never snaps up to
    // MinSide.
    const int moved = p.x() - m_lastPos.x();
    int grow = left ? -moved : moved;
    if (grow > 0 || (grow == 0 && region == TopLeftCorner)) {
        // The cast drops fractions, so the corner stops short of the picture border instead of
        // crossing it.
        if (grow > room(0, left))
            grow = int(room(0, left));
        if (grow > room(1, top))
            grow = int(room(1, top));
    } else if (m_selection.width() + grow < MinSide) {
        grow = int(MinSide - m_selection.width());
    }
    // The opposite corner stays in place: pulling the top-left one 4 pixels to the left lowers x
    // and y by 4 and adds 4 to both sides.
    m_selection = QRectF(m_selection.x() - (left ? grow : 0), m_selection.y() - (top ? grow : 0),
                         m_selection.width() + grow, m_selection.height() + grow);
}

// Space between the selection and the picture border on one side of an axis. With the picture from
// 10 to 210 and the selection from 60 to 180, it is 50 at the low end and 30 at the high end.
qreal EditPixmapWidget::room(int axis, bool low) const
{
    const qreal pos = axis ? m_selection.y() : m_selection.x();
    const qreal len = axis ? m_selection.height() : m_selection.width();
    const qreal ipos = axis ? m_imageRect.y() : m_imageRect.x();
    const qreal ilen = axis ? m_imageRect.height() : m_imageRect.width();
    return low ? pos - ipos : ipos + ilen - pos - len;
}

void EditPixmapWidget::moveSelection(const QPoint &p)
{
    const QRectF &s = m_selection;
    const QRectF &i = m_imageRect;
    int dx = p.x() - m_lastPos.x();
    int dy = p.y() - m_lastPos.y();
    if (dx > 0) {
        // Shortens the step to what is left, so the selection stops at the border and keeps its
        // size.
        if (s.x() + s.width() + dx > i.x() + i.width())
            dx = int(i.x() + i.width() - s.x() - s.width());
    } else if (s.x() + dx < i.x()) {
        dx = int(i.x() - s.x());
    }
    if (dy > 0) {
        if (s.y() + s.height() + dy > i.y() + i.height())
            dy = int(i.y() + i.height() - s.y() - s.height());
    } else if (s.y() + dy < i.y()) {
        dy = int(i.y() - s.y());
    }
    m_selection.translate(dx, dy);
}

void EditPixmapWidget::newSelection(const QPoint &p)
{
    const QRectF &i = m_imageRect;
    const auto clamp = [](int v, qreal low, qreal high) {
        return v > high ? int(high) : v < low ? int(low) : v;
    };
    const int qx = clamp(p.x(), i.x(), i.x() + i.width());
    const int qy = clamp(p.y(), i.y(), i.y() + i.height());
    const QRectF candidate(qMin(m_lastPos.x(), qx), qMin(m_lastPos.y(), qy), qAbs(qx - m_lastPos.x()),
                           qAbs(qy - m_lastPos.y()));
    if (!m_dragging) {
        const QPoint moved = p - m_lastPos;
        // Small movements during a click must not replace the current selection. Once the distance
        // has been passed, m_dragging stays set and the mouse may come back close to the start.
        if (std::hypot(moved.x(), moved.y()) < QApplication::startDragDistance())
            return;
        m_dragging = true;
    }
    m_selection = candidate;
    update();
}

void EditPixmapWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect contents = contentsRect();
    const QPointF centre(contents.left() + contents.width() / 2.0, contents.top() + contents.height() / 2.0);
    if (!m_hasImage) {
        painter.drawPixmap(centre - QPointF(m_placeholder.width() / 2.0, m_placeholder.height() / 2.0),
                           m_placeholder);
        return;
    }
    painter.drawPixmap(m_imageRect, m_image, QRectF(m_image.rect()));

    const int x0 = nearest(m_selection.x());
    const int y0 = nearest(m_selection.y());
    const int w = nearest(m_selection.width());
    const int h = nearest(m_selection.height());
    // Last column and row inside the selection: x0 10 and w 50 give 59.
    const int x1 = x0 + w - 1;
    const int y1 = y0 + h - 1;

    // Darkens what lies outside the selection, except for a border of 2 pixels along the widget's
    // edge.
    const QRegion shade = QRegion(contents.adjusted(2, 2, -2, -2)).subtracted(QRegion(x0, y0, w, h));
    for (const QRect &part : shade)
        painter.fillRect(part, ShadeColor);

    if (m_selection.width() <= 0 || m_selection.height() <= 0)
        return;
    painter.setPen(QPen(FrameColor, 1));
    // The frame runs one pixel outside the selection, so the lines cover none of the chosen
    // pixels.
    painter.drawLine(x0 - 1, y0 - 1, x1 + 1, y0 - 1);
    painter.drawLine(x0 - 1, y0 - 1, x0 - 1, y1 + 1);
    painter.drawLine(x1 + 1, y1 + 1, x0 - 1, y1 + 1);
    painter.drawLine(x1 + 1, y1 + 1, x1 + 1, y0 - 1);

    const int mx = x0 + (w - 5) / 2;
    const int my = y0 + (h - 5) / 2;
    // With an even width the lower middle handle sits one pixel further right than the upper one:
    // for w 50 the offsets are 23 and 22, for w 51 both are 23.
    const int mb = x0 + (w - 4) / 2;
    // QRect includes both corner points, so each handle measures 4 by 4 pixels.
    const QRect handles[] = {
        QRect(QPoint(x0 - 3, y0 - 3), QPoint(x0, y0)),         QRect(QPoint(x1 - 1, y0 - 3), QPoint(x1 + 2, y0)),
        QRect(QPoint(mx, y0 - 3), QPoint(mx + 3, y0)),         QRect(QPoint(x0 - 3, y1 - 1), QPoint(x0, y1 + 2)),
        QRect(QPoint(x0 - 3, my), QPoint(x0, my + 3)),         QRect(QPoint(x1 - 1, my), QPoint(x1 + 2, my + 3)),
        QRect(QPoint(x1 - 1, y1 - 1), QPoint(x1 + 2, y1 + 2)), QRect(QPoint(mb, y1 - 1), QPoint(mb + 3, y1 + 2)),
    };
    for (const QRect &handle : handles)
        painter.fillRect(handle, FrameColor);
}
