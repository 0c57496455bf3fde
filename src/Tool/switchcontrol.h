#ifndef SWITCHCONTROL_H
#define SWITCHCONTROL_H

#include <QColor>
#include <QPoint>
#include <QWidget>

// An on/off slide switch: a pill-shaped track with a round knob that the
// user clicks or drags with the left button. A release on the right half
// means on, on the left half off; sgnChecked() tells of a change of state
// only, so a receiver may toggle on each signal.
class SwitchControl : public QWidget
{
    Q_OBJECT

public:
    explicit SwitchControl(bool checked, QWidget *parent = nullptr);

    bool isChecked() const { return m_checked; }
    // Where the knob's left edge is drawn now, dragging included.
    int knobX() const;
    int knobDiameter() const { return height() - 4; }

signals:
    void sgnChecked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_checked;
    bool m_pressed = false;
    bool m_dragging = false;
    QPoint m_pressPos;
    QPoint m_dragPos;
    const QColor m_offTop{227, 227, 227};
    const QColor m_offBottom{227, 227, 227};
    const QColor m_onTop{85, 180, 238};
    const QColor m_onBottom{30, 125, 183};
    const QColor m_knobTop{252, 252, 252};
    const QColor m_knobBottom{224, 224, 224};
};

#endif // SWITCHCONTROL_H
