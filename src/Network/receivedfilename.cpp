/*
 * Reduces a foreign name to one folder entry and looks for paths not yet in use. freePath joins
 * the name as given, so a foreign one has to pass through baseName first. The searches create
 * nothing on disk, and replace, unlike them, takes over an existing target.
 */
#include "receivedfilename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

bool taken(const QString &path)
{
    // exists follows links and is false for a dangling one, so the link itself is tested too.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

} // namespace

QString ReceivedFileName::baseName(const QString &name)
{
    QString base = name;
    const int nul = base.indexOf(QChar(0));
    if (nul >= 0)
        base.truncate(nul);
    // Backslashes count as separators as well: "..\dir\.a.txt" ends as "a.txt".
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    base = base.section(QLatin1Char('/'), -1).trimmed();
    while (base.startsWith(QLatin1Char('.')))
        base.remove(0, 1);
    return base.trimmed();
}

QString ReceivedFileName::freePath(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    const int dot = name.indexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString suffix = dot < 0 ? QString() : name.mid(dot);
    QString path = dir.filePath(name);
    for (int n = 1; taken(path); ++n)
        path = dir.filePath(QStringLiteral("%1(%2)%3").arg(stem).arg(n).arg(suffix));
    return path;
}

QString ReceivedFileName::freeCompanion(const QString &target, const QString &suffix)
{
    // The number goes after the whole target: "a.txt" with ".part" tries "a.txt.part", then
    // "a.txt(1).part".
    QString path = target + suffix;
    for (int n = 1; taken(path); ++n)
        path = QStringLiteral("%1(%2)%3").arg(target).arg(n).arg(suffix);
    return path;
}

bool ReceivedFileName::replace(const QString &source, const QString &target)
{
    // rename(2) swaps the name in one step.
    return std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0;
}
