#ifndef PRESENCEDOCUMENT_H
#define PRESENCEDOCUMENT_H

#include "slicedloader.h"

#include <QByteArray>
#include <QQueue>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

// One user of a presence document: the most present wire state of the
// user's desktop terminals and of the other terminals, -1 where the entry
// names no terminal of the class.
struct PresenceEntry
{
    QString id;
    int desktop = -1;
    int other = -1;
};

// Applies presence documents without holding up the event loop: a large one
// is read on a worker thread and its entries handed on in short slices; a
// small one is applied before load() returns. Documents are applied one
// after another, in the order they came.
class PresenceDocumentLoader : public SlicedLoader
{
    Q_OBJECT

public:
    using Apply = std::function<void(const PresenceEntry &)>;
    PresenceDocumentLoader(Apply apply, QObject *parent);
    ~PresenceDocumentLoader() override;

    void load(const QByteArray &body);
    bool isBusy() const { return !m_jobs.isEmpty(); }
    // Drops the documents not yet applied, for a session that ended.
    void cancel();
    int documentsDropped() const { return m_dropped; }

    // Documents waiting to be read hold at most this many bytes; a server
    // sending faster than they are read loses the oldest waiting.
    static constexpr int WaitingBytes = 32 * 1024 * 1024;

    // The document's entries in order; none when it is not a presence list
    // or does not parse. An entry naming a terminal type this client does
    // not know is left out. Runs on any thread.
    static void parse(const QByteArray &body, QVector<PresenceEntry> *entries);

private:
    struct Job
    {
        QByteArray body;
        std::shared_ptr<QVector<PresenceEntry>> entries; // null until read
        int next = 0;
        // Read on a worker, whose arena keeps the pages it frees untrimmed.
        bool readApart = false;
    };

    void runSlice(const QElapsedTimer &clock) override;
    void onParsed(std::shared_ptr<QVector<PresenceEntry>> entries);
    void dropWaiting();

    Apply m_apply;
    QQueue<Job> m_jobs;
    qint64 m_waitingBytes = 0;
    int m_dropped = 0;
};

#endif // PRESENCEDOCUMENT_H
