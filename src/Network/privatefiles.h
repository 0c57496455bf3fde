#ifndef PRIVATEFILES_H
#define PRIVATEFILES_H

#include <QString>

// The client's messages, contacts, saved passwords and settings are its
// user's alone: folders owner-only (0700), files owner-only (0600).
class PrivateFiles
{
public:
    // Files and folders the process makes from now on are owner-only. The
    // user's own umask is remembered first, for what is saved for the user.
    static void restrictProcess();
    // What the user saves (a downloaded file, an unpacked folder and all
    // below it) gets the modes the user's own umask gives, not owner-only.
    // Links are left alone.
    static void giveToUser(const QString &path);
    // Makes the folder with any missing folders above it, each made one and
    // the folder itself owner-only; false when it could not be made.
    static bool makeFolder(const QString &path);
    // The folder or file and everything below it owner-only. Links are left
    // alone and not followed: they may point anywhere.
    // With below false only the folder itself.
    static void tighten(const QString &path, bool below = true);
    // tighten, all below, on a worker thread: for folders that grow with use
    // (pictures, faces, avatars), whose walk would hold up the login.
    static void tightenLater(const QString &path);
};

#endif // PRIVATEFILES_H
