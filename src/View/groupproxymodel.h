#ifndef GROUPPROXYMODEL_H
#define GROUPPROXYMODEL_H

#include <QSortFilterProxyModel>

// Orders group members: owner, administrators, members; within a role by
// presence, then by initials.
class groupProxyModel : public QSortFilterProxyModel
{
public:
    explicit groupProxyModel(QObject *parent = nullptr);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};

#endif // GROUPPROXYMODEL_H
