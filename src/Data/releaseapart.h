#ifndef RELEASEAPART_H
#define RELEASEAPART_H

#include <QThreadPool>

#include <malloc.h>

#include <memory>
#include <utility>

// What a release frees: built on a worker's allocator arena, which keeps
// what it frees for that thread unless its pages are trimmed back to the
// system (Pages); or left to be reused where it was built (None). A trim
// holds each arena's lock in turn, the window thread's too, and stalls
// that thread's allocations meanwhile.
enum class Trim { Pages, None };

// Drops a reference to a large parsed result; the last one is freed on a
// pool thread, since freeing some hundred thousand small strings would take
// a turn of the event loop of its own. T must hold plain data only.
template <typename T>
void releaseApart(std::shared_ptr<T> &object, Trim trim = Trim::Pages)
{
    std::shared_ptr<T> last = std::exchange(object, nullptr);
    if (last && last.use_count() == 1)
        QThreadPool::globalInstance()->start([last = std::move(last), trim]() mutable {
            last.reset();
#ifndef __SANITIZE_ADDRESS__
            // The address sanitizer keeps its own heap; trimming glibc's
            // beside it crashes in a sanitized build.
            if (trim == Trim::Pages)
                malloc_trim(0);
#endif
        });
}

#endif // RELEASEAPART_H
