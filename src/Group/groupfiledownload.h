#ifndef GROUPFILEDOWNLOAD_H
#define GROUPFILEDOWNLOAD_H

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <memory>

class QFile;
class QNetworkReply;

// Writes the pieces of a download to its temporary file on a thread of its
// own, so a slow disk never holds the window.
class GroupFileWriter : public QObject
{
    Q_OBJECT

public:
    explicit GroupFileWriter(std::unique_ptr<QFile> file);
    ~GroupFileWriter() override;

    QString fileName() const;
    // Closes and removes the file; for the owner once the thread has ended.
    void discard();

public slots:
    void write(const QByteArray &piece);
    void finish();

signals:
    void written(qint64 bytes, bool ok);
    void finished(bool ok);

private:
    std::unique_ptr<QFile> m_file;
    bool m_failed = false;
};

// A shared file's download: the reply, capped at the file's listed size
// and a little more, is taken a piece a turn and written on a worker, with
// no more than a few pieces waiting for the disk. It is whole only with a
// 2xx status and exactly the listed size; any failure removes the
// temporary file before it is told.
class GroupFileDownload : public QObject
{
    Q_OBJECT

public:
    enum class Failure {
        Cancelled, // the reply was aborted by the user
        Network, // also a server too slow (QNetworkReply::TimeoutError)
        TooLarge, // the server sent, or announced, more than the file's listed size
        Short, // the answer ended before the file's listed size
        Status, // an answer other than 2xx (a redirect, say); networkError is the status
        Disk,
    };
    Q_ENUM(Failure)

    // Pieces handed to the writer and not yet written; past this the
    // reply is left to wait in its bounded buffer.
    static constexpr int MostWaitingPieces = 4;

    // Takes reply (capped by GroupFileRequests::download) and the open
    // temporary file.
    GroupFileDownload(QNetworkReply *reply, std::unique_ptr<QFile> file, qint64 listedSize, QObject *parent = nullptr);
    ~GroupFileDownload() override;

    QNetworkReply *reply() const { return m_reply; }
    QString temporaryPath() const { return m_path; }
    qint64 received() const { return m_received; }

signals:
    void progress(qint64 done, qint64 total);
    // The whole file is written and closed at temporaryPath().
    void finished();
    void failed(GroupFileDownload::Failure failure, int networkError);

private:
    void pump();
    void onReplyFinished();
    void onWritten(qint64 bytes, bool ok);
    void onWriterFinished(bool ok);
    void fail(Failure failure, int networkError = 0);
    void stopWriter();

    QPointer<QNetworkReply> m_reply;
    QThread m_thread;
    std::unique_ptr<GroupFileWriter> m_writer;
    const QString m_path;
    const qint64 m_listedSize;
    qint64 m_received = 0;
    qint64 m_waiting = 0; // bytes handed to the writer, not yet written
    bool m_replyDone = false;
    bool m_finishing = false;
    bool m_over = false;
    bool m_complete = false;
};

#endif // GROUPFILEDOWNLOAD_H
