#ifndef ORGANIZATIONMODEL_H
#define ORGANIZATIONMODEL_H

#include "basemodel.h"

class DataManager;
class OrgDepNode;

// The organisation tree as an item model. A department's rows are its
// members (still pending ones included), then its sub-departments; members
// become nodes the first time a department's rows are needed.
class OrganizationModel : public BaseModel
{
    Q_OBJECT

public:
    explicit OrganizationModel(DataManager *directory, QObject *parent = nullptr);

    // Where the members' records and presence are kept.

    OrgDepNode *rootDepartment() const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void fetchMore(const QModelIndex &parent) override;
    bool canFetchMore(const QModelIndex &parent) const override;

    int row(BaseNode *node) const override;

private:
    // The department of an index (the root for an invalid one), or null.
    OrgDepNode *departmentOf(const QModelIndex &parent) const;

};

#endif // ORGANIZATIONMODEL_H
