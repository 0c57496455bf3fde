/*
 * Gives the annotations of a screen capture their geometry and drawing, and makes adding one
 * undoable. A shape keeps its drag points in widget units; paint() draws them as they are and
 * paintInto() first scales them to picture pixels, both through the same two helpers. The undo
 * command holds a shape and passes it to the dialog, which keeps the list and picks the name that
 * undo later needs.
 */
#include "editgrabscreencommand.h"

#include "grabscreendialog.h"

#include <QCoreApplication>
#include <QPainter>

#include <cmath>

namespace {

const QColor previewFrameColor(118, 185, 237);
// An arrow's box leaves room for its heads.
const int arrowMargin = 5;
const int minimumTextFrame = 5;

void paintArrow(QPainter &painter, const QPoint &start, const QPoint &end)
{
    // Smoothing is switched on for slanted and curved lines only and off again afterwards, because
    // the same painter goes on to draw the next shapes.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.drawLine(start, end);
    for (const QLine &head : Shape::arrowHeads(start, end))
        painter.drawLine(head);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void paintBoxed(QPainter &painter, const Shape &shape, const QRect &outline, const QRect &textBox)
{
    switch (shape.type) {
    case Shape::Rectangle:
        painter.drawRect(outline);
        break;
    case Shape::Circle:
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.drawEllipse(outline);
        painter.setRenderHint(QPainter::Antialiasing, false);
        break;
    case Shape::Text:
        painter.setFont(shape.font);
        painter.drawText(textBox, Qt::TextWordWrap | Qt::TextWrapAnywhere, shape.text);
        break;
    default:
        break;
    }
}

} // namespace

Shape::Shape(Type type, const QPoint &start, const QPoint &end, const QColor &color, int penWidth)
    : type(type)
    , start(start)
    , end(end)
    , color(color)
    , penWidth(penWidth)
{
}

QString Shape::typeToString(Type type)
{
    switch (type) {
    case Rectangle: return QStringLiteral("Rectangle");
    case Circle: return QStringLiteral("Circle");
    case Arrow: return QStringLiteral("Arrow");
    case Text: return QStringLiteral("Text");
    default: return QString();
    }
}

// Unknown text also returns Rectangle, so only ok tells a failed lookup from a real one.
Shape::Type Shape::stringToType(const QString &text, bool *ok)
{
    for (const Type type : {Rectangle, Circle, Arrow, Text}) {
        if (text == typeToString(type)) {
            if (ok)
                *ok = true;
            return type;
        }
    }
    if (ok)
        *ok = false;
    return Rectangle;
}

QRect Shape::box() const
{
    // QRect corners are inclusive, hence the -1: a drag from (10, 20) to (30, 25), in either
    // direction, gives 10..29 by 20..24, which is 20 by 5. A drag without movement gives an empty
    // box.
    QRect r(QPoint(qMin(start.x(), end.x()), qMin(start.y(), end.y())),
            QPoint(qMax(start.x(), end.x()) - 1, qMax(start.y(), end.y()) - 1));
    if (type == Arrow)
        r.adjust(-arrowMargin, -arrowMargin, arrowMargin, arrowMargin);
    return r;
}

QRect Shape::outlineBox() const
{
    // drawRect() with a thin pen covers one unit more than the rectangle's size, so the outline is
    // one smaller: 19 by 4 for a box of 20 by 5.
    return box().adjusted(0, 0, -1, -1);
}

std::array<QLine, 2> Shape::arrowHeads(const QPoint &start, const QPoint &end)
{
    // The angle points from the end back to the start, and the heads lie 45 degrees to either side
    // of it. An arrow from (0, 0) to (10, 0) gets heads from (5, -4) and (5, 4), after truncation.
    const double angle = std::atan2(double(start.y() - end.y()), double(start.x() - end.x()));
    std::array<QLine, 2> heads;
    const double sides[2] = {angle + M_PI / 4, angle - M_PI / 4};
    for (int i = 0; i < 2; ++i) {
        const QPoint from(int(end.x() + HeadLength * std::cos(sides[i])),
                          int(end.y() + HeadLength * std::sin(sides[i])));
        heads[i] = QLine(from, end);
    }
    return heads;
}

void Shape::paint(QPainter &painter, bool beingDrawn) const
{
    painter.setPen(QPen(color, penWidth));
    painter.setBrush(QColor(0, 0, 0, 0));
    if (type == Arrow) {
        paintArrow(painter, start, end);
    } else if (type == Text && beingDrawn) {
        if (qAbs(end.x() - start.x()) < minimumTextFrame || qAbs(end.y() - start.y()) < minimumTextFrame)
            return;
        painter.setPen(previewFrameColor);
        const QPoint corner1(start.x(), end.y());
        const QPoint corner2(end.x(), start.y());
        painter.drawLine(start, corner1);
        painter.drawLine(corner1, end);
        painter.drawLine(end, corner2);
        painter.drawLine(corner2, start);
    } else {
        paintBoxed(painter, *this, outlineBox(), box());
    }
}

void Shape::paintInto(QPainter &painter, const QPoint &origin, const QSize &widget, const QSize &picture) const
{
    // Multiplying before dividing keeps the integer arithmetic from losing the fraction early:
    // with a widget 1000 wide, a picture 1500 wide and the origin at 100, x = 110 maps to 15.
    // Neither side of the widget may be zero.
    const auto mapX = [&](int x) { return (x - origin.x()) * picture.width() / widget.width(); };
    const auto mapY = [&](int y) { return (y - origin.y()) * picture.height() / widget.height(); };
    painter.setPen(QPen(color, penWidth));
    painter.setBrush(QColor(0, 0, 0, 0));
    if (type == Arrow) {
        paintArrow(painter, QPoint(mapX(start.x()), mapY(start.y())), QPoint(mapX(end.x()), mapY(end.y())));
        return;
    }
    const QRect outline = outlineBox();
    const QRect mapped(mapX(outline.left()), mapY(outline.top()), outline.width() * picture.width() / widget.width(),
                       outline.height() * picture.height() / widget.height());
    paintBoxed(painter, *this, mapped, mapped);
}

AddShapeCommand::AddShapeCommand(GrabScreenDialog *dialog, const Shape &shape, QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_dialog(dialog)
    , m_shape(shape)
{
}

void AddShapeCommand::redo()
{
    // Pushing the command on an undo stack runs redo(), so this is also the first add. The name is
    // taken anew each time, since the dialog picks one that is free at that moment.
    m_name = m_dialog->addShape(m_shape);
    setText(QCoreApplication::translate("QObject", "Add %1").arg(m_name));
}

void AddShapeCommand::undo()
{
    m_dialog->deleteShape(m_name);
}
