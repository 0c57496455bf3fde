#ifndef COMMONSOCKET_H
#define COMMONSOCKET_H

#include "command.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QTcpSocket>
#include <QThreadPool>
#include <QTimer>
#include <QVector>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class Packet;

// Longest wait in milliseconds for the TCP connect of a login.
extern const int waitForConnectedMsecs;

// The one long-lived connection to the messaging server. It logs in, keeps
// the line alive, writes every request and holds it until the reply with the
// same request id arrives, then hands reply and request to the dispatcher.
class CommonSocket : public QTcpSocket
{
    Q_OBJECT

public:
    CommonSocket();
    ~CommonSocket() override;

    // The own user id of the current login; builders that name the sender
    // read it from here.
    void setUserId(const QString &userId);
    // Packets go to this device instead of the socket (tests capture them).
    void setWriteDevice(QIODevice *device);
    void setKeepAliveInterval(int msecs);
    void setConnectTimeout(int msecs);
    // Whether the last login's connect gave up at that time limit, for tests.
    bool connectTimedOut() const { return m_connectTimedOut; }

    // The keep-alive packet every keep-alive interval.
    void startSclTimer();
    void stopSclTimer();
    // The watch on the line's liveness; it relies on the keep-alive's
    // answers, so it runs while the keep-alive does.
    void startLivenessWatch();
    void stopLivenessWatch();

    // A stalled peer stays "connected" for ever, so the line counts as alive
    // only while it delivers: within this long it completes a packet or
    // brings livenessBytes more of one. The server answers every keep-alive,
    // so a quiet line completes one at least every 20 s; the limit lets two
    // answers go missing and the second be late by 5 s. A large packet on its
    // way counts as life too, within the frame rules below.
    static constexpr int keepAliveMsecs = 20000;
    static constexpr int silenceLimitMsecs = 2 * keepAliveMsecs + 5000;
    static constexpr int livenessBytes = 1024;
    static constexpr int livenessCheckMsecs = 5000;
    // While a frame is unfinished nothing else can come through, the
    // keep-alive's answer included, so the frame itself must show a real
    // line: after frameGraceMsecs it must bring windowMinBytes in every
    // rateWindowMsecs, and it must end by frameGraceMsecs plus its announced
    // size at frameMinBytesPerSec. The slowest lines in use (32 kbit/s) beat
    // both; a few bytes now and then, whatever the announced size, do not.
    static constexpr int frameGraceMsecs = silenceLimitMsecs;
    static constexpr int frameMinBytesPerSec = 4 * 1024;
    static constexpr int rateWindowMsecs = keepAliveMsecs;
    static constexpr int windowMinBytes = 2 * 1024 * (rateWindowMsecs / 1000);
    // Whether an unfinished frame holds the line: no answer can arrive now.
    bool isLineBlocked() const;
    // Frames handed to the decoding worker so far.
    quint64 framesReadApart() const { return m_framesApart; }
    // Milliseconds of a monotonic clock, read by the liveness check; tests
    // step it and call checkLiveness themselves.
    void setClock(std::function<qint64()> msecs);
    void setLivenessCheckInterval(int msecs);
    // Bytes read off the connections so far, for tests.
    quint64 bytesReceived() const { return m_bytesTaken; }

    // The caller owns the packet until it hands it to sendPacket.
    Packet *newPacket(ushort command, const QString &parameter);
    Packet *newPacket(Command command, const QString &parameter)
    {
        return newPacket(commandNumber(command), parameter);
    }
    // Writes the packet and holds it until its reply; takes ownership.
    void sendPacket(Packet *packet);

    static QString getErrorString(int code);
    // A burst of packets is handed on for this long per turn of the event
    // loop; the rest follows in later turns, in order.
    static constexpr int burstMsecs = 15;
    // A frame this large is deciphered and inflated on a worker thread;
    // the packets behind it wait, so the order holds. A frame inflates up
    // to a thousand times its size, and whether it is compressed is known
    // only once its head is deciphered: a small bound for every command.
    static constexpr int decodeApartBytes = 4 * 1024;
    // The socket takes at most this much off the line at a time, so one turn
    // never copies a large frame whole (a loopback line buffers tens of
    // megabytes); the rest stays with the system until it is read.
    static constexpr int readBufferBytes = 1024 * 1024;
    // The code of the last login refusal; 0 when the last login attempt was
    // not refused (not connected, or accepted).
    int loginErrorCode() const { return m_loginErrorCode; }

    void handleLoginPacket(Packet *packet);
    void handleGetUserInfoPacket(Packet *packet);
    void handleSetUserPwdPacket(Packet *packet);
    void handle0x032FPacket(Packet *packet);

