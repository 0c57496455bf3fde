#ifndef WINDOWDRAG_H
#define WINDOWDRAG_H

#include <QMouseEvent>
#include <QPoint>
#include <QWidget>

// Moves a frameless window while the left button drags anywhere on it; the
// window's mouse handlers pass their events on.
class WindowDrag
{
public:
    void press(const QMouseEvent *event)
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_dragging = true;
        m_lastPos = event->globalPos();
    }

    void follow(QWidget *window, const QMouseEvent *event)
    {
        if (!m_dragging)
            return;
        window->move(window->pos() + event->globalPos() - m_lastPos);
        m_lastPos = event->globalPos();
    }

    void release() { m_dragging = false; }

private:
    bool m_dragging = false;
    QPoint m_lastPos;
};

#endif // WINDOWDRAG_H
