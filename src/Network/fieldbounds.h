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
constexpr int GroupName = Name;    // a group's, team's or discussion's
constexpr int Spelling = 6 * Name; // six letters spell the longest-sounding character

// Messages and conversations.
constexpr int Subject = 512; // a conversation's preview, a toast's line

// Shared files and bulk messages.
constexpr int FileName = 255; // as long as a file system allows

// Notices, applications and favourites.
constexpr int GroupNotice = 1024; // a group's notice or description, as its pane shows it
// A picture's path on the web server (a person's or a group's): a longer one
// is refused whole, since a cut path names another file.
constexpr int PicturePath = 1024;

// Whether a picture path may be fetched and kept.
inline bool picturePathFits(const QString &path)
{
    return path.size() <= PicturePath;
}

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
