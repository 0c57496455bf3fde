#ifndef GROUPMEMBERMODEL_H
#define GROUPMEMBERMODEL_H

#include "Data/basemodel.h"

class GroupMemberNode;

// A group page's members as rows under the root, each model with its own
// node type; the roles every member row answers alike.
class GroupMemberModel : public BaseModel
{
public:
    // The members show the directory's shared records, so their presence.
    explicit GroupMemberModel(DataManager &directory, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Renames the first member with the id in dep (the root when null); the
    // search and sort keys keep the old name.
    void modifyName(const QString &id, const QString &name, DepNode *dep = nullptr);

protected:
    // The member's value of a role its model answers its own way; invalid
    // for the model's base to answer.
    virtual QVariant memberData(const GroupMemberNode &member, int role) const = 0;
};

#endif // GROUPMEMBERMODEL_H
