#ifndef FILECONNECTION_H
#define FILECONNECTION_H

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class FileServer;
class StreamDigest;
class FPacket;
class Packet;
class QTcpSocket;

// One transfer connection of the file endpoint. Offers and their answers
// travel as command packets in clear, data, download requests and file
// information as file-server packets; the flag bytes of each header tell
// which. One upload or one download runs at a time, as the client does it.
class FileConnection : public QObject
{
    Q_OBJECT

public:
    FileConnection(int id, QTcpSocket *socket, FileServer *server);
    ~FileConnection() override;

private:
    void onReadyRead();
    void handleOffer(const Packet &offer, const QByteArray &wire);
    void handleChunk(const FPacket &chunk, const QByteArray &wire);
    void handleDownloadRequest(const FPacket &request, const QByteArray &wire);
    void handleDataRequest(const FPacket &request, const QByteArray &wire);
    void finishUpload();
    void sendNextBlock();
    void sendBlock();
    void planBlocks(qint64 size);
    void endDownload();
    void sendTrickle();
    // Counts moved data bytes against the cancel and drop knobs; false when the transfer ends here.
    bool countBytes(qint64 bytes, bool uploading);

    void sendPacket(Packet &packet);
    void sendFPacket(FPacket &packet);
    // Writes the gathered upload data into the store file; false after a failure.
    bool writePending();
    // A stored file's bytes from the offset, read ahead in large pieces.
    QByteArray sourceBytes(qint64 offset, qint64 length);
    void malformed(const QByteArray &wire, const QString &why);
    bool checkSite(const QString &site, const QByteArray &wire);
    void hangUp();

    int m_id;
    QPointer<QTcpSocket> m_socket;
    FileServer *m_server;
    QByteArray m_buffer;
    bool m_closing = false;

    QString m_uploadId;   // the file being received, empty when none
    QString m_downloadId; // the file being sent, empty when none
    QFile *m_source = nullptr;
    std::unique_ptr<QFile> m_sink; // the store file of the upload under way
    // Upload data not yet in the store file, from m_pendingAt on; written at
    // the end of each batch read.
    QByteArray m_pending;
    qint64 m_pendingAt = 0;
    // Digest of the upload so far, checked against the offer's at its end;
    // made for the first upload.
    std::unique_ptr<StreamDigest> m_digest;
    QByteArray m_readAhead; // of the download's source, from m_readAheadAt on
    qint64 m_readAheadAt = 0;
    qint64 m_sendOffset = 0;
    bool m_blockPending = false;
    bool m_inSendLoop = false;
    bool m_nextWanted = false;
    // Blocks a data script still has to send (offset, length), before the
    // data continues in order; m_planned says whether a script has run.
    QList<QPair<qint64, qint64>> m_plan;
    bool m_planned = false;
    bool m_strayPending = false;
    bool m_sequential = false; // blocks follow in order from m_sendOffset
    // A block a script sends over and over once its plan is done (offset,
    // length), and how many more times: a script that never ends stays bounded.
    QPair<qint64, qint64> m_loopBlock;
    int m_loopsLeft = 0;
    qint64 m_trickleAt = -1; // the next byte the trickle script sends, -1 when none
    bool m_deaf = false;     // the test asked for nothing more to be read
    qint64 m_moved = 0;   // data bytes of the current transfer
    quint32 m_nextId = 0; // request ids of what this side sends
};

#endif // FILECONNECTION_H
