#ifndef BULKREADERLIST_H
#define BULKREADERLIST_H

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QStringList>

#include <functional>

// The server's answer to who read a bulk message: ids separated by ';', as
// long as the server makes it. No more entries are read than the message
// has receivers; the others, and entries that are no id, are only counted.
struct BulkReaderList
{
    QStringList ids;      // in the order sent, at most the `most` read
    qint64 leftOut = 0;   // entries not read, or not ids

    // Up to the first zero byte, as the answer's text ends there.
    static BulkReaderList read(const QByteArray &body, int most);
};

Q_DECLARE_METATYPE(BulkReaderList)

// Reads an answer on a worker thread: a list of 4,000,000 entries is tens
// of megabytes. The job signals once and deletes itself; a receiver gone by
// then hears nothing.
class BulkReaderListJob : public QObject
{
    Q_OBJECT

public:
    // Reads body; done runs on receiver's thread, unless receiver is gone.
    static void start(QByteArray body, int most, QObject *receiver, std::function<void(const BulkReaderList &)> done);

signals:
    void done(const BulkReaderList &list);

private:
    BulkReaderListJob() = default;
};

#endif // BULKREADERLIST_H
