#ifndef RECEIVEDFILENAME_H
#define RECEIVEDFILENAME_H

#include <QString>

// Names that come from a server or a peer, made safe for a folder of ours:
// such a name only ever names an entry directly inside the target folder,
// and never replaces a file that is already there.
class ReceivedFileName
{
public:
    // The last path element, cut at a NUL, without leading dots or
    // surrounding blanks: no separators and no "..". Empty when nothing
    // usable is left.
    static QString baseName(const QString &name);

    // folder/name, or folder/"name(1).ext", "name(2).ext" ... for the first
    // that does not exist; the whole suffix stays ("a(1).tar.gz").
    static QString freePath(const QString &folder, const QString &name);

    // target + suffix, or target + "(1)" + suffix and so on, the first free.
    static QString freeCompanion(const QString &target, const QString &suffix);

    // Puts the file at source in target's place in one step: an existing
    // target stays whole until then, and stays untouched when it fails.
    static bool replace(const QString &source, const QString &target);
};

#endif // RECEIVEDFILENAME_H
