/*
 * Merges the row changes the model reports into one span and hands them to QListView when a timer
 * fires, so a burst costs a single pass. The span is empty while its bounds are -1. The timer
 * starts only when it is not running, so later changes cannot put the repaint off. Key presses and
 * focus changes raise a flag around the base class call, which is where the current row moves.
 */
#include "recentlistview.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTimerEvent>

RecentListView::RecentListView(QWidget *parent)
    : QListView(parent)
{
}

void RecentListView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // The numeric pad's Enter carries KeypadModifier and still counts as plain; with Shift, Ctrl
    // or Alt the key goes to the base class.
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && currentIndex().isValid()) {
        emit rowOpened(currentIndex());
        event->accept();
        return;
    }
    // Restored on return, so slots run by a row change inside the base call see the flag set.
    const QScopedValueRollback<bool> byKey(m_movingByKey, true);
    QListView::keyPressEvent(event);
}

void RecentListView::focusInEvent(QFocusEvent *event)
{
    // Taking the focus can make the first row current.
    const QScopedValueRollback<bool> byKey(m_movingByKey, event->reason() != Qt::MouseFocusReason);
    QListView::focusInEvent(event);
}

void RecentListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                 const QVector<int> &roles)
{
    // Only the flat list's rows wait; anything else, or a hidden list, goes on at once.
    if (!isVisible() || topLeft.parent().isValid() || !topLeft.isValid() || !bottomRight.isValid()) {
        QListView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    const int first = qMin(topLeft.row(), bottomRight.row());
    const int last = qMax(topLeft.row(), bottomRight.row());
    // Row 7 followed by rows 2 to 3 gives the span 2 to 7; unchanged rows in between are repainted
    // too.
    m_firstChanged = m_firstChanged < 0 ? first : qMin(m_firstChanged, first);
    m_lastChanged = qMax(m_lastChanged, last);
    if (!m_frame.isActive())
        m_frame.start(FrameMsecs, this);
}

void RecentListView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_frame.timerId()) {
        QListView::timerEvent(event);
        return;
    }
    m_frame.stop();
    repaintChangedRows();
}

void RecentListView::repaintChangedRows()
{
    const int first = m_firstChanged;
    const int last = m_lastChanged;
    // Emptied before the pass, so a change reported during it starts a new span.
    m_firstChanged = m_lastChanged = -1;
    QAbstractItemModel *rows = model();
    if (!rows || first < 0)
        return;
    // Rows may have gone since; each one left is passed on alone, which
    // repaints just its rectangle.
    const int end = qMin(last, rows->rowCount() - 1);
    for (int row = first; row <= end; ++row) {
        const QModelIndex index = rows->index(row, 0);
        QListView::dataChanged(index, index);
    }
}
