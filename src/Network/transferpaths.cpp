#include "transferpaths.h"

#include "privatefiles.h"
#include "shownname.h"

#include <JlCompress.h>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cstdio>

namespace {

// Suffixes of two parts that name one kind of file: "(n)" goes before both.
const char *const DoubleSuffixes[] = {".tar.gz", ".tar.bz2", ".tar.xz"};

// name + "(n)" before the last suffix ("v1.2.pdf" -> "v1.2(1).pdf"), or
// before a whole double one ("a.tar.gz" -> "a(1).tar.gz").
QString numbered(const QString &name, int n)
{
    int dot = name.lastIndexOf(QLatin1Char('.'));
    for (const char *suffix : DoubleSuffixes) {
        const QLatin1String whole(suffix);
        if (name.size() > whole.size() && name.endsWith(whole, Qt::CaseInsensitive)) {
            dot = name.size() - whole.size();
            break;
        }
    }
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString suffix = dot < 0 ? QString() : name.mid(dot);
    return QStringLiteral("%1(%2)%3").arg(stem).arg(n).arg(suffix);
}

// Unpacked data is copied in pieces of this size.
constexpr qint64 CopyPiece = 256 * 1024;
// A suffix longer than this is no suffix worth keeping when a name is shortened.
constexpr int MaxSuffixBytes = 32;

int utf8Bytes(const QString &text)
{
    return text.toUtf8().size();
}

// Drops characters from the end of stem until stem + suffix fits in bytes,
// never splitting a surrogate pair.
QString fitted(QString stem, const QString &suffix, int bytes)
{
    const int room = bytes - utf8Bytes(suffix);
    while (!stem.isEmpty() && utf8Bytes(stem) > room) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.at(stem.size() - 1).isHighSurrogate())
            stem.chop(1);
    }
    return stem + suffix;
}

bool isUnsafeEntry(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
        || (name.size() > 1 && name.at(1) == QLatin1Char(':')) || name.contains(QChar(0)))
        return true;
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return parts.contains(QStringLiteral(".."));
}

quint64 little(const char *data, int bytes)
{
    quint64 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | quint8(data[i]);
    return value;
}

bool isCancelled(const TransferPaths::CancelCheck &cancelled)
{
    return cancelled && cancelled();
}

// Record layouts of the zip format.
constexpr int EndRecordBytes = 22;
constexpr int Zip64LocatorBytes = 20;
constexpr int Zip64EndRecordBytes = 56;
constexpr int DirectoryEntryBytes = 46;
constexpr int MaxCommentBytes = 0xFFFF;

