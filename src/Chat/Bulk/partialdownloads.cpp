/*
 * Keeps a text file with one path a line, naming temporary files from their making until they are
 * moved or removed. begin and end read the whole list, change it and write it back under
 * changeMutex, so threads cannot lose each other's entries. sweep deletes what an earlier run left
 * listed and then empties the list. read and write do not take that lock themselves; whoever
 * changes the list must hold it.
 */
#include "partialdownloads.h"

#include "Chat/Engine/chatlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Guards only the chosen path. It has to be apart from changeMutex, since read() and write() call
// listPath() while that one is held and a QMutex cannot be locked twice by one thread.
QMutex &listMutex()
{
    static QMutex mutex;
    return mutex;
}

// Taken around every change of the list, which threads make in turn.
QMutex &changeMutex()
{
    static QMutex mutex;
    return mutex;
}

QString &chosenPath()
{
    static QString path;
    return path;
}

} // namespace

const QStringList &PartialDownloads::temporarySuffixes()
{
    static const QStringList suffixes{QStringLiteral(".tmp"), QStringLiteral(".zip")};
    return suffixes;
}

QString PartialDownloads::listPath()
{
    QMutexLocker lock(&listMutex());
    if (!chosenPath().isEmpty())
        return chosenPath();
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/partial-downloads");
}

void PartialDownloads::setListPath(const QString &path)
{
    QMutexLocker lock(&listMutex());
    chosenPath() = path;
}

QStringList PartialDownloads::read()
{
    QFile file(listPath());
    QStringList paths;
    if (!file.open(QIODevice::ReadOnly))
        return paths;
    while (!file.atEnd() && paths.size() < MaxEntries) {
        // A line beyond the length limit comes back in pieces, each taken as an entry of its own.
        const QString line = QString::fromUtf8(file.readLine(4096)).trimmed();
        if (!line.isEmpty())
            paths.append(line);
    }
    return paths;
}

void PartialDownloads::write(const QStringList &paths)
{
    const QString path = listPath();
    // An empty list is kept as no file at all, which read() answers with an empty list too.
    if (paths.isEmpty()) {
        QFile::remove(path);
        return;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The old list stays in place until commit(), so a program stopped while writing leaves a
    // whole list behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcChat) << "the list of partial downloads cannot be written:" << file.errorString();
        return;
    }
    for (const QString &entry : paths)
        file.write(entry.toUtf8() + '\n');
    if (!file.commit())
        qCWarning(lcChat) << "the list of partial downloads cannot be written:" << file.errorString();
}

void PartialDownloads::begin(const QString &path)
{
    QMutexLocker lock(&changeMutex());
    QStringList paths = read();
    paths.append(QFileInfo(path).absoluteFilePath());
    write(paths);
}

void PartialDownloads::end(const QString &path)
{
    QMutexLocker lock(&changeMutex());
    QStringList paths = read();
    // The path is made absolute just as in begin(), or the two would not match. One entry goes per
    // call, and a path that is not listed costs no write.
    if (paths.removeOne(QFileInfo(path).absoluteFilePath()))
        write(paths);
}

QStringList PartialDownloads::listed()
{
    return read();
}

int PartialDownloads::sweep()
{
    QMutexLocker lock(&changeMutex());
    int removed = 0;
    for (const QString &path : read()) {
        const QFileInfo info(path);
        const bool ours = std::any_of(temporarySuffixes().cbegin(), temporarySuffixes().cend(),
                                      [&path](const QString &suffix) { return path.endsWith(suffix); });
        // A folder or a link in its place is not what the download made.
        if (!ours || !info.isAbsolute() || info.isSymLink() || !info.isFile())
            continue;
        if (QFile::remove(path))
            ++removed;
        else
            qCWarning(lcChat) << "a partial download could not be removed";
    }
    // Entries that were skipped or could not be removed are dropped as well, so they are not tried
    // again at the next start.
    write({});
    if (removed > 0)
        qCInfo(lcChat) << "removed" << removed << "partial downloads of an earlier run";
    return removed;
}
