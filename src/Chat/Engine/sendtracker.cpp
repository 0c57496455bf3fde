/*
 * Tracks sends and fetches in tables until an answer removes them, and runs one timer while there
 * is something left to watch. A send starts in m_pending; losing the line moves it to
 * m_awaitingLine, from where takeAwaitingLine hands it back for a resend or expireAwaiting fails
 * it. Unanswered fetches stay in m_fetches and are asked again by signal. Apart from the timer,
 * m_outbox keeps the order within a conversation: flush runs ready sends from the head of its
 * queue and stops at a held one. An entry that ends leaves its table before a signal or callback
 * reports it, since that may call back in here.
 */
#include "sendtracker.h"

#include "Chat/Engine/chatlog.h"

#include <QTimerEvent>

#include <utility>

SendTracker::SendTracker(QObject *parent)
    : QObject(parent)
{
    // Lets sendExpired cross a queued connection, where Qt copies the arguments by their
    // registered type.
    qRegisterMetaType<PendingSend>();
}

void SendTracker::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

QDateTime SendTracker::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void SendTracker::setInterval(int msecs)
{
    m_interval = msecs;
}

void SendTracker::setLineCheck(std::function<bool()> lineUp)
{
    m_lineUp = std::move(lineUp);
}

void SendTracker::start()
{
    if (!m_timerId)
        m_timerId = startTimer(m_interval, Qt::CoarseTimer);
}

void SendTracker::track(const QString &msgId, const PendingSend &send)
{
    // The age is later measured from send.sentAt to now(), so the caller must take sentAt from the
    // same clock; one that lies ahead delays the failure by the difference.
    m_pending.insert(msgId, send);
    start();
}

void SendTracker::setLineBlockedCheck(std::function<bool()> blocked)
{
    m_lineBlocked = std::move(blocked);
}

bool SendTracker::take(const QString &msgId, PendingSend *send)
{
    const auto waiting = m_awaitingLine.find(msgId);
    if (waiting != m_awaitingLine.end()) {
        if (send)
            *send = waiting->send;
        // Subtracted while the entry still exists: m_awaitingChars must stay the sum of the bodies
        // in m_awaitingLine, or the bound in expireAwaiting drifts.
        m_awaitingChars -= waiting->send.body.size();
        m_awaitingLine.erase(waiting);
        m_awaitingOrder.removeOne(msgId);
        return true;
    }
    const auto it = m_pending.find(msgId);
    if (it == m_pending.end())
        return false;
    if (send)
        *send = it.value();
    m_pending.erase(it);
    return true;
}

void SendTracker::lineLost(const QString &msgId)
{
    const auto it = m_pending.find(msgId);
    if (it == m_pending.end())
        return;
    m_awaitingChars += it->body.size();
    m_awaitingLine.insert(msgId, AwaitingLine{it.value(), now()});
    m_awaitingOrder.append(msgId);
    m_pending.erase(it);
    QList<QPair<QString, PendingSend>> expired;
    // An invalid time switches the age test off, so only the bounds act here: the 1001st waiting
    // message pushes out the first, and a single body over MaxAwaitingChars expires along with all
    // before it.
    expireAwaiting(QDateTime(), &expired);
    for (const auto &send : qAsConst(expired))
        emit sendExpired(send.first, send.second);
    start();
}

QList<QPair<QString, PendingSend>> SendTracker::takeAwaitingLine()
{
    QList<QPair<QString, PendingSend>> sends;
    sends.reserve(m_awaitingLine.size());
    for (const QString &msgId : qAsConst(m_awaitingOrder)) {
        const auto it = m_awaitingLine.constFind(msgId);
        if (it != m_awaitingLine.constEnd())
            sends.append(qMakePair(msgId, it->send));
    }
    // All three are reset together, so a resend can be tracked under the same id without being
    // found as still waiting.
    m_awaitingLine.clear();
    m_awaitingOrder.clear();
    m_awaitingChars = 0;
    return sends;
}

void SendTracker::expireAwaiting(const QDateTime &time, QList<QPair<QString, PendingSend>> *expired)
{
    // In the order the line lost them: the first ones waited longest, and
    // over a bound the oldest go first.
    while (!m_awaitingOrder.isEmpty()) {
        const auto it = m_awaitingLine.find(m_awaitingOrder.first());
        if (it == m_awaitingLine.end()) {
            m_awaitingOrder.removeFirst();
            continue;
        }
        const bool over = m_awaitingLine.size() > MaxAwaitingLine || m_awaitingChars > MaxAwaitingChars;
        // The ids are in order of loss, so the first one that is young enough ends the search.
        // Lost at 10:00:00, a message stays at 10:00:59 and goes at 10:01:00.
        if (!over && (!time.isValid() || it->lostAt.secsTo(time) < LineWaitSecs))
            break;
        expired->append(qMakePair(it.key(), it->send));
        m_awaitingChars -= it->send.body.size();
        m_awaitingLine.erase(it);
        m_awaitingOrder.removeFirst();
    }
}

