#ifndef DRAGGABLEFRAME_H
#define DRAGGABLEFRAME_H

#include <QFrame>
#include <QPoint>

// A page of the frameless login window: dragging it with the left button
// asks the window around it to move by the same distance.
class DraggableFrame : public QFrame
{
    Q_OBJECT

public:
    explicit DraggableFrame(QWidget *parent = nullptr);

signals:
    void sgnMove(int dx, int dy);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPoint m_dragOrigin;
    bool m_dragging = false;
};

#endif // DRAGGABLEFRAME_H
