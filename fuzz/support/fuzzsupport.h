#ifndef FUZZSUPPORT_H
#define FUZZSUPPORT_H

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>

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
