#ifndef FUZZSUPPORT_H
#define FUZZSUPPORT_H

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>

#if defined(__SANITIZE_ADDRESS__)
#define VEL_FUZZ_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEL_FUZZ_LSAN 1
#endif
#endif
#ifdef VEL_FUZZ_LSAN
#include <sanitizer/lsan_interface.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstdio>

// A broken promise of a reader stops the run like a crash, so libFuzzer
// keeps the input and the replay test fails on it.
#define FUZZ_CHECK(condition)                                                         \
    do {                                                                              \
        if (!(condition)) {                                                           \
            std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__,   \
                         #condition);                                                 \
            __builtin_trap();                                                         \
        }                                                                             \
    } while (false)

namespace Fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

// Qt 5.15's JSON reader leaks the earlier value of a key that an object
// repeats when that value is an array or object; what is allocated while
// one of these lives is not reported as leaked.
class QtJsonLeaksIgnored
{
public:
    QtJsonLeaksIgnored()
    {
#ifdef VEL_FUZZ_LSAN
        __lsan_disable();
#endif
    }
    ~QtJsonLeaksIgnored()
    {
#ifdef VEL_FUZZ_LSAN
        __lsan_enable();
#endif
    }
    QtJsonLeaksIgnored(const QtJsonLeaksIgnored &) = delete;
    QtJsonLeaksIgnored &operator=(const QtJsonLeaksIgnored &) = delete;
};

// One application for the whole run, made on the first input: widgets need
// QApplication on the offscreen platform, everything else a core one.
inline void ensureApplication(bool widgets = false)
{
    static int argc = 1;
    static char name[] = "velfuzz";
    static char *argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's own globals may already be gone.
    static QCoreApplication *app = nullptr;
    if (app)
        return;
    // Readers log what they refuse; a run of millions of inputs would drown
    // any finding in those lines.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &) {
        if (type == QtFatalMsg)
            __builtin_trap();
    });
    if (widgets) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QApplication(argc, argv);
    } else {
        app = new QCoreApplication(argc, argv);
    }
}

} // namespace Fuzz

#endif // FUZZSUPPORT_H