void SendTracker::startFetch(const QString &msgId, const QString &dataPath, const QString &sendTime)
{
    startFetch(msgId, dataPath, sendTime, Notice());
}

void SendTracker::startFetch(const QString &msgId, const QString &dataPath, const QString &sendTime,
                             const Notice &notice)
{
    // An entry already there is reused and its retry count kept: starting the same fetch again
    // does not give it new retries.
    PendingFetch &entry = m_fetches[msgId];
    entry.dataPath = dataPath;
    entry.sendTime = sendTime;
    entry.askedAt = now();
    entry.notice = notice;
    start();
}

void SendTracker::renewNotice(const QString &msgId, const QString &ack, const QString &ackParam)
{
    const auto it = m_fetches.find(msgId);
    if (it == m_fetches.end())
        return;
    it->notice.ack = ack;
    it->notice.ackParam = ackParam;
}

bool SendTracker::settleFetch(const QString &msgId, Notice *notice)
{
    m_lastAnswer = now();
    const auto it = m_fetches.find(msgId);
    if (it != m_fetches.end()) {
        // Only a fetch asked more than once can be answered twice. After one retry the first
        // answer records the id and returns true; the second finds no fetch, removes the id and
        // returns false.
        if (it->retries > 0)
            m_retriedAnswers.insert(msgId);
        if (notice)
            *notice = it->notice;
        m_fetches.erase(it);
        return true;
    }
    // A retry's second answer: the message is in already.
    return !m_retriedAnswers.remove(msgId);
}

void SendTracker::dropFetch(const QString &msgId)
{
    m_fetches.remove(msgId);
}

void SendTracker::fetchLost(const QString &msgId)
{
    const auto it = m_fetches.find(msgId);
    // A null time makes the fetch due at the next check with the line up, even while other answers
    // keep coming.
    if (it != m_fetches.end())
        it->askedAt = QDateTime();
}

void SendTracker::restartFetches()
{
    // Answers from the old connection say nothing about the new one.
    m_lastAnswer = QDateTime();
    for (PendingFetch &entry : m_fetches) {
        entry.retries = 0;
        entry.askedAt = QDateTime();
    }
    if (!m_fetches.isEmpty())
        start();
}

void SendTracker::timerEvent(QTimerEvent *event)
{
    // m_timerId is 0 while stopped, so an id of 0 must not count as a match.
    if (event->timerId() <= 0 || event->timerId() != m_timerId) {
        QObject::timerEvent(event);
        return;
    }
    check();
}

void SendTracker::check()
{
    // Fetches out of retries stay in the table for a late answer or restartFetches, but do not
    // keep the timer alive.
    bool fetching = false;
    for (const PendingFetch &entry : qAsConst(m_fetches)) {
        if (entry.retries < MaxFetchRetries)
            fetching = true;
    }
    if (m_pending.isEmpty() && m_awaitingLine.isEmpty() && !fetching) {
        killTimer(m_timerId);
        m_timerId = 0;
        return;
    }

    const QDateTime time = now();
    // An answer cannot pass a frame that holds the line: the limit counts
    // from when the line is free again.
    if (m_lineBlocked && m_lineBlocked())
        m_blockedAt = time;
    // With the line last seen blocked at 10:00:00, no send on the wire fails before 10:00:11,
    // however old it is.
    const bool answersCame = !m_blockedAt.isValid() || m_blockedAt.secsTo(time) >= SendLimitSecs;
    QList<QPair<QString, PendingSend>> expired;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (!answersCame || it->sentAt.secsTo(time) < SendLimitSecs) {
            ++it;
            continue;
        }
        expired.append(qMakePair(it.key(), it.value()));
        it = m_pending.erase(it);
    }
    expireAwaiting(time, &expired);
    // Emitted only after the loops, as a slot that tracks or takes a message would invalidate
    // their iterators.
    for (const auto &send : qAsConst(expired))
        emit sendExpired(send.first, send.second);
    retryFetches(time);
}

