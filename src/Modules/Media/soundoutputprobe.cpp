#include "soundoutputprobe.h"

#include <QLibrary>

// Qt's list of audio devices keeps its first answer for the life of the
// process (its PulseAudio engine never connects again), and the player,
// finding no device, plays into a silent sink with only a warning on its bus.
// So the question goes to the sink the player will use, through the GStreamer
// library that Qt's player loads anyway: a few stable C functions.
namespace {

// GLib's error record.
struct GlibError
{
    quint32 domain;
    int code;
    char *message;
};
using InitCheck = int (*)(int *, char ***, GlibError **);
using FactoryMake = void *(*)(const char *, const char *);
using BusNew = void *(*)();
using SetBus = void (*)(void *, void *);
using SetState = int (*)(void *, int);
using PopFiltered = void *(*)(void *, unsigned);
using ParseWarning = void (*)(void *, GlibError **, char **);
using Unref = void (*)(void *);
using ByName = void *(*)(void *, const char *);
using ErrorFree = void (*)(GlibError *);

// From GStreamer's headers.
constexpr int StateNull = 1;
constexpr int StateReady = 2;
constexpr int StateChangeFailure = 0;
constexpr unsigned MessageWarning = 1u << 2;
// What the automatic sink plays into when no device answers.
const char FakeSinkName[] = "fake-audio-sink";

} // namespace

QString SoundOutputProbe::problem()
{
    QLibrary gst(QStringLiteral("gstreamer-1.0"), 0);
    if (!gst.load())
        return QStringLiteral("GStreamer is missing: %1").arg(gst.errorString());
    const auto initCheck = reinterpret_cast<InitCheck>(gst.resolve("gst_init_check"));
    const auto make = reinterpret_cast<FactoryMake>(gst.resolve("gst_element_factory_make"));
    const auto busNew = reinterpret_cast<BusNew>(gst.resolve("gst_bus_new"));
    const auto setBus = reinterpret_cast<SetBus>(gst.resolve("gst_element_set_bus"));
    const auto setState = reinterpret_cast<SetState>(gst.resolve("gst_element_set_state"));
    const auto popFiltered = reinterpret_cast<PopFiltered>(gst.resolve("gst_bus_pop_filtered"));
    const auto parseWarning = reinterpret_cast<ParseWarning>(gst.resolve("gst_message_parse_warning"));
    const auto messageUnref = reinterpret_cast<Unref>(gst.resolve("gst_mini_object_unref"));
    const auto objectUnref = reinterpret_cast<Unref>(gst.resolve("gst_object_unref"));
    const auto errorFree = reinterpret_cast<ErrorFree>(gst.resolve("g_error_free"));
    const auto gFree = reinterpret_cast<Unref>(gst.resolve("g_free"));
    const auto byName = reinterpret_cast<ByName>(gst.resolve("gst_bin_get_by_name"));
    if (!initCheck || !make || !busNew || !setBus || !setState || !popFiltered || !parseWarning || !messageUnref
        || !objectUnref || !errorFree || !gFree || !byName)
        return QStringLiteral("GStreamer lacks a function it should have");

    GlibError *error = nullptr;
    if (!initCheck(nullptr, nullptr, &error)) {
        const QString reason = error ? QString::fromUtf8(error->message) : QString();
        if (error)
            errorFree(error);
        return QStringLiteral("GStreamer cannot start: %1").arg(reason);
    }
    void *sink = make("autoaudiosink", nullptr);
    if (!sink)
        return QStringLiteral("GStreamer has no automatic audio sink");
    void *bus = busNew();
    setBus(sink, bus);
    QString problem;
    if (setState(sink, StateReady) == StateChangeFailure) {
        problem = QStringLiteral("the audio sink cannot be opened");
    } else {
        // The automatic sink warns, with the first device's refusal, only
        // when it found no device and went silent.
        void *fake = byName(sink, FakeSinkName);
        void *message = popFiltered(bus, MessageWarning);
        if (message) {
            GlibError *warning = nullptr;
            char *debug = nullptr;
            parseWarning(message, &warning, &debug);
            problem = QStringLiteral("no sound output: %1")
                          .arg(warning ? QString::fromUtf8(warning->message) : QStringLiteral("no device"));
            if (warning)
                errorFree(warning);
            gFree(debug);
            messageUnref(message);
        } else if (fake) {
            problem = QStringLiteral("no sound output: no device answers");
        }
        if (fake)
            objectUnref(fake);
    }
    setState(sink, StateNull);
    objectUnref(sink);
    objectUnref(bus);
    return problem;
}