    // Login, profile, configuration and directory
    void addGetUserInfoPacket(const QString &userId);
    void addCmdOrgSetUserInfo(const QString &userId, const QString &text);
    void addModifyUserPwdPacket(const QString &newPwd, const QString &oldPwd);
    void addCmdChgChangeStatus(int state);
    void addGetAllOrgPacket(const QString &syncId, const QString &orgIds);
    void addGetOrgUserInfo(const QString &syncId);
    void addGetUserListPacket();
    // The kind of list asked for; this client asks for the core client's.
    enum PluginListKind { ClientCorePlugins = 2 };
    void addGetPluginListPacket(const QString &siteId, const QString &userId, int kind);
    void addGetBrandListPacket();
    void addGetCustomExpressionListPacket();
    void add0x032FPacket();
    void addMsgOffLineFilePacket();
    void addGetUserConfig(const QString &key);
    void addSetUserConfig(const QString &key, const QStringList &items, int number);
    void add0x0300Packet(const QString &userIds);

    // Contacts
    void addCreateGroupPacket(const QString &name);
    void addRenameGroupPacket(const QString &categoryId, const QString &name);
    void addDeleteGroupPacket(const QString &categoryId);
    void addAddUserPacket(const QString &userId, const QString &categoryId);
    void addRemoveUserPacket(const QString &userId, const QString &categoryId);
    void addRemoveUser2Packet(const QString &userId, const QString &name,
                              const QString &categoryId);
    void addMoveUserPacket(const QStringList &userIds, const QString &newCategoryId,
                           const QString &oldCategoryId);
    void addInviteUserPacket(const QString &requestId, const QString &userId,
                             const QString &third, const QString &categoryId,
                             const QString &requestText);
    void addAcceptFirendPacket(const QString &first, const QString &requesterId,
                               const QString &third, const QString &invitedGroupId,
                               const QString &groupId, const QString &reason, bool accept);

    // Groups and discussion groups
    void addGroupListPacket();
    void addGroupGetInfoPacket(const QString &groupId);
    void addGroupListUserPacket(const QString &groupId);
    void addGroupGetNoticePacket(const QString &groupId);
    void addGroupSetNoticePacket(const QString &groupId, const QString &notice);
    void addSetGroupInfoPacket(const QString &groupId, const QString &name, int first,
                               const QString &desc, int second);
    // Returns the request, the very packet that its reply's handlers or
    // requestFailed get later: a create window knows its answer by it.
    const Packet *addGroupCreatePacket(int type, const QString &name, const QString &desc,
                                 const QString &pic, const QString &members,
                                 const QString &siteId, int count);
    void addGroupExitPacket(const QString &groupId, const QString &groupName);
    void addGroupModifyPacket(const QString &groupId, const QString &name);
    void addGroupDeletePacket(const QString &groupId, const QString &groupName);
    void addGroupUpdateOwnerPacket(const QString &groupId, const QString &ownerId,
                                   const QString &ownerSiteId, const QString &ownerName);
    void addGroupSetManagerPacket(const QString &groupId, int set, const QString &users);
    void addUpdateGroupPicPacket(const QString &groupId, const QString &pic);
    void addGetShieldMsgGroupListPacket(const QString &groupIds);
    void addGroupInviteUserPacket(const QString &groupId, const QString &groupName,
                                  const QString &siteId, const QString &firstInfos,
                                  const QString &secondInfos);
    void addGroupRemoveUserPacket(const QString &groupId, const QString &groupName,
                                  const QString &siteId, const QString &memberInfos);
    void addModifyGroupCardPacket(const QString &groupId, const QString &userId,
                                  const QString &card);

    // Messages, favourites and custom emoticons
    void addMsgSendMsgPacket(const QString &receiver, const QString &receiverName,
                             const QString &msgId, const QString &subject,
                             const QString &body, const QString &attachments, int msgflag);
    void addMsgReceiveMsgPacket(const QString &msgId, const QString &dataPath,
                                const QString &sendTime);
    void addMsgSetMsgReadedPacket(const QString &msgId, const QString &senderId,
                                  const QString &subject, const QString &sendTime);
    void add0x025CPacket(const QString &ack, const QString &ackParam);
    void addMsgSendMassMsgPacket(const QString &receivers, const QString &msgId,
                                 const QString &subject, const QString &body,
                                 const QString &attachments, int msgtype);
    void addGetMassListPacket(const QString &first, int number, const QString &third,
                              const QString &dataPath);
    void addGroupSendMsgPacket(const QString &groupId, const QString &msgId,
                               const QString &subject, const QString &body, int msgflag);
    void addGroupReadMsgPacket(const QString &groupId, const QString &msgId,
                               const QString &sendTime);
    void addSetGroupMsgReadedPacket(const QString &groupId, const QString &msgId,
                                    const QString &senderId, const QString &subject);
    void add0x01c1Packet(const QString &groupId, const QString &ack, const QString &ackParam);
    void addIsInPutPacket(const QString &chater);
    void addCmdMsgWithdraw(const QString &chatId, const QString &msgId,
                           const QStringList &fileGuids, const QString &groupId,
                           const QDateTime &sendTime);
    void addCreateCustomExpressionPacket(const QString &faceText);
    void addDeleteCustomExpressionPacket(const QString &faceId, const QString &faceGuid);
    void addCollectMsgPacket(const QString &senderId, const QString &senderName,
                             const QString &sourceName, const QString &body);
    void addGetCollectionMsgListPacket();
    void addDeleteCollectionMsgPacket(const QString &id);

