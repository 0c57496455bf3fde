#ifndef TIMERTICKS_H
#define TIMERTICKS_H

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTest>

// Counts the timer events an object receives, so a test waits until the
// object's periodic check has run rather than sleeping for a while.
class TimerTicks : public QObject
{
public:
    explicit TimerTicks(QObject *target)
        : m_target(target)
    {
        target->installEventFilter(this);
    }

    ~TimerTicks() override
    {
        if (m_target)
            m_target->removeEventFilter(this);
    }

    // True once the target's timers fired count more times: every tick but
    // the last has been handled by then.
    bool wait(int count = 2, int timeoutMsecs = 5000)
    {
        const int until = m_ticks + count;
        return QTest::qWaitFor([this, until] { return m_ticks >= until; }, timeoutMsecs);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_target && event->type() == QEvent::Timer)
            ++m_ticks;
        return false;
    }

private:
    QPointer<QObject> m_target;
    int m_ticks = 0;
};

#endif // TIMERTICKS_H
