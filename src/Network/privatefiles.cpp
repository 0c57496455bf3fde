/*
 * Sets permission bits in two opposite directions: it narrows the client's own data to its owner,
 * and widens what was saved for the user to what the process's first umask allows. Both directions
 * handle the top entry first, then walk the tree below it and pass over symbolic links. They share
 * the remembered umask: until restrictProcess has stored it, giveToUser returns without touching
 * anything.
 */
#include "privatefiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <sys/stat.h>

#include <atomic>

namespace {

// The umask the process started with; -1 until it is narrowed.
std::atomic<int> userUmask{-1};

void giveOne(const QFileInfo &info, mode_t mask)
{
    if (info.isSymLink())
        return;
    // With a umask of 022 a folder or an executable file gets 0755 and any other file 0644.
    const mode_t mode = (info.isDir() || info.isExecutable()) ? 0777 : 0666;
    ::chmod(QFile::encodeName(info.absoluteFilePath()).constData(), mode & ~mask);
}

constexpr QFileDevice::Permissions FolderMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions FileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void tightenOne(const QFileInfo &info)
{
    if (info.isSymLink())
        return;
    const QFileDevice::Permissions mode = info.isDir() ? FolderMode : FileMode;
    // Read through the owner bits only: Qt adds the user's own to them.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Writes only when a group or other bit is set or an owner bit is missing, so a tree already
    // narrowed is walked without changes. A file at 0644 becomes 0600.
    if ((info.permissions() & others) || (info.permissions() & mode) != mode)
        QFile::setPermissions(info.absoluteFilePath(), mode);
}

} // namespace

void PrivateFiles::restrictProcess()
{
    // umask hands back the old mask only while setting a new one, so reading and narrowing are one
    // call.
    const mode_t previous = umask(S_IRWXG | S_IRWXO);
    int unset = -1;
    // A second call must not take our own narrowed mask for the user's.
    userUmask.compare_exchange_strong(unset, int(previous));
}

void PrivateFiles::giveToUser(const QString &path)
{
    const int mask = userUmask.load();
    const QFileInfo top(path);
    if (mask < 0 || path.isEmpty() || !top.exists() || top.isSymLink())
        return;
    giveOne(top, mode_t(mask));
    if (!top.isDir())
        return;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        giveOne(it.fileInfo(), mode_t(mask));
    }
}

bool PrivateFiles::makeFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    // The folders that are missing now are the ones this call makes.
    QStringList missing;
    QString folder = QDir::cleanPath(QDir(path).absolutePath());
    // With only /a present, /a/b/c collects /a/b and then /a/b/c. The root is its own parent,
    // which ends the climb.
    while (!QFileInfo::exists(folder)) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    if (!QDir().mkpath(path))
        return false;
    for (const QString &made : qAsConst(missing))
        QFile::setPermissions(made, FolderMode);
    // A folder that existed before is not in missing, so it is narrowed here; parents that existed
    // keep their modes.
    tightenOne(QFileInfo(path));
    return true;
}

void PrivateFiles::tighten(const QString &path, bool below)
{
    const QFileInfo top(path);
    if (path.isEmpty() || !top.exists() || top.isSymLink())
        return;
    // A top folder goes first: at 0700 it already bars other users from entries the walk has yet
    // to reach.
    tightenOne(top);
    if (!top.isDir() || !below)
        return;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        tightenOne(it.fileInfo());
    }
}

void PrivateFiles::tightenLater(const QString &path)
{
    // The lambda holds its own copy of path, as the caller's string may be gone when the worker
    // runs.
    QThreadPool::globalInstance()->start([path] { tighten(path); });
}
