#ifndef FILESERVERLINK_H
#define FILESERVERLINK_H

#include <QCoreApplication>
#include <QString>
#include <QTcpSocket>

#include <atomic>
#include <limits>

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
    // A download whose file grows too little for this long has stalled.
    int stallMsecs = 30000;
};

// Milliseconds of a steady clock, by which every wait of a transfer is
// measured.
using TransferClock = qint64 (*)();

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
    // Whether the server has begun a packet, looking at the socket without
    // waiting.
    bool answerWaiting();
    // As drain(), but an answer that arrives while more than limit bytes are
    // still queued ends the wait too.
    enum class Drained { Done, Answered, Failed };
    Drained drainUnlessAnswered(qint64 limit);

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
    // The clock of every link from now on; null for the monotonic one. Tests
    // step their own instead of waiting.
    static void setClock(TransferClock now);
    static qint64 now();
    // What a transfer that stalled says.
    static QString stallText() { return tr("The file server did not answer in time"); }
    // Why the last call failed: the socket's text, or ours for a broken packet.
    QString errorString() const { return m_error; }

    // The owner's ending stops the thread instead of destroying it: the cancel
    // flag goes up and the thread deletes itself once its run has ended.
    static void followOwner(QThread *thread, QObject *owner, std::atomic<bool> *cancel);

private:
    bool waitReadable(int msecs);
    // Waits while more than limit bytes are queued, until an answer arrives
    // when watching for one.
    Drained waitQueued(qint64 limit, bool watchAnswers);
    // Reads the next packet into m_frame, whose room is kept from packet to packet.
    bool readFrame();
    bool readExactly(char *out, int size);

    QTcpSocket m_socket;
    const std::atomic<bool> *m_cancel;
    FileTransferTimeouts m_timeouts;
    QString m_error;
    QByteArray m_frame;
    // When the stall wait runs out, on the transfer clock; never when none runs.
    qint64 m_stallAt = std::numeric_limits<qint64>::max();
};

#endif // FILESERVERLINK_H
