#ifndef ACCOUNTRELAY_H
#define ACCOUNTRELAY_H

#include <QHash>
#include <QObject>
#include <QString>

class Company;
class MessageConnection;
class MessageRelay;
class MessageServer;
class Packet;

// What passes between an account and the people it asks to be friends with:
// a friend request (507) reaches the other side as a verification message
// (819 "NIVU"); the answer (508) reaches the asker (819 "NIVR"), and an
// acceptance adds the contact on both sides. Also an account's own custom
// emoticons: registered (262) and deleted (263).
class AccountRelay : public QObject
{
    Q_OBJECT

public:
    AccountRelay(MessageServer *server, MessageRelay *relay, Company *company, QObject *parent = nullptr);

private:
    struct Request
    {
        QString askerId;
        QString askedId;
        QString askerCategory;
    };

    void handleInvite(MessageConnection *c, const Packet &request);
    void handleAnswer(MessageConnection *c, const Packet &request);
    void handleCreateFace(MessageConnection *c, const Packet &request);
    void handleDeleteFace(MessageConnection *c, const Packet &request);
    QString nameOf(const QString &userId) const;
    QString now() const;

    MessageServer *m_server;
    MessageRelay *m_relay;
    Company *m_company;
    QHash<QString, Request> m_requests; // by verification message id
    int m_nextFace = 1;
};

#endif // ACCOUNTRELAY_H
