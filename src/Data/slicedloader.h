#ifndef SLICEDLOADER_H
#define SLICEDLOADER_H

#include "releaseapart.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <memory>
#include <utility>

// What the document loaders share: work done in slices with the event loop
// turning between them, and a large body read on a worker thread, one at a
// time.
class SlicedLoader : public QObject
{
    Q_OBJECT

public:
    ~SlicedLoader() override;

    // A worker still reads a body, perhaps one already dropped.
    bool isReading() const { return !m_parser.isNull(); }

    // Bodies up to this size are read on the calling thread.
    static constexpr int inlineParseBytes = 64 * 1024;
    // A slice ends once it has run this long.
    static constexpr int sliceMsecs = 15;

protected:
    explicit SlicedLoader(QObject *parent);

    // Runs a slice now. Called from a handler of the running slice, it
    // returns at once: the running slice takes the new work up.
    void step();
    // One slice; clock started with it.
    virtual void runSlice(const QElapsedTimer &clock) = 0;
    // The next slice runs once input and timers have had a turn.
    void scheduleStep();
    void cancelStep() { m_stepTimer.stop(); }
    // What a worker reads from now on is dropped when it comes back.
    void dropReading() { ++m_generation; }

    // Runs parse(body, result) on a worker thread; done(result) follows on
    // this object's thread unless dropReading() came first.
    template <typename Result, typename Parse, typename Done>
    void parseApart(const QByteArray &body, Parse parse, Done done)
    {
        auto result = std::make_shared<Result>();
        // The worker lets go of the body and the result once it is done: the
        // thread object keeps its function until it is deleted, and the
        // result must be freed where releaseApart decides.
        QThread *thread = QThread::create([result, body = QByteArray(body), parse]() mutable {
            parse(body, result.get());
            result.reset();
            body = QByteArray();
        });
        thread->setParent(this);
        const int generation = m_generation;
        connect(thread, &QThread::finished, this, [this, thread, result, generation, done]() mutable {
            thread->deleteLater();
            // The next large body starts a worker of its own.
            if (m_parser == thread)
                m_parser = nullptr;
            if (generation != m_generation) {
                releaseApart(result);
                // Work that came after the drop waited for this worker to
                // end before starting one of its own.
                scheduleStep();
                return;
            }
            done(std::exchange(result, nullptr));
        });
        m_parser = thread;
        thread->start();
    }

    // Reads a small body into result now (true); a large one on a worker,
    // unless one still reads, with done(result) to follow (false).
    template <typename Result, typename Parse, typename Done>
    bool readNowOrApart(const QByteArray &body, std::shared_ptr<Result> &result, Parse parse, Done done)
    {
        if (body.size() > inlineParseBytes) {
            if (!isReading())
                parseApart<Result>(body, parse, done);
            return false;
        }
        result = std::make_shared<Result>();
        parse(body, result.get());
        return true;
    }

private:
    QPointer<QThread> m_parser;
    // A timer, not a posted call: posted calls run back to back in one
    // pass of the event loop, before its timers and input get a turn.
    QTimer m_stepTimer;
    bool m_stepping = false;
    int m_generation = 0;
};

#endif // SLICEDLOADER_H
