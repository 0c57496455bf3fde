/*
 * Runs a screen capture over a still picture of the screen, from picking a region to handing out
 * the image. The region is m_selectRect in widget units, and an invalid rectangle means there is
 * none yet. A press records what was hit, moves reshape or draw the region from that, and the
 * release shows the tool bar or takes the hovered window; in edit mode the left button goes to the
 * annotate methods instead. Painting and the final picture both cut the region from the unshaded
 * pixmap, scaling units to pixels. Accepting stores the image before finish() is emitted.
 */
#include "grabscreendialog.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardPaths>
#include <QTextEdit>
#include <QToolBar>
#include <QUndoStack>

namespace {

const QColor shade(0, 0, 0, 110);
// How far outside a region's edges a press still takes the edge.
const int bandBefore = 2;
const int bandAfter = 3;

QPoint rounded(const QPointF &point)
{
    return point.toPoint();
}

} // namespace

GrabScreenDialog::GrabScreenDialog(const QPixmap &screen, const QRect &screenGeometry,
                                   const QList<QRect> &windowRects, QWidget *parent)
    : QWidget(parent)
    , m_screenGeometry(screenGeometry)
    , m_pixmap(screen)
    , m_selectRect(0, 0, -1, -1)
    , m_windowRects(windowRects)
    , m_undoStack(new QUndoStack(this))
{
    // Without tracking, moves arrive only while a button is held, and neither the hovered window
    // nor the cursor shape could follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    resize(screenGeometry.size());

    m_shaded = m_pixmap;
    {
        QPainter painter(&m_shaded);
        // A painter on a pixmap works in units, not pixels, so the size is divided by the device
        // pixel ratio to cover the picture exactly.
        painter.fillRect(QRect(QPoint(0, 0), m_shaded.size() / m_shaded.devicePixelRatio()), shade);
    }

    buildToolBars();
    m_currentShape.font = font();
}

GrabScreenDialog::~GrabScreenDialog() = default;

// Finds the window under a point, or -1. The smallest frame holding the point wins, so a 200 by
// 100 panel inside an 800 by 600 window can be picked; of equal frames the earlier one stays,
// which is the one in front.
int GrabScreenDialog::findRectIndex(QPoint point) const
{
    int found = -1;
    qint64 smallest = 0;
    for (int i = 0; i < m_windowRects.size(); ++i) {
        // Window frames come in desktop coordinates, while the point is relative to this widget.
        const QRect frame = m_windowRects.at(i).translated(-m_screenGeometry.topLeft());
        if (!frame.contains(point))
            continue;
        const qint64 area = qint64(frame.width()) * frame.height();
        if (found < 0 || area < smallest) {
            found = i;
            smallest = area;
        }
    }
    return found;
}

// Sorts a point into edge, corner, inside or outside; press and cursor shape both rely on it. For
// a region spanning x = 100..199 the left band is 98..103 and the right band 197..202.
int GrabScreenDialog::getCursor(QPoint point) const
{
    const QRect &r = m_selectRect;
    if (!r.isValid())
        return Outside;
    const int x = point.x();
    const int y = point.y();
    if (x < r.left() - bandBefore || x > r.right() + bandAfter || y < r.top() - bandBefore
        || y > r.bottom() + bandAfter)
        return Outside;
    const bool nearRight = x >= r.right() - 2;
    // In a region so narrow that the bands overlap, right wins over left and bottom over top, so a
    // point never counts as both sides and the region can still be widened.
    const bool nearLeft = x <= r.left() + 3 && !nearRight;
    const bool nearBottom = y >= r.bottom() - 2;
    const bool nearTop = y <= r.top() + 3 && !nearBottom;
    if (nearLeft && nearTop)
        return TopLeft;
    if (nearRight && nearTop)
        return TopRight;
    if (nearLeft && nearBottom)
        return BottomLeft;
    if (nearRight && nearBottom)
        return BottomRight;
    if (nearLeft)
        return LeftEdge;
    if (nearRight)
        return RightEdge;
    if (nearTop)
        return TopEdge;
    if (nearBottom)
        return BottomEdge;
    return Inside;
}

