#ifndef FIELDBOUNDS_H
#define FIELDBOUNDS_H

#include "shownname.h"

#include <QDateTime>
#include <QIODevice>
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
constexpr int ProfileDetail = 1024; // a position, number, address, mail or signature
constexpr int VerifierName = 100;   // the name a friend request carries
constexpr int Reason = 500;         // a friend request's or answer's text
constexpr int MembersPerEvent = 1000; // people one group event or listing names
constexpr int Depth = 64;           // nesting of a document read from outside
// What one organisation document or user list brings: past a company of
// a few hundred thousand people, with a department for every few of them.
constexpr int Departments = 200000;
constexpr int People = 500000;      // a user list's entries, an organisation document's memberships
// The user's own lists: more than anyone keeps (messengers let a person join
// some hundreds of groups and keep a few thousand friends, and an ordinary
// group holds a few hundred to a few thousand members), and still a few
// turns' work to show.
constexpr int Groups = 5000;        // groups, teams and discussions one list brings
constexpr int GroupMembers = 10000; // members one list of a group brings
constexpr int Contacts = 10000;     // contacts and their folders one list brings

// Pictures: what a download may bring and what a decoded picture may hold.
constexpr qint64 PictureBytes = 10 * 1024 * 1024;
constexpr qint64 Pixels = 8192LL * 8192;
constexpr qint64 MoviePixels = 2048LL * 2048;
constexpr qint64 IconBytes = 256 * 1024; // a link card's icon
// The pixels one message may have decoded for its still pictures, as their
// headers tell them: a few phone photos. A PNG is decoded whole before it is
// scaled, so this is also the most (64 MB) one message's decode holds, and a
// fifth of a second of a worker. Past it a message's pictures wait, as
// placeholders, for a double-click.
constexpr qint64 MessagePicturePixels = 4096LL * 4096;
// Avatars, group pictures and application icons show at 85 pixels at most:
// past a photo's size none is decoded (the letter avatar, no icon stays).
constexpr qint64 AvatarPixels = 4096LL * 4096;

// Messages and conversations.
constexpr int Subject = 512; // a conversation's preview, a toast's line
// Read receipts taken in one turn of the event loop; the rest wait for the
// next. Of their toasts a turn shows this many at once and the newest after.
constexpr int ReceiptsPerTurn = 200;
constexpr int ReadToastsPerTurn = 1;
// Withdrawal notices taken in one turn; the rest wait for the next.
constexpr int WithdrawalsPerTurn = 200;
// A time from outside (a send time) may run this far ahead of the local
// clock, as two clocks differ; one further ahead is taken as this far, so no
// conversation sorts above every newer one for good.
constexpr qint64 TimeAheadSecs = 300;

inline QDateTime notFarAhead(const QDateTime &time, const QDateTime &now)
{
    const QDateTime latest = now.addSecs(TimeAheadSecs);
    return time.isValid() && time > latest ? latest : time;
}
// A message body, as much as the usual messengers let one message carry
// (BoundedBody cuts it; a line in the bubble says what was left out).
constexpr int MessageChars = 20000;   // characters of text in all, emoticon codes among them
constexpr int MessageEmoticons = 200; // emoticon codes
constexpr int MessagePictures = 50;
constexpr int MessageFiles = 10;      // file, folder, voice and video offers
constexpr int MessageParts = 1000;    // other elements: pieces of text, mentions, fonts
// Of a body only this much is read at all (UTF-8 bytes as it arrives, UTF-16
// units as it is stored); the rest counts as text left out. A cut body is
// well within it.
constexpr int MessageRead = 4 << 20;
// Of a stored body, which this version writes cut, this much is read: only a
// row an older version kept whole is longer.
constexpr int StoredMessageRead = 1 << 20;
// Of a stored bulk message's body, which lists up to a thousand files, this
// much is read; only a row an older version kept whole is longer.
constexpr int StoredBulkRead = MessageRead;

// The login reply's role rules: a real document holds a handful.
constexpr int RoleDocument = 64 * 1024; // characters
constexpr int RoleRules = 256;          // rules read of it
constexpr int RoleValue = 64;           // a rule's value kept as text
// The login's ids name folders: 63 characters of any script fit the 255
// bytes a folder name has. Its keys and token are cut nowhere: a longer
// one is not taken.
constexpr int LoginId = 63;
constexpr int SessionKey = 1024; // bytes, the token before it is deciphered

// Shared files and bulk messages.
constexpr int FileName = 255; // as long as a file system allows
constexpr int SharedFiles = 5000; // files one listing of a group's share keeps, the newest
constexpr int SharedFilesReplyBytes = 32 << 20; // a listing's reply, read whole before it is cut
constexpr int SharedFileId = 128; // a file's or an uploader's id
constexpr int SharedFileUrl = 2048; // a file's path below the web server
constexpr qint64 SharedFileSlack = 64 * 1024; // bytes a download may bring past its listed size
constexpr int BulkAttachments = 1000; // files one bulk message lists
constexpr int BulkReceivers = 20000; // receivers one bulk message names
constexpr int BulkEntry = 4 * FileName; // one attachment's or receiver's entry, its parts encoded

