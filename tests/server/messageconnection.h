#ifndef MESSAGECONNECTION_H
#define MESSAGECONNECTION_H

#include "Network/packet.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QTcpSocket;
class QTimer;

// One client on the messaging endpoint: cuts packets off the byte stream,
// deciphers them with this connection's own token (never the process-wide
// one: client and server may share a process), checks them as strictly as the
// wire format allows and writes replies and pushes.
class MessageConnection : public QObject
{
    Q_OBJECT

public:
    // Finds the token a not yet logged-in client enciphered its first packet
    // with (a relogin uses the token of its previous login); empty when none fits.
    using TokenFinder = std::function<QByteArray(const QByteArray &wire)>;

    MessageConnection(int id, QTcpSocket *socket, TokenFinder finder, QObject *parent = nullptr);
    ~MessageConnection() override;

    int id() const { return m_id; }
    bool isOpen() const;

    bool isLoggedIn() const { return !m_userId.isEmpty(); }
    QString account() const { return m_account; }
    QString userId() const { return m_userId; }
    int cipherType() const { return m_cipherType; }
    QByteArray token() const { return m_token; }
    int userState() const { return m_userState; }
    void setUserState(int state) { m_userState = state; }
    void startSession(const QString &account, const QString &userId, int cipherType,
                      const QByteArray &token);

    // Every well-formed packet the client sent, in order, and the raw bytes of
    // the ones that were not.
    const QList<Packet> &receivedPackets() const { return m_received; }
    const QList<QByteArray> &malformedPackets() const { return m_malformed; }

    // Writes a packet with the session's cipher (clear before the login) and the
    // request id it carries. Outgoing packets wait while a send delay is set.
    void send(Packet packet);
    // A packet the client reads before it knows this session's token (the login reply).
    void sendClear(Packet packet);
    // The same with the next id of the server's own counter.
    void push(Packet packet);
    void setSendDelay(int msecs) { m_sendDelay = msecs; }
    // While set, replies (not pushes) are dropped unwritten.
    void setSwallowReplies(bool on) { m_swallowReplies = on; }
    // A server that stops with the connection open: Silent writes nothing
    // more; MidFrame writes the head and about half of the next packet
    // longer than a head, then nothing.
    enum class Stall { None, Silent, MidFrame };
    void setStall(Stall stall) { m_stall = stall; }
    // A server that holds the line with one frame: the head of a packet
    // announcing TrickleAnnouncedBytes, then TricklePieceBytes of it every
    // interval, never all of it; nothing else is written from then on. With
    // an interval of 0 a piece goes only at trickleOnce(), so tests step it.
    static constexpr quint32 TrickleAnnouncedBytes = 64u * 1024u * 1024u;
    static constexpr int TricklePieceBytes = 1100;
    static constexpr int TrickleIntervalMsecs = 40000;
    void startTrickle(int intervalMsecs = TrickleIntervalMsecs);
    void trickleOnce();
    int tricklePieces() const { return m_tricklePieces; }

    void close();

signals:
    void packetReceived(MessageConnection *connection, const Packet &packet);
    void closed(MessageConnection *connection);

private:
    void onReadyRead();
    void reject(const QByteArray &wire, const QString &why);
    void writeWire(const QByteArray &wire);

    int m_id;
    QPointer<QTcpSocket> m_socket;
    TokenFinder m_findToken;
    QByteArray m_buffer;
    QList<Packet> m_received;
    QList<QByteArray> m_malformed;

    QString m_account;
    QString m_userId;
    int m_cipherType = 0;
    QByteArray m_token;
    int m_userState = 0;
    int m_sendDelay = 0;
    bool m_swallowReplies = false;
    Stall m_stall = Stall::None;
    QTimer *m_trickle = nullptr;
    int m_tricklePieces = 0;
    bool m_closing = false;
};

#endif // MESSAGECONNECTION_H