static Qt::CursorShape cursorOf(int area)
{
    switch (area) {
    case GrabScreenDialog::TopEdge:
    case GrabScreenDialog::BottomEdge: return Qt::SizeVerCursor;
    case GrabScreenDialog::LeftEdge:
    case GrabScreenDialog::RightEdge: return Qt::SizeHorCursor;
    case GrabScreenDialog::TopLeft:
    case GrabScreenDialog::BottomRight: return Qt::SizeFDiagCursor;
    case GrabScreenDialog::TopRight:
    case GrabScreenDialog::BottomLeft: return Qt::SizeBDiagCursor;
    case GrabScreenDialog::Inside: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

void GrabScreenDialog::setSelectRect(const QRect &rect)
{
    m_selectRect = rect;
    if (rect.isValid())
        placeToolBar();
    update();
}

// Stores a named copy and returns the name, which is the key for deleteShape(); the caller's shape
// stays unnamed.
QString GrabScreenDialog::addShape(const Shape &shape)
{
    Shape added = shape;
    added.name = uniqueName(Shape::typeToString(shape.type));
    m_shapes.append(added);
    update(repaintArea(added.box()));
    return added.name;
}

void GrabScreenDialog::deleteShape(const QString &name)
{
    const int index = indexOf(name);
    if (index < 0)
        return;
    const QRect box = m_shapes.takeAt(index).box();
    update(repaintArea(box));
}

int GrabScreenDialog::indexOf(const QString &name) const
{
    for (int i = 0; i < m_shapes.size(); ++i) {
        if (m_shapes.at(i).name == name)
            return i;
    }
    return -1;
}

QString GrabScreenDialog::uniqueName(const QString &base) const
{
    // The bare base comes first, then numbers from 1: Rectangle, Rectangle1, Rectangle2. A name
    // freed by a deletion is given out again.
    QString name = base;
    for (int n = 1; indexOf(name) >= 0; ++n)
        name = base + QString::number(n);
    return name;
}

QRect GrabScreenDialog::repaintArea(const QRect &box) const
{
    // A pen straddles the line it draws, so the box grows by half the current pen width, rounded
    // up: 1 for width 1, 2 for width 3, 3 for width 5.
    const int grow = (m_currentShape.penWidth + 1) / 2;
    return box.adjusted(-grow, -grow, grow, grow);
}

// Centres the bar on the region and puts it below if there is room, else above, else inside along
// the region's bottom. In a 1000 by 800 widget a 300 by 40 bar for a region of x 100..399 ending
// at y = 500 lands at (99, 503); for a region filling the widget its top is 757.
QRect GrabScreenDialog::toolBarGeometry(const QRect &region, const QSize &barSize, const QSize &widget)
{
    const int w = barSize.width();
    const int h = barSize.height();
    const int right = widget.width() - 1;
    const int bottom = widget.height() - 1;
    int x = (region.left() + region.right() - w) / 2;
    int top;
    if (bottom - region.bottom() >= h)
        top = region.bottom() + 3;
    else if (region.top() >= h)
        top = region.top() - h - 3;
    else
        top = region.bottom() - h - 2;
    // Near a side of the widget the bar gives up its centring and is moved back to that side.
    if (x < 0)
        x = 0;
    else if (x + w - 1 > right)
        x = right - w + 1;
    return QRect(x, top, w, h);
}

void GrabScreenDialog::placeToolBar()
{
    m_toolBar->setGeometry(toolBarGeometry(m_selectRect, m_toolBar->sizeHint(), size()));
    m_toolBar->show();
}

void GrabScreenDialog::resetRegion(const QPoint &pointer)
{
    m_selectRect = QRect(0, 0, -1, -1);
    // Clearing the stack deletes the commands without undoing them, so the shapes have to be
    // dropped separately. Both must go together, as the commands refer to shapes by name.
    m_undoStack->clear();
    m_shapes.clear();
    m_editMode = false;
    m_currentShape.type = Shape::None;
    for (QAction *action : {m_arrowAction, m_rectangleAction, m_circleAction})
        action->setChecked(false);
    m_toolBar->hide();
    m_painterToolBar->hide();
    // The hovered window is looked up at once, so its frame shows without waiting for the next
    // mouse move.
    m_hoverIndex = findRectIndex(pointer);
    setCursor(Qt::ArrowCursor);
    update();
}

void GrabScreenDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = rounded(event->localPos());
    if (m_editMode) {
        annotatePress(pos);
        return;
    }
    m_hitArea = getCursor(pos);
    m_lastPos = pos;
    m_pressed = true;
    // A press outside drops the old region but is not yet a drag: m_adjusting stays false until
    // the pointer has moved far enough, which lets the release tell a click from a drag. A press
    // on the region counts as adjusting from the start.
    if (m_hitArea == Outside) {
        m_selectRect = QRect(0, 0, -1, -1);
        update();
    } else {
        m_adjusting = true;
    }
    m_toolBar->hide();
}

void GrabScreenDialog::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = rounded(event->localPos());
    if (m_pressed && m_editMode) {
        annotateMove(pos);
        return;
    }
    if (m_pressed) {
        // Edges, corners and the whole region move by the step since the last event, so m_lastPos
        // is advanced after each of these cases.
        const int dx = pos.x() - m_lastPos.x();
        const int dy = pos.y() - m_lastPos.y();
        QRect &r = m_selectRect;
        switch (m_hitArea) {
        case TopEdge: r.setTop(r.top() + dy); break;
        case BottomEdge: r.setBottom(r.bottom() + dy); break;
        case LeftEdge: r.setLeft(r.left() + dx); break;
        case RightEdge: r.setRight(r.right() + dx); break;
        case TopLeft: r.setTopLeft(r.topLeft() + QPoint(dx, dy)); break;
        case TopRight: r.setTopRight(r.topRight() + QPoint(dx, dy)); break;
        case BottomLeft: r.setBottomLeft(r.bottomLeft() + QPoint(dx, dy)); break;
        case BottomRight: r.setBottomRight(r.bottomRight() + QPoint(dx, dy)); break;
        case Inside: r.translate(dx, dy); break;
        default: {
            // When drawing a new region m_lastPos has to stay at the pressed point, the fixed
            // corner, which is why this case returns before it is advanced.
            const QPoint p = m_lastPos;
            // Works for a drag in any direction, with the far corner left out: from (100, 100) to
            // (50, 80) gives 50..99 by 80..99.
            const QRect drawn(QPoint(qMin(pos.x(), p.x()), qMin(pos.y(), p.y())),
                              QPoint(qMax(pos.x(), p.x()) - 1, qMax(pos.y(), p.y()) - 1));
            if (m_adjusting) {
                m_selectRect = drawn;
                update();
            } else if (QLineF(p, pos).length() >= QApplication::startDragDistance()) {
                m_selectRect = drawn;
                m_hoverIndex = -1;
                m_adjusting = true;
                update();
            }
            return;
        }
        }
        m_lastPos = pos;
        update();
        return;
    }
    if (m_selectRect.isValid() && !m_editMode)
        setCursor(cursorOf(getCursor(pos)));
    else if (m_selectRect.isValid() && m_currentShape.type == Shape::Text)
        setCursor(Qt::IBeamCursor);
    // Reached only with no press in progress. A repaint is asked for just when the window under
    // the pointer changes.
    const int index = findRectIndex(pos);
    if (index != m_hoverIndex) {
        m_hoverIndex = index;
        update();
    }
}

