#include "Login/rotatewidget.h"
#include "velapplication.h"

#include <QFile>
#include <QProcess>

int main(int argc, char *argv[])
{
    // The web page windows need shared GL contexts, set before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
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
