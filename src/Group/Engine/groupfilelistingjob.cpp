#include "groupfilelistingjob.h"

#include <QThreadPool>

void GroupFileListingJob::start(QByteArray reply, QObject *receiver,
                                std::function<void(const GroupFileListing &)> done)
{
    qRegisterMetaType<GroupFileListing>();
    // Lives on this thread, so its signal reaches the receiver queued.
    auto *job = new GroupFileListingJob;
    connect(job, &GroupFileListingJob::done, receiver, std::move(done));
    QThreadPool::globalInstance()->start([job, reply = std::move(reply)] {
        emit job->done(GroupFileListing::read(reply, FieldBounds::SharedFiles));
        job->deleteLater();
    });
}