void GrabScreenDialog::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = rounded(event->localPos());
    if (event->button() == Qt::RightButton) {
        // The right button goes back one step at a time: it discards an open text box, else drops
        // the region with its shapes, and ends the capture only when there is no region.
        if (!m_selectRect.isValid()) {
            emit finish(false);
        } else if (m_textEdit) {
            finishEdit(true);
        } else {
            resetRegion(pos);
        }
    } else if (m_pressed && m_editMode) {
        annotateRelease(pos);
    } else if (m_pressed && m_selectRect.isValid()) {
        placeToolBar();
        setCursor(cursorOf(getCursor(pos)));
    } else if (m_pressed) {
        setCursor(Qt::ArrowCursor);
        // A left press that never became a drag is a click and takes the hovered window.
        if (!m_adjusting && event->button() == Qt::LeftButton && m_hoverIndex >= 0) {
            // The frame is moved into widget coordinates and grown by one unit on each side, so x
            // = 100..299 becomes 99..300.
            m_selectRect = m_windowRects.at(m_hoverIndex)
                               .translated(-m_screenGeometry.topLeft())
                               .adjusted(-1, -1, 1, 1);
            placeToolBar();
            m_hoverIndex = -1;
            update();
        }
    }
    // Cleared last, because the branches above need both flags to tell what the release ends.
    m_pressed = false;
    m_adjusting = false;
}