void SendTracker::retryFetches(const QDateTime &time)
{
    // Asks lost on a dropped line count too; a new connection gives every
    // fetch its retries back.
    if (m_lineUp && !m_lineUp())
        return;
    // A recent answer to any fetch holds back the repeats of all those with an ask time.
    const bool answering = m_lastAnswer.isValid() && m_lastAnswer.secsTo(time) < FetchRetrySecs;
    QList<QString> due;
    for (auto it = m_fetches.begin(); it != m_fetches.end(); ++it) {
        PendingFetch &entry = it.value();
        if (entry.retries >= MaxFetchRetries)
            continue;
        if (!entry.askedAt.isNull() && (answering || entry.askedAt.secsTo(time) < FetchRetrySecs))
            continue;
        // The count rises before the ask, so with a limit of 3 the third retry logs the warning
        // and is still sent.
        if (++entry.retries == MaxFetchRetries) {
            qCWarning(lcChat, "SendTracker: message %s still not fetched; asking a last time before the next login",
                     qPrintable(it.key()));
        }
        entry.askedAt = time;
        due.append(it.key());
    }
    // The slots may settle, drop or add fetches, so the ids are collected first and each is looked
    // up again before its signal.
    for (const QString &msgId : qAsConst(due)) {
        const auto it = m_fetches.constFind(msgId);
        if (it != m_fetches.constEnd())
            emit fetchDue(msgId, it->dataPath, it->sendTime);
    }
}

// --- the order of a conversation's sends ---------------------------------------

void SendTracker::sendInTurn(const QString &conversation, const QString &msgId, Send send)
{
    const auto queue = m_outbox.find(conversation);
    // No queue means nothing is held back, which is why an empty list must not stay in m_outbox:
    // later sends would queue behind nothing.
    if (queue == m_outbox.end()) {
        send();
        return;
    }
    queue->append({msgId, std::move(send)});
}

void SendTracker::hold(const QString &conversation, const QString &msgId)
{
    // An empty send marks the place as held; flush stops there.
    m_outbox[conversation].append({msgId, Send()});
}

void SendTracker::release(const QString &conversation, const QString &msgId, Send send)
{
    const auto queue = m_outbox.find(conversation);
    if (queue == m_outbox.end())
        return;
    for (Queued &queued : *queue) {
        // Only a held entry is filled, so a send already made ready is not replaced.
        if (queued.msgId == msgId && !queued.send) {
            queued.send = std::move(send);
            break;
        }
    }
    flush(conversation);
}

void SendTracker::handOn(const QString &msgId, StoreFailed storeFailed)
{
    m_handedOn.append(qMakePair(msgId, std::move(storeFailed)));
}

void SendTracker::handedOut(const QString &msgId)
{
    for (int i = 0; i < m_handedOn.size(); ++i) {
        if (m_handedOn.at(i).first == msgId) {
            m_handedOn.removeAt(i);
            return;
        }
    }
}

void SendTracker::endHandedOn()
{
    // The list is emptied first, so a storeFailed that calls handedOut or handOn cannot change the
    // list being walked.
    const QList<QPair<QString, StoreFailed>> left = std::exchange(m_handedOn, {});
    for (const auto &message : left) {
        qCInfo(lcChat) << "a handed-on message is kept as failed:" << message.first;
        message.second();
    }
}

void SendTracker::giveUp(const QString &conversation, const QString &msgId)
{
    const auto queue = m_outbox.find(conversation);
    if (queue == m_outbox.end())
        return;
    for (int i = 0; i < queue->size(); ++i) {
        if (queue->at(i).msgId == msgId && !queue->at(i).send) {
            queue->removeAt(i);
            break;
        }
    }
    // With A held and B and C ready behind it, giving up A sends B, then C; if B is held too, C
    // goes on waiting.
    flush(conversation);
}

void SendTracker::flush(const QString &conversation)
{
    // A send may queue another of the conversation: the list is looked up
    // again after each one.
    for (;;) {
        const auto queue = m_outbox.find(conversation);
        if (queue == m_outbox.end())
            return;
        if (queue->isEmpty()) {
            m_outbox.erase(queue);
            return;
        }
        if (!queue->first().send)
            return;
        // Taken out before it runs, and an emptied queue erased with it: a send that calls
        // sendInTurn for the same conversation then runs at once if nothing waits, or joins the
        // end.
        const Send send = queue->takeFirst().send;
        if (queue->isEmpty())
            m_outbox.erase(queue);
        send();
    }
}

void SendTracker::keepUnsentPictures(const QString &msgId, const QList<ImageInfo> &pictures)
{
    // An empty list leaves pictures kept earlier for the id in place; any other list replaces
    // them.
    if (!pictures.isEmpty())
        m_unsentPictures.insert(msgId, pictures);
}
