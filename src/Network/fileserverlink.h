#ifndef FILESERVERLINK_H
#define FILESERVERLINK_H

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QTcpSocket>

#include <atomic>

class FPacket;
class Packet;
class QThread;

// How long a transfer waits for the file server. Threads copy them when they
// start, so tests can shorten them.
struct FileTransferTimeouts
{
    int connectMsecs = 3000;
    int replyMsecs = 30000;
    int writeMsecs = 30000;
    // A download that gets no new byte of its file for this long has stalled.
    int stallMsecs = 30000;
};

// One transfer thread's connection to the file server: blocking waits in
// short slices, so that a cancel request or a closed connection ends them at
// once. Offers and their answers are command packets in clear, everything
// else file-server packets.
class FileServerLink
{
    Q_DECLARE_TR_FUNCTIONS(FileServerLink)

public:
    // Commands of the file server; a request and its answer may share one.
    enum Command : quint16 {
        OfferCommand = 624,       // upload offer; its refusal
        DataCommand = 625,        // a data chunk or block
        DownloadCommand = 626,    // download request; its refusal
        AcceptCommand = 627,      // offer accepted
        DataRequestCommand = 627, // the server is to send from an offset
        ResultCommand = 628,      // upload result
        CancelCommand = 629,      // the server ends the transfer
        InformationCommand = 630  // file information
    };

    FileServerLink(const std::atomic<bool> *cancel, const FileTransferTimeouts &timeouts);

    bool connectTo(const QString &host, quint16 port);

    void send(Packet &packet);
    void send(FPacket &packet);

    // Whether any byte of a next packet has arrived.
    bool hasData() const;
    // Waits up to the reply wait for a next byte.
    bool waitForData();
    // A whole packet, waiting up to the reply wait for each next piece.
    bool read(Packet *packet);
    bool read(FPacket *packet);
    // Waits while more than limit bytes are queued on the socket.
    bool drain(qint64 limit);

    // While the stall clock runs every wait also ends once the stall wait
    // has passed since it was last started: a server that trickles, or
    // sends blocks that bring nothing new, cannot hold a transfer open.
    void startStallClock();
    void stopStallClock();
    // Whether the stall wait has run out; then the stall is the error.
    bool stalled();

    bool cancelled() const { return m_cancel && m_cancel->load(); }
    // Waits of any link that ran out at their deadline so far, for tests.
    static int expiredWaits();
    // Why the last call failed: the socket's text, or ours for a broken packet.
    QString errorString() const { return m_error; }

    // The owner's ending stops the thread instead of destroying it: the cancel
    // flag goes up and the thread deletes itself once its run has ended.
    static void followOwner(QThread *thread, QObject *owner, std::atomic<bool> *cancel);

private:
    bool waitReadable(int msecs);
    // Reads the next packet into m_frame, whose room is kept from packet to packet.
    bool readFrame();
    bool readExactly(char *out, int size);

    QTcpSocket m_socket;
    const std::atomic<bool> *m_cancel;
    FileTransferTimeouts m_timeouts;
    QString m_error;
    QByteArray m_frame;
    QDeadlineTimer m_stall{QDeadlineTimer::Forever};
};

#endif // FILESERVERLINK_H
