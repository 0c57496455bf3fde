#ifndef HELDWORKER_H
#define HELDWORKER_H

#include "Data/picturedecodeservice.h"

#include <QSemaphore>
#include <QVariant>

#include <memory>

// Holds a picture service's in-process worker (the user's own pictures and
// work) busy until release() (or its end): jobs queued meanwhile wait their
// turn, so a test sees what happens before they run. Pictures from outside
// go to the helper process and are not held.
class HeldWorker
{
public:
    explicit HeldWorker(PictureDecodeService &worker)
    {
        // Shared with the job: it may still be leaving acquire() when this
        // object is gone.
        worker.run([gate = m_gate] {
            gate->acquire();
            return QVariant();
        }, nullptr, {});
    }
    ~HeldWorker() { release(); }
    HeldWorker(const HeldWorker &) = delete;
    HeldWorker &operator=(const HeldWorker &) = delete;

    void release()
    {
        if (!m_released) {
            m_released = true;
            m_gate->release();
        }
    }

private:
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    bool m_released = false;
};

#endif // HELDWORKER_H
