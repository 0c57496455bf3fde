/*
 * Paints a two-state switch and turns mouse input into its state. A press notes where a drag
 * starts, moves shift only the drawn knob through knobX(), and the release alone decides the state
 * from the half of the widget it lands on. The track colours come from m_checked, so they stay as
 * they were until the release.
 */
#include "switchcontrol.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

SwitchControl::SwitchControl(bool checked, QWidget *parent)
    : QWidget(parent)
    , m_checked(checked)
{
    setAttribute(Qt::WA_MouseTracking);
}

int SwitchControl::knobX() const
{
    const int w = width();
    const int h = height();
    // Leaves the same 2 pixels right of the knob as on its left: at 50 by 20 the knob is 16 wide
    // and onX is 32, so it ends at 48.
    const int onX = w - h + 2;
    if (!m_dragging)
        return m_checked ? onX : 2;
    // The knob follows the mouse but never leaves the track.
    const int dx = m_dragPos.x() - m_pressPos.x();
    // With onX 32, a drag of -10 from on draws the knob at 22 and one of -40 at 2; from off, a
    // drag of 40 stops at 32.
    if (m_checked) {
        if (onX + dx <= 1)
            return 2;
        return dx > 0 ? onX : onX + dx;
    }
    return dx <= 1 ? 2 : qMin(dx, onX);
}

void SwitchControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal h = height();
    const QRectF bounds = rect();

    QPainterPath track;
    track.moveTo(h / 2, 0);
    track.arcTo(QRectF(0, 0, h, h), 90, 180);
    track.lineTo(w - h / 2, h);
    track.arcTo(QRectF(w - h, 0, h, h), 270, 180);
    track.lineTo(h / 2, 0);
    QPainterPath clip;
    clip.addRect(bounds);
    track = track.intersected(clip);

    QLinearGradient trackFill(0, 0, 0, h - 1);
    trackFill.setColorAt(0, m_checked ? m_onTop : m_offTop);
    trackFill.setColorAt(1, m_checked ? m_onBottom : m_offBottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackFill);
    painter.drawPath(track);
    painter.setPen(QColor(173, 173, 173));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(track);

    const qreal d = h - 4;
    QPainterPath knob;
    knob.addEllipse(QRectF(knobX(), 2, d, d));
    knob = knob.intersected(clip);
    QLinearGradient knobFill(0, 0, 0, h - 1);
    knobFill.setColorAt(0, m_knobTop);
    knobFill.setColorAt(1, m_knobBottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(knobFill);
    painter.drawPath(knob);
    painter.setPen(QColor(173, 173, 173, 160));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(knob);
}

void SwitchControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_pressPos = event->localPos().toPoint();
}

void SwitchControl::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking delivers moves without a button held too; those must not start a drag.
    if (!m_pressed)
        return;
    m_dragging = true;
    m_dragPos = event->localPos().toPoint();
    repaint();
}

void SwitchControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    m_dragging = false;
    const bool checked = event->localPos().toPoint().x() >= width() / 2;
    const bool changed = checked != m_checked;
    // Stored before the signal, so a receiver calling isChecked() gets the new state.
    m_checked = checked;
    if (changed)
        emit sgnChecked();
    repaint();
}
