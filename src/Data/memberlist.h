#ifndef MEMBERLIST_H
#define MEMBERLIST_H

#include "Network/fieldbounds.h"

#include <QByteArray>
#include <QList>
#include <QString>

// One member of a group's member list document as the server sends it.
struct ListedMember
{
    QString id; // upper-cased
    QString card; // cut and cleaned as a name
    int role = 0; // MemberRole as listed; teams and discussions list 0
};

namespace MemberList {

// Members one list may bring; the rest is not read, with a line in the log.
constexpr int MaxMembers = FieldBounds::GroupMembers;

// Every child of the root "l" is a member, whatever its tag; false, with no
// members, when the document does not parse as far as it is read. A
// character XML cannot carry costs only its own entry's text, or the entry
// when it is in the id. Runs on any thread.
bool read(const QByteArray &body, QList<ListedMember> *members);
bool read(const QString &xml, QList<ListedMember> *members);

} // namespace MemberList

#endif // MEMBERLIST_H
