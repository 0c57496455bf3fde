/*
 * Lays a second scroll bar over the area and keeps it in step with the area's own bar through
 * signals in both directions. An event filter on the area follows its size and the pointer, while
 * onSetRange() follows its content. The bar shows when m_scrollable and m_pointerInside are both
 * true, so either change re-evaluates visibility.
 */
#include "autohiddenscrollbar.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QTimer>

autoHiddenScrollBar::autoHiddenScrollBar(QAbstractScrollArea *area)
    : QScrollBar(Qt::Vertical, area)
    , m_area(area)
{
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    place();
    hide();
    area->installEventFilter(this);
    // Fetched once, so the area must not be given another vertical bar later.
    m_areaBar = area->verticalScrollBar();
    // The range goes before the value, because setValue() clamps to the current range.
    setRange(m_areaBar->minimum(), m_areaBar->maximum());
    setPageStep(m_areaBar->pageStep());
    setSingleStep(m_areaBar->singleStep());
    m_scrollable = minimum() < maximum();
    setValue(m_areaBar->value());
    connect(m_areaBar, &QScrollBar::rangeChanged, this, &autoHiddenScrollBar::onSetRange);
    connect(m_areaBar, &QScrollBar::valueChanged, this, &autoHiddenScrollBar::onGetValue);
    connect(this, &QScrollBar::valueChanged, this, &autoHiddenScrollBar::onSetValue);
}

void autoHiddenScrollBar::place()
{
    QRect rect = m_area->contentsRect();
    // The right edge stays put: with right 199 and a hint of 16 the bar covers x 183 to 199.
    rect.setLeft(rect.right() - sizeHint().width());
    setGeometry(rect);
}

void autoHiddenScrollBar::onSetRange(int min, int max)
{
    setRange(min, max);
    m_scrollable = min < max;
    setVisible(m_scrollable && m_pointerInside);
    // The area sets its page step after the range.
    QTimer::singleShot(0, this, &autoHiddenScrollBar::updatePageStep);
}

void autoHiddenScrollBar::onGetValue(int value)
{
    // Drops the echo that arrives while onSetValue() is writing to the area's bar.
    if (!m_writingBack)
        setValue(value);
}

void autoHiddenScrollBar::onSetValue(int value)
{
    m_writingBack = true;
    m_areaBar->setValue(value);
    m_writingBack = false;
}

void autoHiddenScrollBar::updatePageStep()
{
    setPageStep(m_areaBar->pageStep());
}

bool autoHiddenScrollBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area) {
        switch (event->type()) {
        case QEvent::Resize:
            place();
            break;
        case QEvent::Enter:
            m_pointerInside = true;
            setVisible(m_scrollable);
            break;
        case QEvent::Leave:
            m_pointerInside = false;
            if (isVisible()) {
                hide();
                m_area->update();
            }
            break;
        default:
            break;
        }
    }
    return QScrollBar::eventFilter(watched, event);
}