// Walks the central directory the way the unzip library will, before it
// does: it finds the same end record, but here every entry must lie inside
// the directory and within the limits, so its reading stays bounded too.
bool directoryIsBounded(const QString &zipPath, const TransferPaths::CancelCheck &cancelled)
{
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    const qint64 tailAt = qMax<qint64>(0, size - (EndRecordBytes + MaxCommentBytes + Zip64LocatorBytes));
    if (!file.seek(tailAt))
        return false;
    const QByteArray tail = file.read(size - tailAt);
    const int end = tail.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + EndRecordBytes > tail.size())
        return false;
    const char *record = tail.constData() + end;
    quint64 entries = little(record + 10, 2);
    quint64 directorySize = little(record + 12, 4);
    quint64 directoryAt = little(record + 16, 4);
    bool sameCount = little(record + 8, 2) == entries;
    quint64 recordAt = quint64(tailAt + end);
    if (end >= Zip64LocatorBytes && tail.mid(end - Zip64LocatorBytes, 4) == QByteArray("PK\x06\x07", 4)) {
        recordAt = little(record - Zip64LocatorBytes + 8, 8);
        if (recordAt > quint64(size) || !file.seek(qint64(recordAt)))
            return false;
        const QByteArray zip64 = file.read(Zip64EndRecordBytes);
        if (zip64.size() != Zip64EndRecordBytes || !zip64.startsWith(QByteArray("PK\x06\x06", 4)))
            return false;
        entries = little(zip64.constData() + 32, 8);
        sameCount = little(zip64.constData() + 24, 8) == entries;
        directorySize = little(zip64.constData() + 40, 8);
        directoryAt = little(zip64.constData() + 48, 8);
    } else if (entries == 0xFFFF) {
        // The library reads on to the end of the file for this count.
        return false;
    }
    // With a count of none the library walks the directory until an entry
    // fails to read; no writer makes such a zip.
    const bool countsNoneOfSome = entries == 0 && directorySize > 0;
    if (!sameCount || countsNoneOfSome || entries > quint64(TransferPaths::MaxZipEntries)
        || directorySize > recordAt || directoryAt > recordAt - directorySize)
        return false;
    // Data before the zip shifts everything, as the library allows.
    const qint64 shift = qint64(recordAt - directorySize - directoryAt);
    if (!file.seek(qint64(directoryAt) + shift))
        return false;
    quint64 walked = 0;
    quint64 extra = 0;
    for (quint64 i = 0; i < entries; ++i) {
        if (isCancelled(cancelled))
            return false;
        const QByteArray header = file.read(DirectoryEntryBytes);
        if (header.size() != DirectoryEntryBytes || !header.startsWith(QByteArray("PK\x01\x02", 4)))
            return false;
        const quint64 fields = little(header.constData() + 28, 2) + little(header.constData() + 30, 2)
            + little(header.constData() + 32, 2);
        walked += DirectoryEntryBytes + fields;
        extra += little(header.constData() + 30, 2);
        if (fields > quint64(TransferPaths::MaxEntryFieldBytes) || walked > directorySize
            || extra > quint64(TransferPaths::MaxExtraBytes) || !file.seek(file.pos() + qint64(fields)))
            return false;
    }
    return true;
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
    base = visibleName(base);
    // Trimming can expose a dot (" .bashrc") and stripping dots can expose
    // white space (". .x"): both until neither finds anything.
    for (QString before; before != base;) {
        before = base;
        while (base.startsWith(QLatin1Char('.')))
            base.remove(0, 1);
        base = base.trimmed();
    }
    if (utf8Bytes(base) <= MaxNameBytes)
        return base;
    // The whole suffix ("a.tar.gz") when it is short, else the last one.
    QString suffix;
    const int first = base.indexOf(QLatin1Char('.'));
    const int last = base.lastIndexOf(QLatin1Char('.'));
    if (first > 0 && utf8Bytes(base.mid(first)) <= MaxSuffixBytes)
        suffix = base.mid(first);
    else if (last > 0 && utf8Bytes(base.mid(last)) <= MaxSuffixBytes)
        suffix = base.mid(last);
    return fitted(base.left(base.size() - suffix.size()), suffix, MaxNameBytes);
}

QString TransferPaths::visibleName(const QString &name)
{
    return ShownName::clean(name);
}

