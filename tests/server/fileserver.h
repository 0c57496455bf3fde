#ifndef FILESERVER_H
#define FILESERVER_H

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

class QTcpServer;

// The file endpoint: keeps uploaded files in a temporary store under their
// file ids and serves them back. Files whose upload broke off stay there half
// done, so that the next offer of the same content resumes where it ended.
class FileServer : public QObject
{
    Q_OBJECT

public:
    // Faults a test can ask for; they apply to every connection from then on.
    // The order a download's data blocks go out in, for clients that must
    // cope with a disorderly server.
    enum class DataScript {
        InOrder,
        Reversed,       // every block, last first
        WithDuplicates, // a zero-length block at the end offset first, every block twice
        WithGap,        // the second block left out, then a stray file information
        PastEnd,        // one block that runs past the announced size
        EmptyBlocks,    // the first block, then empty blocks where it ended, without end
        RepeatedBlocks, // the first block, then the same block again and again
        Trickle         // the first block, then one new byte at each trickle()
    };

    // Blocks an endless script sends at most, so that it ends even when no
    // client hangs up.
    static constexpr int LoopBlocks = 5000;

    struct Knobs
    {
        int blockDelayMsecs = 0;      // pause before each data block sent and each upload result
        int refuseUploadCode = 0;     // answer offers with 624 and this code
        int refuseDownloadCode = 0;   // answer download requests with 626 and this code
        qint64 cancelAfterBytes = -1; // send 629 once a transfer moved this many data bytes
        qint64 dropAfterBytes = -1;   // hang up once a transfer moved this many data bytes
        bool ownFileIds = false;      // accept offers under a file id of the server's choosing
        bool silent = false;          // read everything, answer nothing
        DataScript dataScript = DataScript::InOrder;
        QString announcedName;        // file information names this (null: the stored name)
        QString announcedSize;        // file information announces this size (null: the real one)
        qint64 acceptOffset = -1;     // accept offers at this offset (-1: what is held)
        QString failedInformationId;  // this file's information carries "ferror" 513
        bool doneAfterFirstChunk = false; // answer an upload's first chunk with "stored" and read no more
    };

    struct StoredFile
    {
        QString id;
        QString name;
        qint64 size = 0;
        QByteArray md5; // lower-case hexadecimal
        qint64 held = 0; // bytes received so far
        QString path;
        bool isComplete() const { return held == size; }
    };

    explicit FileServer(const QString &siteId, QObject *parent = nullptr);
    ~FileServer() override;

    bool listen(quint16 port, QString *error);
    quint16 port() const;
    QString siteId() const { return m_siteId; }

    Knobs knobs() const { return m_knobs; }
    void setKnobs(const Knobs &knobs) { m_knobs = knobs; }

    // Puts a whole file into the store, under the given id or a new one; returns the id.
    QString addFile(const QString &name, const QByteArray &data, const QString &id = QString());
    // Puts the first bytes of a file into the store, as a broken-off upload leaves them.
    QString addPartialFile(const QString &name, const QByteArray &data, qint64 held,
                           const QString &id = QString());
    const StoredFile *file(const QString &id) const;
    QByteArray fileData(const QString &id) const;

    // Used by the connections.
    StoredFile *findComplete(qint64 size, const QByteArray &md5);
    StoredFile *findPartial(const QString &id, qint64 size, const QByteArray &md5);
    // A new entry under the id, or under a new one when the id is empty or taken.
    StoredFile &create(const QString &id, const QString &name, qint64 size, const QByteArray &md5);
    StoredFile *storedFile(const QString &id);
    void notifyUploaded(const QString &id) { emit uploaded(id); }
    void notifyDownloaded(const QString &id) { emit downloaded(id); }
    // Every download of the trickle script sends its next byte.
    void trickle() { emit trickleStep(); }
    // Data blocks sent to downloads so far.
    int dataBlocksSent() const { return m_dataBlocks; }
    void countDataBlock() { ++m_dataBlocks; }
    // Bytes a silent server read and left unanswered: a request is in.
    qint64 silentBytesRead() const { return m_silentBytes; }
    void countSilentBytes(qint64 bytes) { m_silentBytes += bytes; }

signals:
    void uploaded(const QString &fileId);
    void downloaded(const QString &fileId);
    void trickleStep();

private:
    void onNewConnection();

    QString m_siteId;
    QTcpServer *m_server;
    QTemporaryDir m_store;
    QHash<QString, StoredFile> m_files;
    Knobs m_knobs;
    int m_nextConnection = 1;
    int m_dataBlocks = 0;
    qint64 m_silentBytes = 0;
};

#endif // FILESERVER_H
