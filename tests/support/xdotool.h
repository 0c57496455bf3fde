#ifndef XDOTOOL_H
#define XDOTOOL_H

#include <QProcess>
#include <QStringList>

// Input as a user gives it, through the X server (tests named tst_*_xvfb).
inline bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

#endif // XDOTOOL_H
