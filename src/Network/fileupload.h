#ifndef FILEUPLOAD_H
#define FILEUPLOAD_H

#include "transferending.h"

#include <QString>

#include <atomic>
#include <functional>
#include <optional>

class FileServerLink;
class QIODevice;

// The upload conversation with the file server, shared by the upload
// threads: offer, accept (with the offset to resume from), data chunks and
// the result. Each thread words the outcome its own way.
class FileUpload
{
public:
    enum Outcome {
        Stored,          // every chunk sent and the result says stored
        AlreadyStored,   // the offer was answered with 628 "ferror" 1
        Cancelled,
        NoReply,         // silence, a closed connection or a broken packet: link's text
        Refused,         // 624: the first parameter is the code
        ServerCancelled, // 629
        Unexpected,      // any other answer, a result before the last chunk left, or one that does not say stored
        ReadFailed       // the source cannot be read: its own text
    };

    // The failures each thread words itself; the caller fills in the code.
    struct Texts
    {
        QString refused;
        QString serverCancelled;
        QString unexpected;
    };

    FileUpload(FileServerLink &link, const QString &siteId, const QString &fileServer);

    // Offers the whole source (from its start) and sends what the server
    // lacks in chunks of chunkSize bytes. With back-pressure no chunk is read
    // while more than 2048 bytes wait on the socket.
    Outcome run(QIODevice *source, const QString &name, const QString &fileId, bool folder);

    int chunkSize = 8192;
    bool backPressure = true;
    std::atomic<quint64> *progress = nullptr;
    std::atomic<quint64> *total = nullptr;
    // Told the byte count of each chunk handed to the connection, on the
    // uploading thread.
    std::function<void(qint64)> chunkSent;

    TransferEnding ending(Outcome outcome, const Texts &texts) const;

    // The id the server keeps the file under; the offered one when it names none.
    QString serverId() const { return m_serverId; }
    QString refusalCode() const { return m_refusalCode; }
    QString errorText() const { return m_error; }
    // The command and "ferror" of an answer that was not expected.
    int unexpectedCommand() const { return m_unexpectedCommand; }

private:
    // The MD5 of the whole source, hex; empty with the error set when it
    // cannot be read in full.
    QByteArray hashSource(QIODevice *source, qint64 size);
    // None when the server accepts the offer, from *offset on.
    std::optional<Outcome> offer(const QString &name, const QString &fileId, bool folder, qint64 size,
                                 const QByteArray &md5, qint64 *offset);
    Outcome sendChunks(QIODevice *source, qint64 offset, qint64 size);
    Outcome readResult();
    // An answer that came before the last chunk had left: a cancel, or no result.
    Outcome readEarlyAnswer();

    FileServerLink &m_link;
    QString m_siteId;
    QString m_fileServer;
    QString m_serverId;
    QString m_refusalCode;
    QString m_error;
    int m_unexpectedCommand = 0;
};

#endif // FILEUPLOAD_H
