#ifndef GROUPLISTMODELFORTABLE_H
#define GROUPLISTMODELFORTABLE_H

#include "Data/basemodel.h"

class GroupListNodeFortable;

// The group member table's model: a flat list of member rows in five
// columns (badge, name, card name, department, title). Every column answers
// the same roles; the delegate picks one per column. Nothing is editable.
class GroupListModelForTable : public BaseModel
{
    Q_OBJECT

public:
    enum Column { BadgeColumn = 0, NameColumn, CardNameColumn, DepartmentColumn, TitleColumn, ColumnCount };
    // Beside MemberRoleRole (558) and MemberSortRole (559, the initials).
    enum MemberTextRole { MemberNameRole = 560, MemberDepartmentRole = 561, MemberTitleRole = 562 };

    explicit GroupListModelForTable(QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QString cellText(const GroupListNodeFortable *member, int column) const;
};

#endif // GROUPLISTMODELFORTABLE_H
