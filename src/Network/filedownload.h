#ifndef FILEDOWNLOAD_H
#define FILEDOWNLOAD_H

#include "transferending.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QString>

#include <atomic>
#include <functional>

class FileServerLink;
class FPacket;

// The download conversation with the file server, shared by the download
// threads: request, file information, data requests and blocks. Each thread
// words the outcome its own way.
class FileDownload
{
    Q_DECLARE_TR_FUNCTIONS(FileDownload)

public:
    enum Outcome {
        Done,
        Cancelled,
        NoReply,         // silence, a closed connection or a broken packet: link's text
        Refused,         // 626 answered the request
        InfoFailed,      // file information with "ferror" other than "0"
        Unexpected,      // any other answer to the request
        BadInformation,  // fsize missing, out of range or not what was offered
        TemporaryFailed, // the temporary file cannot be made: file's text
        NotData,         // the first answer to the data request is no data block
        ServerCancelled, // 629 during the data
        BadData,         // a block outside 0..fsize, or one that cannot be written
        ReplaceFailed,   // the target cannot be replaced
        ExtractFailed,   // the folder's zip is damaged or unsafe
        TooLarge,        // the folder's zip unpacks to far more than its size
        NoSpace,         // the file or the unpacked folder does not fit on the disk
        NoProgress       // the data costs far more than the file without completing it
    };

    // The failures each thread words itself; the caller fills in the code.
    struct Texts
    {
        QString refused;
        QString informationFailed;
        QString unexpected;
    };

    FileDownload(FileServerLink &link, const QString &siteId);

    // Sends the request and reads the file information.
    Outcome requestInformation(const QString &fileId);

    // Fetches the data into a temporary companion of target and then moves
    // it there (or unpacks it there, for a folder). Nothing is ever left
    // under target unless every byte from 0 to the size has arrived.
    Outcome receive(const QString &target, bool folder, const QString &temporarySuffix);

    TransferEnding ending(Outcome outcome, const Texts &texts) const;

    // From the file information.
    QString serverId() const { return m_serverId; }
    QString name() const { return m_name; }
    qint64 size() const { return m_size; }
    QString refusalParameter() const { return m_refusalParameter; }
    QString refusalCode() const { return m_refusalCode; }
    QString errorText() const { return m_error; }
    QString temporaryPath() const { return m_temporary.fileName(); }

    // A size the owner knows from the message; the information must agree.
    qint64 expectedSize = -1;
    // The user chose where the file goes: it gets the user's own modes
    // rather than the program's owner-only ones.
    bool forUser = false;
    // End of the data that has arrived without a gap; read by other threads.
    std::atomic<quint64> *progress = nullptr;
    std::atomic<quint64> *total = nullptr;
    // Told the new end of the gapless data whenever it moves, on the
    // downloading thread.
    std::function<void(quint64)> advanced;
    // Told the path of the temporary file once it is made, before any byte.
    std::function<void(const QString &)> temporaryMade;

private:
    // The steps of receive; each but the last answers Done to go on.
    Outcome prepareTemporary(const QString &target, const QString &temporarySuffix);
    Outcome receiveBlocks();
    Outcome place(const QString &target, bool folder);
    // gained: whether the block brought a byte that was not there.
    Outcome takeBlock(const FPacket &block, bool *gained);
    bool writePending();
    void requestData(qint64 offset);
    Outcome fail(Outcome outcome);
    // The outcome of a failed write to the temporary file.
    Outcome writeFailed();

    FileServerLink &m_link;
    QString m_siteId;
    QString m_serverId;
    QString m_name;
    qint64 m_size = 0;
    QString m_refusalParameter;
    QString m_refusalCode;
    QString m_error;
    QFile m_temporary;
    qint64 m_contiguous = 0;
    // Blocks that arrived ahead of a gap: start -> end.
    QMap<qint64, qint64> m_ahead;
    // Blocks that follow each other are gathered and written together.
    QByteArray m_pending;
    qint64 m_pendingAt = 0;
};

#endif // FILEDOWNLOAD_H
