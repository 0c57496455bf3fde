#ifndef GROUPSEARCHMODEL_H
#define GROUPSEARCHMODEL_H

#include "Data/basemodel.h"

class GroupSearchNode;

// The @-completion candidates of a group page: every member but the user.
class GroupSearchModel : public BaseModel
{
public:
    explicit GroupSearchModel(QObject *parent = nullptr, DataManager *directory = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // As GroupListModel::modifyName.
    void modifyName(const QString &id, const QString &name, DepNode *dep = nullptr);
    GroupSearchNode *member(const QString &id) const;
};

#endif // GROUPSEARCHMODEL_H
