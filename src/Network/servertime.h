#ifndef SERVERTIME_H
#define SERVERTIME_H

#include <QDateTime>

#include <functional>

// What the client knows of the server's clock, and how a time from outside is
// judged by it rather than by the local clock alone: a machine minutes slow
// would otherwise take every fresh message as "too far ahead" and give them
// all one time.
class ServerTime
{
public:
    // The most the server's clock is taken to run ahead of or behind the
    // local one, whatever it says: a hostile time moves it no further.
    static constexpr qint64 MaxSkewSecs = 3600;
    // A send time this much older than the newest of its conversation was not
    // when it was sent: the message is dated by its arrival.
    static constexpr qint64 FarBehindSecs = 24 * 3600;
    // No message of the service is older.
    static QDateTime earliestSendTime() { return QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC); }

    explicit ServerTime(std::function<QDateTime()> localClock = {});
    // Forgets what the old clock learnt.
    void setClock(std::function<QDateTime()> localClock);

    // The server stamped this time a moment ago (its answer to a send).
    void stamped(const QDateTime &serverNow);
    // A pushed message carries a time the server's clock has reached; one
    // further ahead than MaxSkewSecs is not believed.
    void reached(const QDateTime &serverTime);
    // The server's now, as far as its times tell.
    QDateTime now() const;
    qint64 skewMsecs() const { return m_skewMsecs; }

    // A send time from outside as the client keeps it: missing, before the
    // service existed or far older than its conversation's newest, its
    // arrival; never more than FieldBounds::TimeAheadSecs ahead of now().
    QDateTime judge(const QDateTime &sent, const QDateTime &conversationNewest = QDateTime()) const;

private:
    QDateTime localNow() const;
    void setSkew(qint64 msecs);

    std::function<QDateTime()> m_clock;
    qint64 m_skewMsecs = 0;
};

#endif // SERVERTIME_H
