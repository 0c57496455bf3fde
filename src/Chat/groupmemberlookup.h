#ifndef GROUPMEMBERLOOKUP_H
#define GROUPMEMBERLOOKUP_H

#include "Data/depnode.h"

#include <QString>

// A member row of a group's list or completion model: each model keeps its
// own node type among the department's people.
template <typename Node>
Node *findGroupMember(const DepNode *department, const QString &id)
{
    for (BaseNode *node : department->persons()) {
        auto *member = dynamic_cast<Node *>(node);
        if (member && member->id() == id)
            return member;
    }
    return nullptr;
}

#endif // GROUPMEMBERLOOKUP_H
