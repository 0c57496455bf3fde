/*
 * Both overloads parse on the global thread pool and hand the listing back through the job's
 * signal; they differ in whether the worker must first join the reply.
 */
#include "groupfilelistingjob.h"

#include <QThreadPool>

void GroupFileListingJob::start(QByteArray reply, QObject *receiver,
                                std::function<void(const GroupFileListing &)> done)
{
    // A queued signal copies its argument through the meta-type system, so the type is registered
    // before the job can emit.
    qRegisterMetaType<GroupFileListing>();
    // Lives on this thread, so its signal reaches the receiver queued.
    auto *job = new GroupFileListingJob;
    connect(job, &GroupFileListingJob::done, receiver, std::move(done));
    QThreadPool::globalInstance()->start([job, reply = std::move(reply)] {
        emit job->done(GroupFileListing::read(reply, FieldBounds::SharedFiles));
        job->deleteLater();
    });
}

void GroupFileListingJob::start(QList<QByteArray> pieces, QObject *receiver,
                                std::function<void(const GroupFileListing &)> done)
{
    qRegisterMetaType<GroupFileListing>();
    auto *job = new GroupFileListingJob;
    connect(job, &GroupFileListingJob::done, receiver, std::move(done));
    QThreadPool::globalInstance()->start([job, pieces = std::move(pieces)]() mutable {
        QByteArray reply;
        qint64 size = 0;
        for (const QByteArray &piece : qAsConst(pieces))
            size += piece.size();
        // The cap bounds just the memory reserved up front; longer input is still appended whole.
        reply.reserve(int(qMin<qint64>(size, FieldBounds::SharedFilesReplyBytes)));
        for (QByteArray &piece : pieces) {
            reply += piece;
            // Lets go of each piece once copied, so this job does not hold the whole reply twice.
            piece.clear();
        }
        emit job->done(GroupFileListing::read(reply, FieldBounds::SharedFiles));
        job->deleteLater();
    });
}
