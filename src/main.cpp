#include "Login/rotatewidget.h"
#include "velapplication.h"

#include <QFile>
#include <QProcess>

int main(int argc, char *argv[])
{
    // Nothing here draws with OpenGL, yet the X platform would load the GL
    // driver (with Mesa, LLVM: some 50 MiB) for every window. Web pages,
    // which come later with their module, then draw in software, as they do
    // without shared GL contexts. A user's own choice stands.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    VelApplication app(argc, argv);

    QFile style(QStringLiteral(":/style/velmor.qss"));
    if (style.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(style.readAll()));

    app.setQuitOnLastWindowClosed(false);
    app.loadData(argc);

    RotateWidget loginWindow(nullptr);
    loginWindow.show();

    const int code = app.exec();
    // "Switch user": a fresh copy that does not log in by itself.
    if (code == 1)
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("1")});
    return code;
}
