#ifndef STEPPEDTRANSFERCLOCK_H
#define STEPPEDTRANSFERCLOCK_H

#include "Network/fileserverlink.h"

#include <atomic>

// While one lives, every file-server wait is measured by a clock that moves
// only when the test steps it: a deadline of 30 s passes in one step, and
// none passes while the test does not step.
class SteppedTransferClock
{
public:
    SteppedTransferClock()
    {
        s_now = 0;
        FileServerLink::setClock(&now);
    }
    ~SteppedTransferClock() { FileServerLink::setClock(nullptr); }
    SteppedTransferClock(const SteppedTransferClock &) = delete;
    SteppedTransferClock &operator=(const SteppedTransferClock &) = delete;

    void advance(qint64 msecs) { s_now += msecs; }

private:
    static qint64 now() { return s_now; }
    static inline std::atomic<qint64> s_now{0};
};

#endif // STEPPEDTRANSFERCLOCK_H
