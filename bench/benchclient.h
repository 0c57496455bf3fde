#ifndef BENCHCLIENT_H
#define BENCHCLIENT_H

#include "Tool/qbasemessagebox.h"
#include "support/apptestmain.h"
#include "velapplication.h"

#include <QDialog>
#include <QStandardPaths>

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

#endif // BENCHCLIENT_H