    // Not sent by any operation of the client
    void addOfflinePacket();
    void addLayMobOutPacket();
    void addShieldMsgGroupPacket(const QString &groupIds);
    void addGetGroupInfoPacket(const QString &groupId);
    void addShake(const QString &receiver, const QString &second);
    void addFinishDownload(const QString &receiver, const QString &second, const QString &text);
    void addUserStateOncePacket(const QString &first, const QString &text);

public slots:
    void addLoginPacket(const QString &address, int port, const QStringList &parameters,
                        bool relogin = false);
    void addServeCheckLivePacket();
    void readPacket();
    // Drops the connection when it has delivered nothing for the limit.
    void checkLiveness();

signals:
    void getPacket(Packet *packet, Packet *spacket = nullptr);
    void loginFailed(const QString &text);
    void modifyPwdResult(QString res);
    // A held request that will get no reply (connection lost, or the server
    // kept asking for a resend). The packet is deleted after the emission.
    void requestFailed(Packet *request);
    // A request of this client on its way, before it is written. For
    // watching the wire only: what waits for an answer hears it, or the
    // request's loss, through getPacket and requestFailed.
    void requestMade(const Packet *request);

private slots:
    void onDisconnected();

private:
    QIODevice *writeDevice();
    void writeRequest(Packet *packet, int resends);
    std::unique_ptr<Packet> takeRequest(quint32 requestId);
    void failHeldRequests();
    void flushRequestsAfterLogin();
    void dropConnection(const QString &reason);
    void routePacket(Packet *packet);
    void decodeApart(QByteArray frame);
    // Throws away what was received of the connection so far.
    void discardReceived();
    void handleMessageReply(Packet *packet);
    // Starts a new window of the liveness watch now.
    void markLive(qint64 now);
    // Reads from the socket, counting what arrived for the liveness watch.
    QByteArray take(qint64 bytes);
    // Reads the next piece of a frame of that length into m_buffer; false
    // when nothing more has arrived.
    bool takeFramePiece(quint32 length);

    // Helpers of the builders
    Packet *makePacket(Command command, const QStringList &parameters);
    static void setContent(Packet *packet, const QString &text);

    QTimer m_keepAlive;
    int m_connectTimeout;
    bool m_connectTimedOut = false;
    std::map<quint32, std::unique_ptr<Packet>> m_requests;
    QHash<quint32, int> m_resendCounts;
    // Requests made while the login awaits its reply, with their resend counts.
    std::vector<std::pair<std::unique_ptr<Packet>, int>> m_afterLogin;
    bool m_loginPending = false;
    QByteArray m_buffer;
    QPointer<QIODevice> m_writeDevice;
    QString m_userId;
    bool m_reading = false;
    // Resumes a burst cut short: what the socket holds raises no new
    // readyRead. A timer, so input and other timers get a turn first.
    QTimer m_resumeReading;
    // Decodes one large frame while nothing else is read. A pool of its own
    // of one thread: frames decode one at a time, in order, never behind
    // other work of the global pool, and are done before the socket goes.
    QThreadPool m_decodePool;
    bool m_decoding = false;
    quint64 m_framesApart = 0;
    // Bumped whenever the connection's bytes are thrown away, so a frame
    // decoded meanwhile is dropped.
    int m_connection = 0;
    int m_loginErrorCode = 0;

    // The liveness watch: what the line had delivered when the current
    // window began, and what it has now.
    QTimer m_liveness;
    QElapsedTimer m_monotonic;
    std::function<qint64()> m_clock;
    qint64 m_windowStart = 0;
    qint64 m_lastCheck = 0;
    quint64 m_packetsTaken = 0;
    quint64 m_bytesTaken = 0;
    quint64 m_packetsAtWindow = 0;
    quint64 m_bytesAtWindow = 0;
    // The unfinished frame's watch: when it was first seen begun (-1: none)
    // and the packets taken then, which tell a later frame from it.
    qint64 m_frameStart = -1;
    quint64 m_packetsAtFrame = 0;
    // What the line had brought at recent checks, oldest first; a few at
    // most, spaced so that they span a rate window.
    struct RateSample
    {
        qint64 at;
        quint64 bytes;
    };
    static constexpr int MaxRateSamples = 2 * rateWindowMsecs / livenessCheckMsecs + 2;
    QVector<RateSample> m_rateSamples;
    // Why the unfinished frame shows a dead line; empty while it does not.
    QString frameStall(qint64 now);
};

#endif // COMMONSOCKET_H
