#ifndef EDITGRABSCREENCOMMAND_H
#define EDITGRABSCREENCOMMAND_H

#include <QColor>
#include <QFont>
#include <QLine>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QUndoCommand>

#include <array>

class GrabScreenDialog;
class QPainter;

// One annotation of a screen capture, in widget units.
class Shape
{
public:
    enum Type { None = -1, Rectangle = 0, Circle = 1, Arrow = 2, Text = 3 };

    // The pen-width ids of the tool bar give widths 1, 3 and 5.
    static constexpr int DefaultPenWidth = 3;
    // Arrow heads are this long, whatever the pen.
    static constexpr int HeadLength = 6;

    Shape() = default;
    Shape(Type type, const QPoint &start, const QPoint &end, const QColor &color, int penWidth);

    static QString typeToString(Type type);
    static Type stringToType(const QString &text, bool *ok = nullptr);

    // Right and bottom inclusive, so a drag from (a, b) to (c, d) covers
    // exactly the units it swept; an arrow's box also holds its heads.
    QRect box() const;
    QRect outlineBox() const;

    // The two head lines, each ending at the arrow's end.
    static std::array<QLine, 2> arrowHeads(const QPoint &start, const QPoint &end);

    // Draws the shape as the widget shows it; a shape being drawn shows a
    // text box as a frame only.
    void paint(QPainter &painter, bool beingDrawn = false) const;
    // Draws the shape into a picture of the region whose top-left corner is
    // origin, widget units scaled by (pw / W, ph / H) with truncation.
    void paintInto(QPainter &painter, const QPoint &origin, const QSize &widget, const QSize &picture) const;

    Type type = None;
    QString name;
    QPoint start;
    QPoint end;
    QColor color = Qt::red;
    QString text;
    QFont font;
    int penWidth = DefaultPenWidth;
};

// Adds a finished shape to the capture widget's list; undo takes it out.
class AddShapeCommand : public QUndoCommand
{
public:
    AddShapeCommand(GrabScreenDialog *dialog, const Shape &shape, QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

private:
    GrabScreenDialog *m_dialog;
    Shape m_shape;
    QString m_name;
};

#endif // EDITGRABSCREENCOMMAND_H
