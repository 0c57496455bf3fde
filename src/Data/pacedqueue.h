#ifndef PACEDQUEUE_H
#define PACEDQUEUE_H

#include <QObject>
#include <QQueue>
#include <QTimer>

#include <functional>

// Takes a burst of pushes a bounded number per turn, in their order: once
// some wait, the next waits behind them. A turn that takes any opens with
// beginTurn, so its writes can share one transaction. Turns come from a
// timer, not a posted call, so a flood leaves room for input between them.
template <typename T>
class PacedQueue
{
public:
    PacedQueue(QObject *context, int perTurn, std::function<void(const T &)> take, std::function<void()> beginTurn)
        : m_perTurn(perTurn)
        , m_take(std::move(take))
        , m_beginTurn(std::move(beginTurn))
    {
        m_turn.setSingleShot(true);
        m_turn.setInterval(0);
        QObject::connect(&m_turn, &QTimer::timeout, context, [this] { nextTurn(); });
    }

    void add(const T &item)
    {
        scheduleTurn();
        if (!m_waiting.isEmpty() || m_takenThisTurn >= m_perTurn) {
            m_waiting.enqueue(item);
            return;
        }
        ++m_takenThisTurn;
        if (m_beginTurn)
            m_beginTurn();
        m_take(item);
    }

    // Items read and not yet taken.
    int waiting() const { return m_waiting.size(); }
    // Forgets what waits, as when the session it came in ended.
    void clear() { m_waiting.clear(); }

    // Runs first in every turn of the queue's, before what waits is taken.
    void setTurnHook(std::function<void()> hook) { m_turnHook = std::move(hook); }
    // Given the items a turn is about to take, before it takes them: their
    // lookups can then go many to a statement.
    void setPrepare(std::function<void(const QList<T> &)> prepare) { m_prepare = std::move(prepare); }

    // A turn of its own follows this one: what was taken now counts until then.
    void scheduleTurn()
    {
        if (!m_turn.isActive())
            m_turn.start();
    }

private:
    void nextTurn()
    {
        m_takenThisTurn = 0;
        if (m_turnHook)
            m_turnHook();
        if (!m_waiting.isEmpty() && m_beginTurn)
            m_beginTurn();
        if (m_prepare && !m_waiting.isEmpty())
            m_prepare(m_waiting.mid(0, m_perTurn - m_takenThisTurn));
        while (!m_waiting.isEmpty() && m_takenThisTurn < m_perTurn) {
            ++m_takenThisTurn;
            m_take(m_waiting.dequeue());
        }
        if (!m_waiting.isEmpty())
            scheduleTurn();
    }

    int m_perTurn;
    std::function<void(const T &)> m_take;
    std::function<void()> m_beginTurn;
    std::function<void()> m_turnHook;
    std::function<void(const QList<T> &)> m_prepare;
    QQueue<T> m_waiting;
    int m_takenThisTurn = 0;
    QTimer m_turn;
};

#endif // PACEDQUEUE_H
