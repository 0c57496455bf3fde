#ifndef USERLISTSCANNER_H
#define USERLISTSCANNER_H

#include <QByteArray>
#include <QVector>

struct UserListEntry;

// Reads a user list of the plain shape servers write: a root of "u" entries
// whose attributes hold printable text, each entry empty or holding one
// element of plain text, its description. Such a list of a whole company is
// read straight from its UTF-8 bytes, with no text made of each attribute
// on the way. Anything else (a declaration, a comment, another child, a
// character reference, a line break inside a value, a name that is not
// ASCII) makes it give up with nothing taken, and the caller reads the list
// with the XML reader, which judges it in full. Runs on any thread.
namespace UserListScanner {

// The entries of text; after most, entries are only counted in leftOut.
// False when text is not of that shape, or carries a character XML does
// not allow (control characters, bytes that are no UTF-8), which the
// reader's way replaces.
bool scan(const QByteArray &text, int most, QVector<UserListEntry> *entries, int *leftOut);

} // namespace UserListScanner

#endif // USERLISTSCANNER_H