// Notices, applications and favourites.
constexpr int GroupNotice = 1024; // a group's notice or description, as its pane shows it
constexpr int Address = 2048;       // a web address
// A picture's path on the web server (a person's or a group's): a longer one
// is refused whole, since a cut path names another file.
constexpr int PicturePath = 1024;
constexpr int Applications = 500;   // applications one list brings
constexpr int Favourites = 20000;   // favourites one list brings
constexpr int FavouriteBody = 256 * 1024;
constexpr int FavouriteId = 256;
constexpr int Emoticons = 1000;     // custom emoticons one list brings
constexpr int UserConfig = 64 * 1024; // the user's settings the server keeps
// An application's notice: its title is a line, its description a few
// lines of which a card shows the start; its link and icon are addresses.
constexpr int NoticeTitle = Subject;
constexpr int NoticeDescription = GroupNotice;
constexpr int ApplicationKey = Name; // as the application list names it
// Bytes of a notice read at all: many times its fields together, so only a
// notice padded on purpose loses what lies past it.
constexpr int NoticeRead = 256 * 1024;

// The file server and the web server's small answers.
constexpr int FileServerId = SharedFileId; // a file's id on the file server
// A custom emoticon is shown at most 50 x 50 pixels, an animation a few
// dozen frames of it: a file past 1 MiB is no face, and is not fetched.
constexpr qint64 EmoticonBytes = 1024 * 1024;
// Custom emoticons fetched in one run, by count and by their bytes together;
// the rest keep no file and are fetched at a later login.
constexpr int EmoticonsFetched = 200;
constexpr qint64 EmoticonsFetchedBytes = 24 * 1024 * 1024;
// A voice clip: the recorder stops at its 60th second and writes WAV, at
// most 48 kHz, two channels of 16 bits, 192,000 bytes a second; one second
// more for the stop and 64 KiB for the header. A larger clip is no recording
// and is not fetched by itself.
constexpr int VoiceClipSeconds = 60;
constexpr qint64 VoiceClipBytes = (VoiceClipSeconds + 1) * 48000LL * 2 * 2 + 64 * 1024;
constexpr qint64 WebAnswerBytes = 64 * 1024; // a token, a count, an upload's or removal's answer
// Time a web request may take: it fails once 30 s pass in which less than
// 64 KiB moved either way (a server that trickles), and, when the client
// fetches it by itself, at its deadline, a minute and a second more for each
// 16 KiB it may bring or send. A transfer the user started has no deadline
// (BoundedReply::Kind): however slow, it is healthy while it moves.
constexpr int WebStallMsecs = 30 * 1000;
constexpr qint64 WebStallBytes = 64 * 1024;
constexpr int WebDeadlineMsecs = 60 * 1000;
constexpr qint64 WebLeastBytesPerSecond = 16 * 1024;
inline qint64 webDeadlineMsecs(qint64 bytes)
{
    return WebDeadlineMsecs + qMax<qint64>(0, bytes) / WebLeastBytesPerSecond * 1000;
}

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

// A name longer than max keeps its start and its end, so its extension
// still shows: "invoice.pdf…exe" is not taken for a PDF.
inline QString middleCut(const QStringRef &name, int max)
{
    if (name.size() <= max)
        return name.toString();
    int head = (max - 1) / 2;
    int tail = name.size() - (max - 1 - head);
    if (head > 0 && name.at(head - 1).isHighSurrogate())
        --head;
    if (tail < name.size() && name.at(tail).isLowSurrogate())
        ++tail;
    return name.left(head) + QChar(0x2026) + name.mid(tail);
}

inline QString middleCut(const QString &name, int max)
{
    return middleCut(QStringRef(&name), max);
}

// The length of the emoticon code at text's position at: "/:" and the ASCII
// letters after it; 0 when none starts there. A cut keeps a code whole or
// leaves it out, so no code shows as another.
inline int emoticonCodeLength(const QString &text, int at)
{
    int end = at + 2;
    if (at < 0 || end > text.size() || text.at(at) != QLatin1Char('/') || text.at(at + 1) != QLatin1Char(':'))
        return 0;
    while (end < text.size() && text.at(end).unicode() < 0x80 && text.at(end).isLetter())
        ++end;
    return end > at + 2 ? end - at : 0;
}

// A text shown on one line (a name, a title, a preview): cut first, so the
// cleaning never walks more than max, then without direction controls and
// with each run of line breaks one space.
inline QString line(const QString &text, int max)
{
    return ShownName::clean(cut(text, max));
}

// What a finished reply holds, when it is at most most bytes; empty, with
// tooLarge set, when it holds more, so no answer is read whole.
inline QByteArray readReply(QIODevice *reply, qint64 most, bool *tooLarge = nullptr)
{
    QByteArray data;
    if (reply->bytesAvailable() <= most)
        data = reply->read(most + 1);
    const bool over = reply->bytesAvailable() > 0 || data.size() > most;
    if (tooLarge)
        *tooLarge = over;
    return over ? QByteArray() : data;
}

} // namespace FieldBounds

#endif // FIELDBOUNDS_H
