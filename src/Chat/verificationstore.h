#ifndef VERIFICATIONSTORE_H
#define VERIFICATIONSTORE_H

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

    explicit VerificationStore(ChatManager *chat);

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
    void setState(const QString &msgId, int state);

    ChatManager *m_chat;
};

#endif // VERIFICATIONSTORE_H
