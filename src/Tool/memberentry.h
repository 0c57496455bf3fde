#ifndef MEMBERENTRY_H
#define MEMBERENTRY_H

#include <QString>

// Member lists travel as "id;name" entries joined with "|".

// A name inside a member entry, its '%', ';' and '|' percent-encoded so that
// it cannot split the list.
QString memberEntryName(const QString &name);
// Whether a user id may stand in a member entry: not empty, bounded, and
// free of separators, '%', white space and control characters.
bool isMemberEntryId(const QString &id);

#endif // MEMBERENTRY_H
