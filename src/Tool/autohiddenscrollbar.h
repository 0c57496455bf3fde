#ifndef AUTOHIDDENSCROLLBAR_H
#define AUTOHIDDENSCROLLBAR_H

#include <QScrollBar>

class QAbstractScrollArea;

// A vertical scroll bar floating over the right edge of a scroll area, shown
// only while the pointer is over the area and there is something to scroll.
// The area's own bar is switched off but stays the model: this one mirrors
// its range, steps and value and writes the user's moves back into it.
class autoHiddenScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit autoHiddenScrollBar(QAbstractScrollArea *area);

public slots:
    void onSetRange(int min, int max);
    void onGetValue(int value);
    void onSetValue(int value);
    void updatePageStep();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QAbstractScrollArea *m_area = nullptr;
    QScrollBar *m_areaBar = nullptr;
    bool m_writingBack = false;
    bool m_scrollable = false;
    bool m_pointerInside = false;
};

#endif // AUTOHIDDENSCROLLBAR_H
