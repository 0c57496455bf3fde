#ifndef ROWSPERTURN_H
#define ROWSPERTURN_H

#include <QObject>
#include <QTimer>

#include <functional>

// The most rows made in one turn of the event loop while it lives: rows()
// read between two ticks of a timer that fires once a turn.
class RowsPerTurn
{
public:
    explicit RowsPerTurn(std::function<int()> rows)
        : m_rows(std::move(rows))
        , m_made(m_rows())
    {
        m_tick.setInterval(0);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { take(); });
        m_tick.start();
    }

    // Counts what the calling turn made so far.
    void take()
    {
        const int now = m_rows();
        m_most = qMax(m_most, now - m_made);
        m_made = now;
    }
    int most() const { return m_most; }

private:
    std::function<int()> m_rows;
    int m_made;
    int m_most = 0;
    QTimer m_tick;
};

#endif // ROWSPERTURN_H
