#ifndef SENDTRACKER_H
#define SENDTRACKER_H

#include "Chat/Engine/pendingsend.h"
#include "Network/imageinfo.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// Watches the messages on the wire until the server acknowledges them and the
// fetches of noticed messages until they are answered. One periodic check
// fails the sends that waited too long and asks again for unanswered
// fetches; it stops once nothing is left to watch.
class SendTracker : public QObject
{
    Q_OBJECT

public:
    // A message on the wire is failed once it is this old at a check, and
    // the line has carried answers again for as long.
    static constexpr int SendLimitSecs = 11;
    // A message whose line was lost before its answer waits this long for
    // the relogin that sends it again, then is failed.
    static constexpr int LineWaitSecs = 60;
    // Messages waiting for a line: at most so many, with bodies of at most
    // so many characters together; the oldest beyond fail.
    static constexpr int MaxAwaitingLine = 1000;
    static constexpr int MaxAwaitingChars = 16 * 1024 * 1024;
    // A fetch unanswered this long is asked again, at most MaxFetchRetries
    // times per connection.
    static constexpr int FetchRetrySecs = 10;
    static constexpr int MaxFetchRetries = 3;

    explicit SendTracker(QObject *parent = nullptr);

    void setClock(std::function<QDateTime()> clock);
    QDateTime now() const;
    // Period of the check, used when it next starts.
    void setInterval(int msecs);
    // Whether a fetch can be asked now; a check asks none without the line.
    void setLineCheck(std::function<bool()> lineUp);
    // Whether an unfinished frame holds the line: no answer can come then, so
    // no send is failed for want of one.
    void setLineBlockedCheck(std::function<bool()> blocked);
    // Runs one check now, as the timer would.
    void checkNow() { check(); }
    bool isRunning() const { return m_timerId != 0; }

    // --- sends ---
    void track(const QString &msgId, const PendingSend &send);
    bool isPending(const QString &msgId) const { return m_pending.contains(msgId) || m_awaitingLine.contains(msgId); }
    int pendingCount() const { return m_pending.size() + m_awaitingLine.size(); }
    // Those on the wire and those waiting for a line.
    QStringList pendingIds() const { return m_pending.keys() + m_awaitingLine.keys(); }
    // The line went before the message's answer: whether it reached the
    // server is not known, so it is neither failed nor watched until the
    // relogin sends it again (takeAwaitingLine).
    void lineLost(const QString &msgId);
    bool isAwaitingLine(const QString &msgId) const { return m_awaitingLine.contains(msgId); }
    int awaitingLineCount() const { return m_awaitingLine.size(); }
    // The messages to send again on a new line, in the order they were lost;
    // no longer watched.
    QList<QPair<QString, PendingSend>> takeAwaitingLine();
    // The send, which is no longer watched; false when it was not.
    bool take(const QString &msgId, PendingSend *send);

    // --- the order of a conversation's sends ---
    // A message waiting for its pictures' upload holds back the messages
    // given after it in its conversation: each goes once every one before it
    // has gone or was given up. The sends run here, so none of them depends
    // on the page that gave it.
    using Send = std::function<void()>;
    // Runs the send now when nothing of the conversation waits, else queues it.
    void sendInTurn(const QString &conversation, const QString &msgId, Send send);
    // Keeps the message's place until release() or giveUp().
    void hold(const QString &conversation, const QString &msgId);
    void release(const QString &conversation, const QString &msgId, Send send);
    // The message will not go: those behind it go on.
    void giveUp(const QString &conversation, const QString &msgId);
    bool isHeldBack(const QString &conversation) const { return m_outbox.contains(conversation); }

    // A message whose page closed before it could go, now the engine's to
    // send. Until handedOut() it is in no table: should the engine end first,
    // endHandedOn() has storeFailed keep it in its conversation as failed.
    using StoreFailed = std::function<void()>;
    void handOn(const QString &msgId, StoreFailed storeFailed);
    // It went, or was stored by its sender after all.
    void handedOut(const QString &msgId);
    int handedOnCount() const { return m_handedOn.size(); }
    // The engine ends: each message still handed on is stored failed, in
    // the order it was given.
    void endHandedOn();