void GrabScreenDialog::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The first click of the pair may already have taken the hovered window, so a double click on
    // a window can pick and accept it in one go.
    if (event->button() == Qt::LeftButton && m_selectRect.contains(rounded(event->localPos())))
        onAccept();
}

void GrabScreenDialog::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    // Unlike the right button, Escape ends the capture from any stage at which the key reaches
    // this widget.
    event->accept();
    emit finish(false);
}

// Paints from back to front: the shaded screen, then the region's bright pixels over it, then
// handles or shapes. Without a region there are only the hints and the hovered window's frame.
void GrabScreenDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The shade was laid over the picture once, when the capture began.
    painter.drawPixmap(rect(), m_shaded);
    const QRect &r = m_selectRect;
    if (!r.isValid()) {
        if (!m_pressed)
            paintHints(painter);
        if (!m_adjusting && m_hoverIndex >= 0) {
            const QRect f = m_windowRects.at(m_hoverIndex);
            const QRect &g = m_screenGeometry;
            painter.setPen(QPen(Qt::green, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRect(QPoint(f.left() - g.left() - 1, f.top() - g.top() - 1),
                                   QPoint(f.right() - g.left(), f.bottom() - g.top())));
        }
        return;
    }
    painter.setPen(Qt::blue);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(r.topLeft(), QPoint(r.right() - 1, r.bottom() - 1)));
    const int pw = m_pixmap.width();
    const int ph = m_pixmap.height();
    const int w = width();
    const int h = height();
    // The target is in units and the source in pixels. With a widget 1000 wide and a pixmap of
    // 2000, a region at x = 100 of width 300 is read from 200 with width 600.
    painter.drawPixmap(QRect(r.left(), r.top(), r.width(), r.height()), m_pixmap,
                       QRect(r.left() * pw / w, r.top() * ph / h, r.width() * pw / w, r.height() * ph / h));
    if (!m_editMode) {
        paintHandles(painter);
        return;
    }
    for (const Shape &shape : qAsConst(m_shapes))
        shape.paint(painter);
    // The shape in progress is not in the list yet, so it is painted separately and lands on top.
    if (m_pressed)
        m_currentShape.paint(painter, true);
}

void GrabScreenDialog::paintHints(QPainter &painter)
{
    const QString first = tr("Click to select the candidate regions or press the left mouse button and move the "
                             "mouse to select shots start position");
    const QString second = tr("Press the right mouse button or the ESC to exit Screenshot");
    const QFontMetrics metrics(font());
    const QSize s1 = metrics.size(Qt::TextSingleLine, first);
    const QSize s2 = metrics.size(Qt::TextSingleLine, second);
    painter.setPen(shade);
    painter.setBrush(shade);
    painter.drawRect(0, 0, qMax(s1.width(), s2.width()) + 15, s1.height() + s2.height() + 17);
    painter.setPen(Qt::white);
    painter.drawText(QRect(QPoint(10, 6), s1), Qt::TextSingleLine, first);
    painter.drawText(QRect(QPoint(10, s1.height() + 12), s2), Qt::TextSingleLine, second);
}

