#ifndef TRANSFERPATHS_H
#define TRANSFERPATHS_H

#include <QString>

#include <functional>

class QDateTime;
class QFile;
class QFileDevice;

// Where received files go and how their names are made safe: names from the
// server or a peer never leave the folder they are meant for, downloads land
// under a temporary name first, and received zips are checked before they are
// unpacked.
class TransferPaths
{
public:
    // Why an unpack stopped.
    enum class Unpacked { Done, Damaged, TooLarge, NoSpace, Cancelled };

    // Asked between entries and pieces: true stops the check or the unpack.
    using CancelCheck = std::function<bool()>;

    struct UnpackOptions
    {
        qint64 freeBytes = -1; // -1: what the file system reports
        // Unpacked for the user: what is unpacked gets the user's own modes,
        // and what was in the target folder before keeps its own.
        bool forUser = false;
        CancelCheck cancelled;
    };

    // A folder's zip may unpack to at most this many times its own size, once
    // it unpacks to more than ExpansionFloor: real folders stay far below
    // it, a zip of zeros reaches about 1000.
    static constexpr qint64 MaxExpansion = 200;
    static constexpr qint64 ExpansionFloor = qint64(64) << 20;

    // A received zip holds at most this many entries, each entry's name,
    // extra field and comment together at most MaxEntryFieldBytes, and all
    // extra fields together at most MaxExtraBytes (real ones hold a few
    // dozen bytes): the unzip library trusts the lengths it is told and reads
    // extra fields a byte at a time, about a microsecond per byte.
    static constexpr int MaxZipEntries = 50000;
    static constexpr int MaxEntryFieldBytes = 8192;
    static constexpr qint64 MaxExtraBytes = qint64(2) << 20;

    // A received name leaves room below the file system's 255 bytes for the
    // companions made beside it: "(12)", ".zip.tmp", ".unzip.tmp".
    static constexpr int MaxNameBytes = 255 - 24;

    // The last path element of a received name, cleaned so that it can only
    // name an entry directly inside a folder: no separators, NUL, "..",
    // leading dots, direction controls or line breaks, at most MaxNameBytes
    // in UTF-8 with its suffix kept. Empty when nothing usable is left.
    static QString safeFileName(const QString &name);

    // A received name as it may be shown (ShownName::clean): without the
    // direction controls that would make "invoice\u202Efdp.exe" read as
    // "...exe.pdf", on one line.
    static QString visibleName(const QString &name);

    // folder/name, or folder/"name(1).ext", "name(2).ext" ... for the first
    // that does not exist: before the last suffix ("v1.2(1).pdf"), or before
    // a whole .tar.gz, .tar.bz2 or .tar.xz ("a(1).tar.gz").
    static QString freePath(const QString &folder, const QString &name);

    // Creates and opens (write-only, new) the first free temporary companion
    // of target: target + suffix, else target + "(1)" + suffix and so on.
    // False with the file's error text when none can be created.
    static bool createTemporary(const QString &target, const QString &suffix, QFile *file,
                                QString *error);

    // A folder path without trailing slashes followed by the stamp and ".zip".
    static QString stampedZipPath(const QString &folder, const QDateTime &time, const QString &pattern);

    // Replaces target by the file at source in one step; the old target stays
    // untouched when that fails.
    static bool replaceFile(const QString &source, const QString &target);

    // Checks every entry of the zip (no absolute names, no "..", no links)
    // and unpacks it beside target into a temporary folder, which then
    // becomes target or is merged into an existing target folder. The sizes
    // the zip announces, and then the bytes really written, must fit the free
    // space and the expansion limit. False when the zip is damaged or unsafe,
    // too large, cancelled, or the move fails (why says which); nothing
    // half-unpacked stays behind then.
    static bool extractZip(const QString &zipPath, const QString &target, Unpacked *why = nullptr);
    static bool extractZip(const QString &zipPath, const QString &target, Unpacked *why,
                           const UnpackOptions &options);

    // Bytes free for this process on the file system that holds path (or
    // its nearest existing folder above).
    static qint64 freeSpace(const QString &path);
    // Whether a failed write of the file ran out of disk space.
    static bool isOutOfSpace(const QFileDevice &file);

    // Zips a folder with its subfolders; false on failure (no zip left).
    static bool zipFolder(const QString &folder, const QString &zipPath);

    // Whether every entry name of the zip is a relative path inside it and no
    // entry is a symbolic link; false also for a zip that cannot be read, one
    // past the limits above, or when cancelled says so.
    static bool isSafeZip(const QString &zipPath, int *entries = nullptr,
                          const CancelCheck &cancelled = CancelCheck());
};

#endif // TRANSFERPATHS_H
