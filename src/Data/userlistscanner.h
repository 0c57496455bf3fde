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
// The same check, taking nothing but where each entry kept begins: a
// company's list is then read an entry at a time as it is applied, from the
// document's own bytes, and never held as entries too.
bool locate(const QByteArray &text, int most, QVector<int> *starts, int *leftOut);
// The entry text holds at start, which locate gave; entry's buffers are
// used again. False only for a start locate did not give.
bool readEntry(const QByteArray &text, int start, UserListEntry *entry);

} // namespace UserListScanner

#endif // USERLISTSCANNER_H
