/*
 * Streams a network reply into a file through a worker thread, keeping only a bounded number of
 * bytes in flight. pump() takes pieces from the reply and queues them to the writer; each
 * written() comes back to onWritten(), which lowers m_waiting and pumps again, so the disk sets
 * the pace. Once the reply has ended well, all is written and the count equals the listed size,
 * finish() is queued and its answer ends the download. m_over marks the end, good or bad, and
 * turns later signals away; the file is kept only when m_complete is set.
 */
#include "groupfiledownload.h"

#include "Network/boundedreply.h"

#include <QFile>
#include <QNetworkReply>

GroupFileWriter::GroupFileWriter(std::unique_ptr<QFile> file)
    : m_file(std::move(file))
{
}

GroupFileWriter::~GroupFileWriter() = default;

QString GroupFileWriter::fileName() const
{
    return m_file->fileName();
}

void GroupFileWriter::write(const QByteArray &piece)
{
    // After one failed write the later pieces are skipped, but each is still answered, so the
    // owner's waiting count keeps falling.
    m_failed = m_failed || m_file->write(piece) != piece.size();
    emit written(piece.size(), !m_failed);
}

void GroupFileWriter::finish()
{
    // QFile buffers what it is given, so a full disk may show only at this flush.
    const bool ok = !m_failed && m_file->flush() && m_file->error() == QFile::NoError;
    m_file->close();
    emit finished(ok);
}

void GroupFileWriter::discard()
{
    m_file->close();
    m_file->remove();
}

GroupFileDownload::GroupFileDownload(QNetworkReply *reply, std::unique_ptr<QFile> file, qint64 listedSize,
                                     QObject *parent)
    : QObject(parent)
    , m_reply(reply)
    , m_writer(std::make_unique<GroupFileWriter>(std::move(file)))
    , m_path(m_writer->fileName())
    , m_listedSize(listedSize)
{
    m_thread.setObjectName(QStringLiteral("group file writer"));
    m_writer->moveToThread(&m_thread);
    connect(m_writer.get(), &GroupFileWriter::written, this, &GroupFileDownload::onWritten);
    connect(m_writer.get(), &GroupFileWriter::finished, this, &GroupFileDownload::onWriterFinished);
    m_thread.start();
    connect(reply, &QIODevice::readyRead, this, &GroupFileDownload::pump);
    connect(reply, &QNetworkReply::finished, this, &GroupFileDownload::onReplyFinished);
    // Whatever came before these connections.
    pump();
    if (reply->isFinished())
        onReplyFinished();
}

GroupFileDownload::~GroupFileDownload()
{
    if (m_reply) {
        // Disconnected first, because abort() emits finished() at once and would call back into an
        // object being destroyed.
        disconnect(m_reply, nullptr, this, nullptr);
        if (m_reply->isRunning())
            m_reply->abort();
    }
    stopWriter();
    // A download that did not end well leaves nothing behind.
    if (!m_complete)
        m_writer->discard();
    if (m_reply)
        m_reply->deleteLater();
}

void GroupFileDownload::stopWriter()
{
    // The writer has at most a few pieces left: the wait is short.
    m_thread.quit();
    // Once the thread has ended, the owner may call discard() directly from its own thread.
    m_thread.wait();
}

void GroupFileDownload::pump()
{
    if (m_over || !m_reply)
        return;
    const qint64 most = MostWaitingPieces * BoundedReply::PieceBytes;
    while (m_waiting < most) {
        const QByteArray piece = BoundedReply::take(m_reply);
        // Taking may have stopped a reply past its bound, and told us.
        if (m_over)
            return;
        if (piece.isEmpty())
            break;
        m_received += piece.size();
        m_waiting += piece.size();
        // Queued calls run in the order they were posted, so a finish() queued last finds every
        // piece written.
        QMetaObject::invokeMethod(m_writer.get(), [writer = m_writer.get(), piece] { writer->write(piece); },
                                  Qt::QueuedConnection);
    }
    emit progress(m_received, m_listedSize);
    if (m_replyDone && m_waiting == 0 && m_reply->bytesAvailable() == 0 && !m_finishing) {
        // Anything but the listed size is not the file.
        if (m_received != m_listedSize) {
            // With 100 bytes listed, 60 received is Short and 101 is TooLarge.
            fail(m_received < m_listedSize ? Failure::Short : Failure::TooLarge);
            return;
        }
        m_finishing = true;
        QMetaObject::invokeMethod(m_writer.get(), &GroupFileWriter::finish, Qt::QueuedConnection);
    }
}

void GroupFileDownload::onReplyFinished()
{
    if (m_over || m_replyDone || !m_reply)
        return;
    if (BoundedReply::isTooLarge(m_reply)) {
        fail(Failure::TooLarge, int(m_reply->error()));
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError) {
        // A reply stopped for its time fails as the network would.
        const QNetworkReply::NetworkError code = BoundedReply::errorOf(m_reply);
        fail(code == QNetworkReply::OperationCanceledError ? Failure::Cancelled : Failure::Network, int(code));
        return;
    }
    // A redirect or an empty answer finishes without an error, but is not the file.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        fail(Failure::Status, status);
        return;
    }
    // The reply may still hold bytes; this pump() or one from a later onWritten() brings the
    // download to its end.
    m_replyDone = true;
    pump();
}

void GroupFileDownload::onWritten(qint64 bytes, bool ok)
{
    // Counted down even when the download is over, before the early return.
    m_waiting -= bytes;
    if (m_over)
        return;
    if (!ok) {
        fail(Failure::Disk);
        return;
    }
    pump();
}

void GroupFileDownload::onWriterFinished(bool ok)
{
    if (m_over)
        return;
    if (!ok) {
        fail(Failure::Disk);
        return;
    }
    m_over = true;
    m_complete = true;
    // The worker ends before finished() is told, so a listener finds the file closed and unused.
    stopWriter();
    emit finished();
}

void GroupFileDownload::fail(Failure failure, int networkError)
{
    if (m_over)
        return;
    m_over = true;
    m_finishing = false;
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        if (m_reply->isRunning())
            m_reply->abort();
    }
    // The wait comes before discard(), so no write can be running while the file is removed.
    stopWriter();
    m_writer->discard();
    emit failed(failure, networkError);
}
