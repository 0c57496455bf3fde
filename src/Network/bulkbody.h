#ifndef BULKBODY_H
#define BULKBODY_H

#include <QByteArray>
#include <QString>

// A bulk message's body as it is kept: its first files and pictures, the
// rest taken out by a plain scan before anything parses or stores it, so a
// body that names 100,000 files costs what one of a thousand does. The
// same cut is applied when a stored body is read back, so a body an older
// version kept whole opens like a new one.
namespace BulkBody {

// What the file elements' "type" names, as VmfBody::FileType does for the
// views, which this library cannot see (bulklists.cpp holds the two alike).
enum FileType { File = 0, Folder = 1, Picture = 2 };

template <typename Text>
struct Cut
{
    Text body;
    int droppedFiles = 0; // files (not pictures or folders) taken out
};
using Kept = Cut<QString>;

// The body with its first `most` pictures and first `most` other file
// elements (files, folders) in their order, everything else as it stands;
// from a file element that cannot be read on, the rest is taken out. A body
// within that comes back unchanged, so a kept body cut again loses nothing.
Kept firstFiles(const QString &content, int most);
// The same on the body's UTF-8 bytes as they arrive, before any of it is
// decoded: the markup the scan looks for is never part of a longer character.
Cut<QByteArray> firstFiles(const QByteArray &content, int most);

} // namespace BulkBody

#endif // BULKBODY_H
