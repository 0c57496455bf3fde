/*
 * Splits the server's reader list at ';' without building strings for entries it will not keep,
 * either directly through read or on a pool thread through start. The job only carries the result
 * back: the worker calls read, and the signal hands the list to the receiver's thread.
 */
#include "bulkreaderlist.h"

#include "Chat/Bulk/bulklists.h"

#include <QThreadPool>

namespace {

// No id of ours is longer (BulkLists::isValidId).
constexpr int IdBytes = 64;

} // namespace

BulkReaderList BulkReaderList::read(const QByteArray &body, int most)
{
    BulkReaderList list;
    const char *data = body.constData();
    int end = body.indexOf('\0');
    if (end < 0)
        end = body.size();
    for (int from = 0; from < end;) {
        int next = body.indexOf(';', from);
        if (next < 0 || next > end)
            next = end;
        const int length = next - from;
        if (length > 0) {
            QString id;
            // With most at 1, "a;;b;?" keeps a, skips the empty entry and counts b and "?" as left
            // out.
            if (list.ids.size() < most && length <= IdBytes)
                id = QString::fromUtf8(data + from, length);
            if (!id.isEmpty() && BulkLists::isValidId(id))
                list.ids.append(id);
            else
                ++list.leftOut;
        }
        from = next + 1;
    }
    return list;
}

void BulkReaderListJob::start(QByteArray body, int most, QObject *receiver,
                              std::function<void(const BulkReaderList &)> done)
{
    // A queued signal can carry only types known to the meta-object system.
    qRegisterMetaType<BulkReaderList>();
    // Lives on this thread, so its signal reaches the receiver queued.
    auto *job = new BulkReaderListJob;
    connect(job, &BulkReaderListJob::done, receiver, std::move(done));
    QThreadPool::globalInstance()->start([job, most, body = std::move(body)] {
        emit job->done(BulkReaderList::read(body, most));
        job->deleteLater();
    });
}