QString TransferPaths::freePath(const QString &folder, const QString &name)
{
    // Joined by hand: QDir::filePath would take a name starting with ':' for
    // a resource path and return it without the folder.
    QString base = QDir(folder).path();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QString path = base + name;
    for (int n = 1; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = base + numbered(name, n);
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

bool TransferPaths::isSafeZip(const QString &zipPath, int *entries, const CancelCheck &cancelled)
{
    if (!directoryIsBounded(zipPath, cancelled))
        return false;
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip))
        return false;
    int count = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        if (count >= MaxZipEntries || isCancelled(cancelled))
            return false;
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

qint64 TransferPaths::freeSpace(const QString &path)
{
    QString folder = QFileInfo(path).absoluteFilePath();
    while (!QFileInfo::exists(folder) && QFileInfo(folder).path() != folder)
        folder = QFileInfo(folder).path();
    const QStorageInfo storage(folder);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

bool TransferPaths::isOutOfSpace(const QFileDevice &file)
{
    // Qt reports ENOSPC of a write as a resource error.
    return file.error() == QFileDevice::ResourceError;
}

namespace {

using Unpacked = TransferPaths::Unpacked;

// What the unpacking of one zip may still write.
struct UnpackBudget
{
    qint64 allowed = 0; // by the expansion limit
    qint64 free = -1;   // by the disk, -1 when unknown
    qint64 written = 0;
    TransferPaths::CancelCheck cancelled;
};

Unpacked unpackEntry(QuaZip &zip, const QuaZipFileInfo64 &info, const QString &folder, UnpackBudget &budget)
{
    const QString name = QString(info.name).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString path = QDir(folder).filePath(name);
    if (name.endsWith(QLatin1Char('/')))
        return QDir().mkpath(path) ? Unpacked::Done : Unpacked::Damaged;
    if (!QDir().mkpath(QFileInfo(path).path()))
        return Unpacked::Damaged;
    QuaZipFile in(&zip);
    QFile out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return Unpacked::Damaged;
    QByteArray piece(int(CopyPiece), Qt::Uninitialized);
    qint64 got = 0;
    while ((got = in.read(piece.data(), piece.size())) > 0) {
        if (isCancelled(budget.cancelled))
            return Unpacked::Cancelled;
        // The sizes were checked as announced; these are the bytes that come.
        budget.written += got;
        if (budget.written > budget.allowed)
            return Unpacked::TooLarge;
        if (budget.free >= 0 && budget.written > budget.free)
            return Unpacked::NoSpace;
        if (out.write(piece.constData(), got) != got)
            return TransferPaths::isOutOfSpace(out) ? Unpacked::NoSpace : Unpacked::Damaged;
    }
    if (got < 0 || !out.flush())
        return TransferPaths::isOutOfSpace(out) ? Unpacked::NoSpace : Unpacked::Damaged;
    in.close();
    if (in.getZipError() != UNZ_OK)
        return Unpacked::Damaged;
    if (info.getPermissions() & QFileDevice::ExeOwner)
        out.setPermissions(out.permissions() | QFileDevice::ExeOwner);
    return Unpacked::Done;
}

Unpacked unpackAll(const QString &zipPath, const QString &folder, const TransferPaths::UnpackOptions &options)
{
    const qint64 freeBytes = options.freeBytes;
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip))
        return Unpacked::Damaged;
    UnpackBudget budget;
    budget.allowed = qMax(TransferPaths::ExpansionFloor,
                          QFileInfo(zipPath).size() * TransferPaths::MaxExpansion);
    budget.free = freeBytes >= 0 ? freeBytes : TransferPaths::freeSpace(folder);
    budget.cancelled = options.cancelled;
    // Announced sizes first, so that nothing is written for a zip that says
    // it will not fit; each is capped so that the sum cannot overflow.
    qint64 announced = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return Unpacked::Damaged;
        announced += qint64(qMin<quint64>(info.uncompressedSize, quint64(budget.allowed) + 1));
        if (announced > budget.allowed)
            return Unpacked::TooLarge;
    }
    if (zip.getZipError() != UNZ_OK)
        return Unpacked::Damaged;
    if (budget.free >= 0 && announced > budget.free)
        return Unpacked::NoSpace;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        if (isCancelled(options.cancelled))
            return Unpacked::Cancelled;
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return Unpacked::Damaged;
        const Unpacked entry = unpackEntry(zip, info, folder, budget);
        if (entry != Unpacked::Done)
            return entry;
    }
    return zip.getZipError() == UNZ_OK ? Unpacked::Done : Unpacked::Damaged;
}

} // namespace

bool TransferPaths::extractZip(const QString &zipPath, const QString &target, Unpacked *why)
{
    return extractZip(zipPath, target, why, UnpackOptions());
}

bool TransferPaths::extractZip(const QString &zipPath, const QString &target, Unpacked *why,
                               const UnpackOptions &options)
{
    Unpacked dummy = Unpacked::Done;
    Unpacked &result = why ? *why : dummy;
    result = Unpacked::Damaged;
    if (!isSafeZip(zipPath, nullptr, options.cancelled)) {
        if (isCancelled(options.cancelled))
            result = Unpacked::Cancelled;
        return false;
    }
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
    result = unpackAll(zipPath, scratch, options);
    bool ok = result == Unpacked::Done;
    if (ok && options.forUser)
        PrivateFiles::giveToUser(scratch);
    if (ok) {
        const QFileInfo existing(folder);
        if (!existing.exists() && !existing.isSymLink())
            ok = QDir().rename(scratch, folder);
        else
            ok = existing.isDir() && !existing.isSymLink() && mergeInto(scratch, folder);
        if (!ok)
            result = Unpacked::Damaged;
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
