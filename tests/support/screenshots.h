#ifndef SCREENSHOTS_H
#define SCREENSHOTS_H

#include <QCoreApplication>
#include <QDir>
#include <QString>

// Where tests leave pictures of what they drew, beside the test programs.
inline QString screenshotFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

#endif // SCREENSHOTS_H