void GrabScreenDialog::paintHandles(QPainter &painter)
{
    const QRect &r = m_selectRect;
    const int left = r.left();
    const int top = r.top();
    const int right = r.right() - 1;
    const int bottom = r.bottom() - 1;
    const int mx = (left + right) / 2;
    const int my = (top + bottom) / 2;
    // Eight squares: the four corners, then the middles of top, bottom, left and right. They sit
    // within the bands where getCursor() reports an edge or corner.
    const QPoint corners[] = {{left - 3, top - 3}, {left - 3, bottom - 2}, {right - 2, top - 3},
                              {right - 2, bottom - 2}, {mx - 2, top - 3}, {mx - 2, bottom - 2},
                              {left - 3, my - 2}, {right - 2, my - 2}};
    painter.setPen(Qt::blue);
    painter.setBrush(Qt::blue);
    for (const QPoint &corner : corners)
        painter.drawRect(QRect(corner, QSize(6, 6)));
}

// Copies the region in full pixel resolution from the unshaded pixmap and draws the shapes into
// the copy. The accepted image asks for the text shapes too, the saved file for the picture
// without them.
QImage GrabScreenDialog::regionPicture(bool withText) const
{
    const QRect &r = m_selectRect;
    const int pw = m_pixmap.width();
    const int ph = m_pixmap.height();
    const QSize units = size();
    QImage picture = m_pixmap
                         .copy(r.left() * pw / units.width(), r.top() * ph / units.height(),
                               r.width() * pw / units.width(), r.height() * ph / units.height())
                         .toImage();
    // The shapes are mapped into pixels by hand.
    picture.setDevicePixelRatio(1);
    if (m_editMode) {
        QPainter painter(&picture);
        for (const Shape &shape : m_shapes) {
            if (withText || shape.type != Shape::Text)
                shape.paintInto(painter, r.topLeft(), units, QSize(pw, ph));
        }
    }
    return picture;
}

void GrabScreenDialog::onAccept()
{
    // An open text box is closed first, with discard off, because the picture shows only what is
    // in the shape list.
    if (m_textEdit)
        finishEdit(false);
    m_image = regionPicture(true);
    // A dense screen keeps its pixels: the picture says how dense it is
    // rather than being shrunk to the region's units.
    const qreal ratio = m_pixmap.devicePixelRatio();
    // At a ratio of 2 a region of 300 by 200 stays 600 by 400 pixels, marked with that ratio.
    // Otherwise the image is brought to exactly the region's size.
    if (ratio > 1)
        m_image.setDevicePixelRatio(ratio);
    else
        m_image = m_image.scaled(m_selectRect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The image and this flag must be set before the signal, so that a receiver can read both
    // while handling it.
    m_accepted = true;
    emit finish(true);
}

void GrabScreenDialog::onCancel()
{
    // A slot has no mouse event to take the position from, so the pointer is asked for directly.
    resetRegion(mapFromGlobal(QCursor::pos()));
    emit finish(false);
}

void GrabScreenDialog::onSaveAs()
{
    if (m_textEdit)
        finishEdit(false);
    // Passing both values in a single arg() call keeps a percent sign in the folder's path from
    // being taken for a placeholder.
    const QString proposed =
        QStringLiteral("%1/screenshot_%2.jpg")
            .arg(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")));
    auto *dialog = new QFileDialog(this, tr("Save screenshot"), proposed);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the picture is made when a name is chosen, from the region and
    // shapes as they are then. The capture itself goes on, as finish() is not emitted here.
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &name) {
        if (!name.isEmpty())
            regionPicture(false).save(name, "JPG", 100);
    });
    dialog->open();
}
