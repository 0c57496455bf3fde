#ifndef PACEDQUEUE_H
#define PACEDQUEUE_H

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>

// Takes a burst of pushes a bounded number per turn, in their order: once
// some wait, the next waits behind them. A turn that takes any opens with
// beginTurn, so its writes can share one transaction. Turns come from a
// timer, not a posted call, so a flood leaves room for input between them.
//
// What waits is bounded too, in entries and in bytes, since a server may
// push without end; each use says what gives way past the bound.
template <typename T>
class PacedQueue
{
public:
    enum class PastBound {
        // The newcomer is left out: what waits is older and keeps its order.
        LeaveNewest,
        // The oldest waiting give way: only the latest matters.
        DropOldest,
    };
    struct Limits
    {
        int perTurn;
        int entries;
        qint64 bytes;
        PastBound past;
    };

    // cost tells the bytes an item holds beyond its own size.
    PacedQueue(QObject *context, Limits limits, std::function<qint64(const T &)> cost,
               std::function<void(const T &)> take, std::function<void()> beginTurn)
        : m_limits(limits)
        , m_cost(std::move(cost))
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
        if (m_waiting.empty() && m_takenThisTurn < m_limits.perTurn) {
            ++m_takenThisTurn;
            if (m_beginTurn)
                m_beginTurn();
            m_take(item);
            return;
        }
        const qint64 bytes = bytesOf(item);
        const QString key = m_key ? m_key(item) : QString();
        if (m_key) {
            const auto found = m_keys.constFind(key);
            if (found != m_keys.constEnd()) {
                replace(int(found.value() - m_head), item, bytes);
                return;
            }
        }
        if (bytes > m_limits.bytes || (m_limits.past == PastBound::LeaveNewest && !hasRoomFor(bytes))) {
            ++m_leftOut;
            return;
        }
        while (!hasRoomFor(bytes)) {
            popFront();
            ++m_leftOut;
        }
        if (m_key)
            m_keys.insert(key, m_head + qint64(m_waiting.size()));
        m_waiting.push_back(item);
        m_bytes += bytes;
    }

    // Items read and not yet taken, and the bytes they hold.
    int waiting() const { return int(m_waiting.size()); }
    qint64 waitingBytes() const { return m_bytes; }
    // Forgets what waits, as when the session it came in ended.
    void clear()
    {
        m_head += qint64(m_waiting.size());
        m_waiting.clear();
        m_keys.clear();
        m_bytes = 0;
        reportLeftOut();
    }

    // Runs first in every turn of the queue's, before what waits is taken.
    void setTurnHook(std::function<void()> hook) { m_turnHook = std::move(hook); }
    // Given the items a turn is about to take, before it takes them: their
    // lookups can then go many to a statement.
    void setPrepare(std::function<void(const QList<T> &)> prepare) { m_prepare = std::move(prepare); }
    // A newer item of the same key replaces the one waiting, in its place.
    void setKey(std::function<QString(const T &)> key) { m_key = std::move(key); }
    // Told, once the waiting of a burst is over, how many of it went untaken.
    void setLeftOutReport(std::function<void(qint64)> report) { m_report = std::move(report); }

    // A turn of its own follows this one: what was taken now counts until then.
    void scheduleTurn()
    {
        if (!m_turn.isActive())
            m_turn.start();
    }

private:
    qint64 bytesOf(const T &item) const { return qint64(sizeof(T)) + (m_cost ? m_cost(item) : 0); }

    bool hasRoomFor(qint64 bytes) const
    {
        return int(m_waiting.size()) < m_limits.entries && m_bytes + bytes <= m_limits.bytes;
    }

    void replace(int index, const T &item, qint64 bytes)
    {
        T &old = m_waiting[size_t(index)];
        const qint64 oldBytes = bytesOf(old);
        // A replacement that would not fit leaves the older one waiting.
        if (m_bytes - oldBytes + bytes > m_limits.bytes) {
            ++m_leftOut;
            return;
        }
        m_bytes += bytes - oldBytes;
        old = item;
    }

    T popFront()
    {
        T item = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (m_key) {
            const auto found = m_keys.find(m_key(item));
            if (found != m_keys.end() && found.value() == m_head)
                m_keys.erase(found);
        }
        ++m_head;
        m_bytes -= bytesOf(item);
        return item;
    }

    void reportLeftOut()
    {
        if (m_leftOut > 0 && m_report)
            m_report(m_leftOut);
        m_leftOut = 0;
    }

    void nextTurn()
    {
        m_takenThisTurn = 0;
        if (m_turnHook)
            m_turnHook();
        if (!m_waiting.empty() && m_beginTurn)
            m_beginTurn();
        if (m_prepare && !m_waiting.empty()) {
            const int count = qMin(int(m_waiting.size()), m_limits.perTurn - m_takenThisTurn);
            QList<T> turn;
            turn.reserve(count);
            for (int i = 0; i < count; ++i)
                turn.append(m_waiting[size_t(i)]);
            m_prepare(turn);
        }
        while (!m_waiting.empty() && m_takenThisTurn < m_limits.perTurn) {
            ++m_takenThisTurn;
            m_take(popFront());
        }
        if (m_waiting.empty())
            reportLeftOut();
        else
            scheduleTurn();
    }

    Limits m_limits;
    std::function<qint64(const T &)> m_cost;
    std::function<void(const T &)> m_take;
    std::function<void()> m_beginTurn;
    std::function<void()> m_turnHook;
    std::function<void(const QList<T> &)> m_prepare;
    std::function<QString(const T &)> m_key;
    std::function<void(qint64)> m_report;
    std::deque<T> m_waiting;
    // The sequence number of the front item, and of each key's waiting item.
    qint64 m_head = 0;
    QHash<QString, qint64> m_keys;
    qint64 m_bytes = 0;
    qint64 m_leftOut = 0;
    int m_takenThisTurn = 0;
    QTimer m_turn;
};

#endif // PACEDQUEUE_H
