#ifndef PACEDQUEUE_H
#define PACEDQUEUE_H

#include <QObject>
#include <QQueue>

#include <functional>

// Takes a burst of pushes a bounded number per turn, in their order: once
// some wait, the next waits behind them. A turn that takes any opens with
// beginTurn, so its writes can share one transaction.
template <typename T>
class PacedQueue
{
public:
    PacedQueue(QObject *context, int perTurn, std::function<void(const T &)> take, std::function<void()> beginTurn)
        : m_context(context)
        , m_perTurn(perTurn)
        , m_take(std::move(take))
        , m_beginTurn(std::move(beginTurn))
    {
    }

    void add(const T &item)
    {
        scheduleTurn();
        if (!m_waiting.isEmpty() || m_takenThisTurn >= m_perTurn) {
            m_waiting.enqueue(item);
            return;
        }
        ++m_takenThisTurn;
        m_beginTurn();
        m_take(item);
    }

    // Items read and not yet taken.
    int waiting() const { return m_waiting.size(); }

    // Runs first in every turn of the queue's, before what waits is taken.
    void setTurnHook(std::function<void()> hook) { m_turnHook = std::move(hook); }

    void scheduleTurn()
    {
        if (m_turnQueued)
            return;
        m_turnQueued = true;
        QMetaObject::invokeMethod(m_context, [this] { nextTurn(); }, Qt::QueuedConnection);
    }

private:
    void nextTurn()
    {
        m_turnQueued = false;
        m_takenThisTurn = 0;
        if (m_turnHook)
            m_turnHook();
        if (!m_waiting.isEmpty())
            m_beginTurn();
        while (!m_waiting.isEmpty() && m_takenThisTurn < m_perTurn) {
            ++m_takenThisTurn;
            m_take(m_waiting.dequeue());
        }
        if (!m_waiting.isEmpty())
            scheduleTurn();
    }

    QObject *m_context;
    int m_perTurn;
    std::function<void(const T &)> m_take;
    std::function<void()> m_beginTurn;
    std::function<void()> m_turnHook;
    QQueue<T> m_waiting;
    int m_takenThisTurn = 0;
    bool m_turnQueued = false;
};

#endif // PACEDQUEUE_H
