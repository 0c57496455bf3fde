/*
 * Keeps files and folders on disk open to their owner alone. The process umask covers only what is
 * created after it is set, so makeFolder and tighten also correct modes directly. Both go through
 * tightenOne, which leaves symbolic links alone and writes a mode only where bits are wrong.
 */
#include "privatefiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

constexpr QFileDevice::Permissions FolderMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions FileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void tightenOne(const QFileInfo &info)
{
    // Setting permissions follows a link and would change its target, perhaps outside the tree.
    if (info.isSymLink())
        return;
    const QFileDevice::Permissions mode = info.isDir() ? FolderMode : FileMode;
    // Read through the owner bits only: Qt adds the user's own to them.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if ((info.permissions() & others) || (info.permissions() & mode) != mode)
        QFile::setPermissions(info.absoluteFilePath(), mode);
}

} // namespace

void PrivateFiles::restrictProcess()
{
    umask(S_IRWXG | S_IRWXO);
}

bool PrivateFiles::makeFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    // The folders that are missing now are the ones this call makes.
    QStringList missing;
    QString folder = QDir::cleanPath(QDir(path).absolutePath());
    // With only /a present, /a/b/c gives /a/b, then /a/b/c, parents first.
    while (!QFileInfo::exists(folder)) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        // The root is its own parent, so the walk ends there.
        if (parent == folder)
            break;
        folder = parent;
    }
    if (!QDir().mkpath(path))
        return false;
    for (const QString &made : qAsConst(missing))
        QFile::setPermissions(made, FolderMode);
    // Covers a folder that already existed; its existing parents keep their modes.
    tightenOne(QFileInfo(path));
    return true;
}

void PrivateFiles::tighten(const QString &path, bool below)
{
    const QFileInfo top(path);
    if (path.isEmpty() || !top.exists() || top.isSymLink())
        return;
    tightenOne(top);
    if (!top.isDir() || !below)
        return;
    // Without Hidden, dot files would be passed over; linked folders are not entered.
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        tightenOne(it.fileInfo());
    }
}
