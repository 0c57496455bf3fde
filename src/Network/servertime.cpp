#include "servertime.h"

#include "Network/fieldbounds.h"

#include <QtGlobal>

#include <utility>

ServerTime::ServerTime(std::function<QDateTime()> localClock)
    : m_clock(std::move(localClock))
{
}

void ServerTime::setClock(std::function<QDateTime()> localClock)
{
    // What was learnt against the old clock says nothing of the new one.
    m_clock = std::move(localClock);
    m_skewMsecs = 0;
}

QDateTime ServerTime::localNow() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void ServerTime::setSkew(qint64 msecs)
{
    const qint64 most = MaxSkewSecs * 1000;
    m_skewMsecs = qBound(-most, msecs, most);
}

void ServerTime::stamped(const QDateTime &serverNow)
{
    if (serverNow.isValid() && serverNow >= earliestSendTime())
        setSkew(localNow().msecsTo(serverNow));
}

void ServerTime::reached(const QDateTime &serverTime)
{
    // Only ahead: a message may have waited, so an old time says nothing;
    // and no further than a clock may be off, or one forged time would
    // carry every later one with it.
    if (!serverTime.isValid())
        return;
    const qint64 ahead = localNow().msecsTo(serverTime);
    if (ahead > m_skewMsecs && ahead <= MaxSkewSecs * 1000)
        m_skewMsecs = ahead;
}

QDateTime ServerTime::now() const
{
    return localNow().addMSecs(m_skewMsecs);
}

QDateTime ServerTime::judge(const QDateTime &sent, const QDateTime &conversationNewest) const
{
    const QDateTime arrival = now();
    if (!sent.isValid() || sent < earliestSendTime())
        return arrival;
    if (conversationNewest.isValid() && sent.secsTo(conversationNewest) > FarBehindSecs)
        return arrival;
    return FieldBounds::notFarAhead(sent, arrival);
}
