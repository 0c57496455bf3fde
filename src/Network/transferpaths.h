#ifndef TRANSFERPATHS_H
#define TRANSFERPATHS_H

#include <QString>

class QDateTime;
class QFile;

// Where received files go and how their names are made safe: names from the
// server or a peer never leave the folder they are meant for, downloads land
// under a temporary name first, and received zips are checked before they are
// unpacked.
class TransferPaths
{
public:
    // The last path element of a received name, cleaned so that it can only
    // name an entry directly inside a folder: no separators, NUL, "..", or
    // leading dots. Empty when nothing usable is left.
    static QString safeFileName(const QString &name);

    // folder/name, or folder/"name(1).ext", "name(2).ext" ... for the first
    // that does not exist; the whole suffix stays ("a(1).tar.gz").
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
    // becomes target or is merged into an existing target folder. False when
    // the zip is damaged or unsafe or the move fails; nothing half-unpacked
    // stays behind then.
    static bool extractZip(const QString &zipPath, const QString &target);

    // Zips a folder with its subfolders; false on failure (no zip left).
    static bool zipFolder(const QString &folder, const QString &zipPath);

    // Whether every entry name of the zip is a relative path inside it and no
    // entry is a symbolic link; false also for a zip that cannot be read.
    static bool isSafeZip(const QString &zipPath, int *entries = nullptr);
};

#endif // TRANSFERPATHS_H
