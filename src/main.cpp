#include "Login/rotatewidget.h"
#include "velapplication.h"

#include <QFile>
#include <QProcess>

int main(int argc, char *argv[])
{
    // No shared GL contexts: asking for them loads the GL drivers at every
    // start. Web pages, which come later with their module, then draw
    // without the GPU.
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
