#ifndef SLICEDLOADER_H
#define SLICEDLOADER_H

#include "releaseapart.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QThreadPool>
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
    bool isReading() const { return m_reading; }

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
        const int generation = m_generation;
        // Runs here once the worker is done; this object's destructor waits
        // for the worker, so the call is posted to a live object or dropped
        // with it.
        auto finished = [this, result, generation, done]() mutable {
            m_reading = false;
            if (generation != m_generation) {
                releaseApart(result);
                // Work that came after the drop waited for this worker to
                // end before starting one of its own.
                scheduleStep();
                return;
            }
            done(std::exchange(result, nullptr));
        };
        // The worker lets go of the body and its share of the result before
        // it answers: the result must be freed where releaseApart decides.
        m_reading = true;
        m_reader.start([this, result, body = QByteArray(body), parse, finished]() mutable {
            parse(body, result.get());
            result.reset();
            body = QByteArray();
            QMetaObject::invokeMethod(this, std::move(finished), Qt::QueuedConnection);
        });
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
    // One body at a time; its thread goes when idle.
    QThreadPool m_reader;
    bool m_reading = false;
    // A timer, not a posted call: posted calls run back to back in one
    // pass of the event loop, before its timers and input get a turn.
    QTimer m_stepTimer;
    bool m_stepping = false;
    int m_generation = 0;
};

#endif // SLICEDLOADER_H
