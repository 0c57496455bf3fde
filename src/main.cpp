#include "Network/privatefiles.h"
#include "Login/rotatewidget.h"
#include "Network/workerdispatcher.h"
#include "Platform/singleinstance.h"
#include "Platform/unixsignalwatcher.h"
#include "velapplication.h"

#include <QFile>
#include <QMessageBox>
#include <QProcess>

#include <csignal>

int main(int argc, char *argv[])
{
    // Messages, contacts, saved passwords and settings are the user's alone.
    PrivateFiles::restrictProcess();
    // Nothing here draws with OpenGL, yet the X platform would load the GL
    // driver (with Mesa, LLVM: some 50 MiB) for every window. Web pages,
    // which come later with their module, then draw in software, as they do
    // without shared GL contexts. A user's own choice stands.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    VelApplication app(argc, argv);
    // One client per home: a second start brings the first forward, or
    // waits for one still ending and says so when it does not end in time.
    SingleInstance instance;
    switch (instance.claim()) {
    case SingleInstance::Claim::Claimed:
        break;
    case SingleInstance::Claim::Forwarded:
        return 0;
    case SingleInstance::Claim::StillEnding:
        QMessageBox::information(nullptr, QCoreApplication::translate("main", "Velmor Messenger"),
                                 QCoreApplication::translate(
                                     "main", "Velmor is still closing. Start it again in a moment."));
        return 0;
    }
    // Until this process has ended, whatever runs after the loop.
    instance.holdUntilExit();

    QFile style(QStringLiteral(":/style/velmor.qss"));
    if (style.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(style.readAll()));

    app.setQuitOnLastWindowClosed(false);
    // The end of the desktop session, kill and Ctrl+C quit as "Exit" does,
    // so settings are written and the databases closed.
    UnixSignalWatcher stopSignals({SIGTERM, SIGINT, SIGHUP});
    // One that comes while the windows are made (which runs events) has no
    // loop to end yet: it ends the loop as soon as there is one.
    bool stopAsked = false;
    QObject::connect(&stopSignals, &UnixSignalWatcher::signalled, &app, [&stopAsked] {
        stopAsked = true;
        QCoreApplication::quit();
    });
    app.loadData(argc);

    RotateWidget loginWindow(*app.settings(), *app.session(), nullptr);
    QObject::connect(&instance, &SingleInstance::activationRequested, &app,
                     [&app, &loginWindow] { app.bringToFront(&loginWindow); });
    loginWindow.show();

    if (stopAsked)
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    const int code = app.exec();
    // A start from now on waits for this one to end instead of being
    // brought forward by a client that no longer runs its loop.
    instance.stopListening();
    // A transfer cancelled by a closed page may still be leaving its socket.
    WorkerDispatcher::waitForRunning(WorkerDispatcher::ExitWaitMsecs);
    // "Switch user": a fresh copy that does not log in by itself.
    if (code == 1) {
        instance.release();
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("1")});
    }
    return code;
}
