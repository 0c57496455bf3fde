/*
 * A left press stores the global position, each move during the drag emits the distance since the
 * last one, and a release of any button ends the drag.
 */
#include "draggableframe.h"

#include <QMouseEvent>

DraggableFrame::DraggableFrame(QWidget *parent)
    : QFrame(parent)
{
}

void DraggableFrame::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_dragOrigin = event->globalPos();
    }
    QFrame::mousePressEvent(event);
}

void DraggableFrame::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        const QPoint pos = event->globalPos();
        emit sgnMove(pos.x() - m_dragOrigin.x(), pos.y() - m_dragOrigin.y());
        // Moved on each time, so sgnMove carries steps and not the total distance.
        m_dragOrigin = pos;
    }
    QFrame::mouseMoveEvent(event);
}

void DraggableFrame::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QFrame::mouseReleaseEvent(event);
}
