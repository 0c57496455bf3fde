#ifndef RELEASEAPART_H
#define RELEASEAPART_H

#include <QThreadPool>

#include <malloc.h>

#include <memory>
#include <utility>

// Drops a reference to a large parsed result; the last one is freed on a
// pool thread, since freeing some hundred thousand small strings would take
// a turn of the event loop of its own. T must hold plain data only. The
// freed pages go back to the system: the result was built on a worker's
// allocator arena, which keeps what it frees for that thread otherwise.
template <typename T>
void releaseApart(std::shared_ptr<T> &object)
{
    std::shared_ptr<T> last = std::exchange(object, nullptr);
    if (last && last.use_count() == 1)
        QThreadPool::globalInstance()->start([last = std::move(last)]() mutable {
            last.reset();
#ifndef __SANITIZE_ADDRESS__
            // The address sanitizer keeps its own heap; trimming glibc's
            // beside it crashes in a sanitized build.
            malloc_trim(0);
#endif
        });
}

#endif // RELEASEAPART_H
