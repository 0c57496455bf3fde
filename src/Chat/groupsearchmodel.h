#ifndef GROUPSEARCHMODEL_H
#define GROUPSEARCHMODEL_H

#include "Chat/groupmembermodel.h"

class GroupSearchNode;

// The @-completion candidates of a group page: every member but the user.
class GroupSearchModel : public GroupMemberModel
{
public:
    explicit GroupSearchModel(DataManager &directory, QObject *parent = nullptr);

    GroupSearchNode *member(const QString &id) const;

protected:
    QVariant memberData(const GroupMemberNode &member, int role) const override;
};

#endif // GROUPSEARCHMODEL_H
