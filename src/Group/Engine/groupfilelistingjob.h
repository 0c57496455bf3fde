#ifndef GROUPFILELISTINGJOB_H
#define GROUPFILELISTINGJOB_H

#include "groupfilelisting.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <functional>

// Reads a list reply on a worker thread: a share of 100,000 files is
// megabytes of JSON, more than one turn of the window may take. The job
// signals once and deletes itself; a receiver gone by then hears nothing.
class GroupFileListingJob : public QObject
{
    Q_OBJECT

public:
    // Reads reply; done runs on receiver's thread, unless receiver is gone.
    static void start(QByteArray reply, QObject *receiver, std::function<void(const GroupFileListing &)> done);
    // The reply as the pieces it came in, joined on the worker: joining
    // tens of megabytes costs the window a turn of its own.
    static void start(QList<QByteArray> pieces, QObject *receiver,
                      std::function<void(const GroupFileListing &)> done);

signals:
    void done(const GroupFileListing &listing);

private:
    GroupFileListingJob() = default;
};

Q_DECLARE_METATYPE(GroupFileListing)

#endif // GROUPFILELISTINGJOB_H
