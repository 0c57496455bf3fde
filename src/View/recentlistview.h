#ifndef RECENTLISTVIEW_H
#define RECENTLISTVIEW_H

#include <QBasicTimer>
#include <QListView>

// The conversation list. While messages stream in, its rows change far more
// often than a screen shows them: changed rows repaint together, at most
// once a frame. Rows that are added, removed or moved repaint at once.
// By keyboard, the arrows move among the rows and Return or Space opens one.
class RecentListView : public QListView
{
    Q_OBJECT

public:
    explicit RecentListView(QWidget *parent = nullptr);

    static constexpr int FrameMsecs = 16;
    // Changed rows wait for the next frame.
    bool isFramePending() const { return m_frame.isActive(); }
    // A key is moving the current row, or the list is taking the focus by
    // key: the row's page may show, but the keys stay with the list.
    bool isMovingByKey() const { return m_movingByKey; }

signals:
    // Return, Enter or Space on the current row.
    void rowOpened(const QModelIndex &index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QVector<int> &roles = QVector<int>()) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void repaintChangedRows();

    QBasicTimer m_frame;
    int m_firstChanged = -1;
    int m_lastChanged = -1;
    bool m_movingByKey = false;
};

#endif // RECENTLISTVIEW_H
