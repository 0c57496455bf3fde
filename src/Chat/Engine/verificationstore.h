#ifndef VERIFICATIONSTORE_H
#define VERIFICATIONSTORE_H

#include "Network/fieldbounds.h"

#include <QDateTime>
#include <QList>
#include <QString>

class ChatManager;
class Packet;

// Friend verification messages (819) kept in vel_Msg_Verify, listed as the
// friend verification conversation and shown on its page, and the server's
// confirmation of the user's own answer (508). A request pushed again is
// kept once.
class VerificationStore
{
public:
    // Column Type: who the request is about.
    enum Kind { Friend = 0, Group = 1 };
    // Column Msg_Sender.
    enum Sender { Received = 0, AnswerToOwn = 1 };

    // One stored entry: a request, or the rejection of one of the user's own.
    struct Entry
    {
        QString userId;
        QString userName;
        QString msgId;
        QString groupId;
        QString content;
        QDateTime time;
        int state = 0; // VerifyState
        bool ownRequest = false;
    };

    // What a peer writes is kept to this: a request's message or a
    // rejection's reason, and the peer's name. Longer ones are cut, with an
    // ellipsis, and logged.
    static constexpr int MaxTextChars = FieldBounds::Reason;
    static constexpr int MaxNameChars = FieldBounds::VerifierName;

    explicit VerificationStore(ChatManager *chat);
    ~VerificationStore();

    // The text within max characters, ending in an ellipsis when it was cut.
    static QString bounded(const QString &text, int max);

    // The key of the friend verification conversation and page.
    static QString friendKey();
    static QString pageKey(int kind);

    // Entries of a kind, newest first, at most rows of them. With a boundary
    // only those after it in that order (send time, then message id), so rows
    // of one time are neither skipped nor read twice across pages.
    QList<Entry> entries(int kind, int rows, const QString &beforeTime = QString(),
                         const QString &beforeId = QString());
    // Marks a request that is still new as ignored; false when it was not new.
    bool ignore(const QString &msgId);
    // Marks the unseen rejections of a kind as seen; how many there were.
    int seeRejections(int kind);

    void handleMessage(Packet *message);
    void handleAnswerReply(Packet *reply);

private:
    struct Arrival
    {
        Entry entry;
        QString line; // the conversation's last line
    };

    void setState(const QString &msgId, int state);
    // Entries that came in one turn of the event loop go to the conversation
    // and the page together: a burst of thousands updates each once.
    void showArrivals();

    ChatManager *m_chat;
    QList<Arrival> m_arrivals;
    bool m_showQueued = false;
};

#endif // VERIFICATIONSTORE_H
