#ifndef GROUPMEMBERLOOKUP_H
#define GROUPMEMBERLOOKUP_H

#include "Data/basemodel.h"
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

// Shows a member of the department under another name in the model.
template <typename Node>
void renameGroupMember(BaseModel *model, const DepNode *department, const QString &id, const QString &name)
{
    if (Node *member = findGroupMember<Node>(department, id)) {
        member->setShownName(name);
        model->updateData(member, {Qt::DisplayRole});
    }
}

#endif // GROUPMEMBERLOOKUP_H