    // The pictures of a message that failed because they could not be
    // uploaded, kept for its resend; taken once.
    void keepUnsentPictures(const QString &msgId, const QList<ImageInfo> &pictures);
    QList<ImageInfo> takeUnsentPictures(const QString &msgId) { return m_unsentPictures.take(msgId); }
    int queuedCount(const QString &conversation) const { return m_outbox.value(conversation).size(); }

    // --- fetches ---
    // What acknowledges the notice of a fetched message once it is stored,
    // and where the notice came in the order of notices.
    struct Notice
    {
        QString ack;
        QString ackParam;
        quint64 order = 0;
    };

    // Records the fetch as asked now.
    void startFetch(const QString &msgId, const QString &dataPath, const QString &sendTime);
    void startFetch(const QString &msgId, const QString &dataPath, const QString &sendTime, const Notice &notice);
    bool isFetching(const QString &msgId) const { return m_fetches.contains(msgId); }
    QStringList pendingFetches() const { return m_fetches.keys(); }
    // A notice pushed again while its fetch is out: its acknowledgement is
    // the one to send.
    void renewNotice(const QString &msgId, const QString &ack, const QString &ackParam);
    // False for an answer that a retry made twice. The notice is that of the
    // fetch; an answer nobody asked for has none.
    bool settleFetch(const QString &msgId, Notice *notice = nullptr);
    // Stops asking for it, with no answer expected.
    void dropFetch(const QString &msgId);
    // The ask was lost with the connection: asked again at the next check.
    void fetchLost(const QString &msgId);
    // A new connection: every fetch gets its retries back and is asked again.
    void restartFetches();

signals:
    // Waited too long; no longer watched.
    void sendExpired(const QString &msgId, const PendingSend &send);
    // Time to ask again for that message.
    void fetchDue(const QString &msgId, const QString &dataPath, const QString &sendTime);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    struct PendingFetch
    {
        QString dataPath;
        QString sendTime; // as the notice gave it
        QDateTime askedAt; // null: ask at the next check
        int retries = 0;
        Notice notice;
    };

    struct Queued
    {
        QString msgId;
        Send send; // empty while held
    };

    void start();
    void check();
    // Sends the ready ones at the head of the conversation's queue.
    void flush(const QString &conversation);
    void retryFetches(const QDateTime &time);

    std::function<QDateTime()> m_clock;
    std::function<bool()> m_lineUp;
    std::function<bool()> m_lineBlocked;
    // The last check that found the line held by an unfinished frame.
    QDateTime m_blockedAt;
    int m_interval = 5000;
    int m_timerId = 0;
    QHash<QString, PendingSend> m_pending;
    // Sends whose line was lost, each with when that was.
    struct AwaitingLine
    {
        PendingSend send;
        QDateTime lostAt;
    };
    QHash<QString, AwaitingLine> m_awaitingLine;
    // Their ids in the order the line lost them; none that is not above.
    QList<QString> m_awaitingOrder;
    qint64 m_awaitingChars = 0;
    void expireAwaiting(const QDateTime &time, QList<QPair<QString, PendingSend>> *expired);
    QHash<QString, PendingFetch> m_fetches;
    // Conversation to its queued sends in the order given; no empty lists.
    QHash<QString, QList<Queued>> m_outbox;
    QHash<QString, QList<ImageInfo>> m_unsentPictures;
    // Handed-on messages in the order given; only the user's own sends,
    // each removed as it goes.
    QList<QPair<QString, StoreFailed>> m_handedOn;
    // While answers keep coming the server is only behind: nothing is asked
    // twice before it has been quiet for a retry period.
    QDateTime m_lastAnswer;
    // Ids answered after a retry, so a late first answer is not stored twice.
    QSet<QString> m_retriedAnswers;
};

#endif // SENDTRACKER_H
