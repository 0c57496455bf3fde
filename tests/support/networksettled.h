#ifndef NETWORKSETTLED_H
#define NETWORKSETTLED_H

#include <QNetworkReply>
#include <QTest>

#include <algorithm>

// True once every request the owner holds has finished: the access manager
// that made them, or the object that took its replies over. A request is made
// within the call that wants it, so one that should not have been made has
// reached the server by then: shows that nothing was fetched without sleeping
// for a while.
inline bool networkSettled(QObject *owner, int timeoutMsecs = 5000)
{
    return QTest::qWaitFor(
        [owner] {
            const QList<QNetworkReply *> replies = owner->findChildren<QNetworkReply *>();
            return std::all_of(replies.begin(), replies.end(), [](QNetworkReply *reply) { return reply->isFinished(); });
        },
        timeoutMsecs);
}

#endif // NETWORKSETTLED_H
