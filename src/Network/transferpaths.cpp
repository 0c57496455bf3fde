#include "transferpaths.h"

#include <JlCompress.h>
#include <quazip.h>
#include <quazipfileinfo.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

// name + "(n)" before the whole suffix: "a.tar.gz" -> "a(1).tar.gz".
QString numbered(const QString &name, int n)
{
    const int dot = name.indexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString suffix = dot < 0 ? QString() : name.mid(dot);
    return QStringLiteral("%1(%2)%3").arg(stem).arg(n).arg(suffix);
}

bool isUnsafeEntry(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
        || (name.size() > 1 && name.at(1) == QLatin1Char(':')) || name.contains(QChar(0)))
        return true;
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return parts.contains(QStringLiteral(".."));
}

bool removePath(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

// Moves every entry of source into target, replacing files of the same name
// one by one; a file never replaces a folder or the other way round.
bool mergeInto(const QString &source, const QString &target)
{
    const QFileInfoList entries =
        QDir(source).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        const QString destination = QDir(target).filePath(entry.fileName());
        const QFileInfo existing(destination);
        if (!existing.exists() && !existing.isSymLink()) {
            if (!QDir().rename(entry.absoluteFilePath(), destination))
                return false;
        } else if (entry.isDir() && existing.isDir() && !existing.isSymLink()) {
            if (!mergeInto(entry.absoluteFilePath(), destination))
                return false;
        } else if (!entry.isDir() && existing.isFile() && !existing.isSymLink()) {
            if (!TransferPaths::replaceFile(entry.absoluteFilePath(), destination))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

QString TransferPaths::safeFileName(const QString &name)
{
    QString base = name;
    const int nul = base.indexOf(QChar(0));
    if (nul >= 0)
        base.truncate(nul);
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    base = base.section(QLatin1Char('/'), -1);
    while (base.startsWith(QLatin1Char('.')))
        base.remove(0, 1);
    base = base.trimmed();
    return base;
}

QString TransferPaths::freePath(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    QString path = dir.filePath(name);
    for (int n = 1; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = dir.filePath(numbered(name, n));
    return path;
}

bool TransferPaths::createTemporary(const QString &target, const QString &suffix, QFile *file,
                                    QString *error)
{
    for (int n = 0;; ++n) {
        const QString path = n == 0 ? target + suffix : QStringLiteral("%1(%2)%3").arg(target).arg(n).arg(suffix);
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            continue;
        file->setFileName(path);
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        // Lost a race for the name: try the next one; anything else is final.
        if (!QFileInfo::exists(path)) {
            *error = file->errorString();
            return false;
        }
    }
}

QString TransferPaths::stampedZipPath(const QString &folder, const QDateTime &time, const QString &pattern)
{
    QString base = QDir::fromNativeSeparators(folder);
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + time.toString(pattern) + QStringLiteral(".zip");
}

bool TransferPaths::replaceFile(const QString &source, const QString &target)
{
    // rename(2) swaps the name in one step: the old file stays whole until
    // the new one has taken its place.
    return std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0;
}

bool TransferPaths::isSafeZip(const QString &zipPath, int *entries)
{
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip))
        return false;
    int count = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info) || isUnsafeEntry(info.name) || info.isSymbolicLink())
            return false;
        ++count;
    }
    if (zip.getZipError() != UNZ_OK)
        return false;
    if (entries)
        *entries = count;
    return true;
}

bool TransferPaths::extractZip(const QString &zipPath, const QString &target)
{
    int entries = 0;
    if (!isSafeZip(zipPath, &entries))
        return false;
    QString folder = target;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    QString scratch;
    for (int n = 0;; ++n) {
        scratch = folder + (n == 0 ? QStringLiteral(".unzip.tmp") : QStringLiteral("(%1).unzip.tmp").arg(n));
        if (!QFileInfo::exists(scratch) && !QFileInfo(scratch).isSymLink())
            break;
    }
    if (!QDir().mkpath(scratch))
        return false;
    const QStringList extracted = JlCompress::extractDir(zipPath, scratch);
    bool ok = entries == 0 || !extracted.isEmpty();
    if (ok) {
        const QFileInfo existing(folder);
        if (!existing.exists() && !existing.isSymLink())
            ok = QDir().rename(scratch, folder);
        else
            ok = existing.isDir() && !existing.isSymLink() && mergeInto(scratch, folder);
    }
    if (QFileInfo::exists(scratch))
        QDir(scratch).removeRecursively();
    return ok;
}

bool TransferPaths::zipFolder(const QString &folder, const QString &zipPath)
{
    if (JlCompress::compressDir(zipPath, folder, true))
        return true;
    removePath(zipPath);
    return false;
}
