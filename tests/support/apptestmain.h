#ifndef APPTESTMAIN_H
#define APPTESTMAIN_H

#include "support/temporaryhome.h"
#include "velapplication.h"

#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

// The web engine will not start its sandbox as root (CI runs as root), and
// it wants shared GL contexts before the application object exists. The
// offscreen platform has no GL at all: pages are then drawn in software.
inline void prepareWebEngine()
{
    if (::getuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        qputenv("QT_QUICK_BACKEND", "software");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// The _xvfb tests run under xvfb-run but inherit QT_QPA_PLATFORM=offscreen
// from scripts/test; they need the real X server.
inline void useX11WhenDisplayed()
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

// A Qt Test main whose application is the client's own, with its settings
// and data in a temporary home; prepare runs first of all.
#define VEL_APP_TEST_MAIN_PREPARED(TestObject, prepare)                                   \
    int main(int argc, char *argv[])                                                      \
    {                                                                                     \
        prepare;                                                                          \
        VEL_APP_TEST_RUN(TestObject)                                                      \
    }

// The rest of such a main once prepared: the home, the application, the tests.
#define VEL_APP_TEST_RUN(TestObject)                                                      \
    useTemporaryHome();                                                                   \
    QStandardPaths::setTestModeEnabled(true);                                             \
    prepareWebEngine();                                                                   \
    VelApplication app(argc, argv);                                                       \
    TestObject test;                                                                      \
    QTEST_SET_MAIN_SOURCE_PATH                                                            \
    return QTest::qExec(&test, argc, argv);

#define VEL_APP_TEST_MAIN(TestObject) VEL_APP_TEST_MAIN_PREPARED(TestObject, (void)0)
#define VEL_APP_XVFB_TEST_MAIN(TestObject) VEL_APP_TEST_MAIN_PREPARED(TestObject, useX11WhenDisplayed())

#endif // APPTESTMAIN_H
