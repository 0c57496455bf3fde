#ifndef BENCHCLIENT_H
#define BENCHCLIENT_H

#include "Tool/qbasemessagebox.h"
#include "support/apptestmain.h"
#include "velapplication.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>
#include <ctime>

// Before a benchmark's client exists: offscreen unless a display is asked
// for, the web engine prepared, debug logs quiet.
inline void prepareBenchClient(const char *loggingRules = "*.debug=false;vel.testserver.info=false")
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    prepareWebEngine();
    qputenv("QT_LOGGING_RULES", loggingRules);
}

// Boxes are answered, and no idle or watchdog timer fires within a run.
inline void startBenchClient(VelApplication &app)
{
    QBaseMessageBox::setAnswerHandler([](QBaseMessageBox *) { return int(QDialog::Accepted); });
    VelApplication::Timing timing;
    timing.idleMsecs = 3600 * 1000;
    timing.watchdogMsecs = 3600 * 1000;
    app.setTiming(timing);
    app.loadData(0);
}

// The whole main of a benchmark that runs one client in a home of its own,
// at full size or, with --small, at the test suite's.
inline int runClientBench(int argc, char *argv[], int (*run)(VelApplication &, bool small))
{
    bool small = false;
    for (int i = 1; i < argc; ++i)
        small = small || std::strcmp(argv[i], "--small") == 0;
    useTemporaryHome();
    prepareBenchClient();
    VelApplication app(argc, argv);
    startBenchClient(app);
    return run(app, small);
}

// With VEL_BENCH_TURNS=<ms> set, every turn of the GUI thread longer than
// that goes to stderr with the event it began with, to find what a long
// gap holds. Turns are told apart by the events the application delivers.
class TurnTracer : public QObject
{
public:
    TurnTracer()
        : m_thresholdNsecs(qEnvironmentVariableIntValue("VEL_BENCH_TURNS") * qint64(1000000))
    {
        if (m_thresholdNsecs <= 0)
            return;
        m_clock.start();
        m_lastCpu = cpuNsecs();
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 cpu = cpuNsecs();
        if (now - m_last > m_thresholdNsecs)
            std::fprintf(stderr, "turn at %.0f ms: %.1f ms wall, %.1f ms cpu, began with %s\n", m_last / 1e6,
                         (now - m_last) / 1e6, (cpu - m_lastCpu) / 1e6, m_began.constData());
        m_last = now;
        m_lastCpu = cpu;
        m_began = QByteArray(watched->metaObject()->className()) + ' ' + watched->objectName().toUtf8() + " event "
                  + QByteArray::number(int(event->type()));
        return false;
    }

private:
    static qint64 cpuNsecs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    const qint64 m_thresholdNsecs;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastCpu = 0;
    QByteArray m_began;
};

#endif // BENCHCLIENT_H
