#ifndef MEMBERLIST_H
#define MEMBERLIST_H

#include <QList>
#include <QString>

// One member of a group's member list document as the server sends it.
struct ListedMember
{
    QString id; // upper-cased
    QString card;
    int role = 0; // MemberRole as listed; teams and discussions list 0
};

namespace MemberList {

// Every child of the root "l" is a member, whatever its tag; false, with no
// members, when the document does not parse.
bool read(const QString &xml, QList<ListedMember> *members);

} // namespace MemberList

#endif // MEMBERLIST_H
