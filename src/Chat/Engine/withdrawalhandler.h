#ifndef WITHDRAWALHANDLER_H
#define WITHDRAWALHANDLER_H

#include "Data/pacedqueue.h"

#include <QSet>
#include <QString>

class ChatManager;
class Packet;

// Withdrawal notices (820): the message is replaced by a short notice in its
// table, the conversation list and the open page. Only the conversation the
// notice names changes, and only when the withdrawer sent the message; one
// of a message not stored costs a share of its turn's lookup. A burst is taken a bounded
// number per turn.
class WithdrawalHandler
{
public:
    explicit WithdrawalHandler(ChatManager *chat);

    void handle(Packet *notice);

    // Notices read from their packets and not yet taken.
    int waitingWithdrawals() const { return m_waiting.waiting(); }
    // What may wait for later turns: a flood of a hundred thousand fits, so a
    // real withdrawal behind one still arrives. Past it a notice is left out
    // (they are not acknowledged, so never sent again).
    static constexpr int WithdrawalsWaiting = 200000;
    static constexpr qint64 WithdrawalBytesWaiting = 16 * 1024 * 1024;

private:
    struct Withdrawal
    {
        QString withdrawerId;
        QString msgId;
        QString groupId;
    };

    void lookUp(const QList<Withdrawal> &turn);
    void take(const Withdrawal &withdrawal);

    ChatManager *m_chat;
    PacedQueue<Withdrawal> m_waiting;
    // Of the running turn's notices, the ids looked up together and found in
    // no table: each costs no lookup of its own.
    QSet<QString> m_absent;
};

#endif // WITHDRAWALHANDLER_H
