#ifndef USERMODES_H
#define USERMODES_H

#include "Network/privatefiles.h"

#include <QFile>
#include <QString>

#include <sys/stat.h>

// Starts the test process as the program starts: the user's umask is 022,
// and the program's own files are owner-only from then on.
inline void startWithUserUmask()
{
    ::umask(022);
    PrivateFiles::restrictProcess();
}

// The permission bits of a file; 0 when it is not there.
inline mode_t permissionsOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

#endif // USERMODES_H
