#ifndef FIELDBOUNDS_H
#define FIELDBOUNDS_H

#include "shownname.h"

#include <QString>

// The most the client keeps of each field a server or peer sends, named once,
// and the one way a text is cut to it. A field is cut where it is read from
// the packet or reply, before it is stored or shown; a stored copy is read
// back through the same bound, so a row an older version kept whole costs no
// more than a new one. Which field is cut where: the inventory
// (fieldinventory.h).
namespace FieldBounds {

// People, groups and the directory.
constexpr int Name = 256;
constexpr int Spelling = 6 * Name; // six letters spell the longest-sounding character

// Messages and conversations.
constexpr int Subject = 512; // a conversation's preview, a toast's line

// Shared files and bulk messages.
constexpr int FileName = 255; // as long as a file system allows
constexpr int SharedFiles = 5000; // files one listing of a group's share keeps, the newest
constexpr int SharedFilesReplyBytes = 32 << 20; // a listing's reply, read whole before it is cut
constexpr int SharedFileId = 128; // a file's or an uploader's id
constexpr int SharedFileUrl = 2048; // a file's path below the web server
constexpr int BulkAttachments = 1000; // files one bulk message lists
constexpr int BulkReceivers = 20000; // receivers one bulk message names
constexpr int BulkEntry = 4 * FileName; // one attachment's or receiver's entry, its parts encoded

// Notices, applications and favourites.

// The text cut to at most max UTF-16 units, never between the two halves of
// a character.
inline QString cut(const QString &text, int max)
{
    if (text.size() <= max)
        return text;
    const int end = max > 0 && text.at(max - 1).isHighSurrogate() ? max - 1 : max;
    return text.left(end);
}

// A text shown on one line (a name, a title, a preview): cut first, so the
// cleaning never walks more than max, then without direction controls and
// with each run of line breaks one space.
inline QString line(const QString &text, int max)
{
    return ShownName::clean(cut(text, max));
}

} // namespace FieldBounds

#endif // FIELDBOUNDS_H
