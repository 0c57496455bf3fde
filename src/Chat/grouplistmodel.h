#ifndef GROUPLISTMODEL_H
#define GROUPLISTMODEL_H

#include "Data/basemodel.h"

class GroupListNode;

// The member list of a group page: one GroupListNode per member under the
// root.
class GroupListModel : public BaseModel
{
public:
    explicit GroupListModel(QObject *parent = nullptr, DataManager *directory = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Renames the first member with the id in dep (the root when null); the
    // search and sort keys keep the old name.
    void modifyName(const QString &id, const QString &name, DepNode *dep = nullptr);
    // The first member with the id, or null.
    GroupListNode *member(const QString &id) const;
};

#endif // GROUPLISTMODEL_H
