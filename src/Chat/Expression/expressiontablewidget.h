#ifndef EXPRESSIONTABLEWIDGET_H
#define EXPRESSIONTABLEWIDGET_H

#include <QTableWidget>

class QLabel;

// The built-in emoticon grid; frames the face under the mouse.
class ExpressionTableWidget : public QTableWidget
{
    Q_OBJECT

public:
    explicit ExpressionTableWidget(QWidget *parent = nullptr);

    // The frame over the hovered face; tests look at it.
    QLabel *hoverFrame() const { return m_hoverFrame; }

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QLabel *m_hoverFrame = nullptr;
    QTableWidgetItem *m_hoverItem = nullptr;
};

// The visual rectangle of an item grown by a pixel, never left or above 0.
QRect faceFrameRect(const QTableWidget *table, const QTableWidgetItem *item);

#endif // EXPRESSIONTABLEWIDGET_H
