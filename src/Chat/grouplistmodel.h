#ifndef GROUPLISTMODEL_H
#define GROUPLISTMODEL_H

#include "Chat/groupmembermodel.h"

class GroupListNode;

// The member list of a group page: one GroupListNode per member under the
// root.
class GroupListModel : public GroupMemberModel
{
public:
    explicit GroupListModel(DataManager &directory, QObject *parent = nullptr);

    // The first member with the id, or null.
    GroupListNode *member(const QString &id) const;

protected:
    QVariant memberData(const GroupMemberNode &member, int role) const override;
};

#endif // GROUPLISTMODEL_H
