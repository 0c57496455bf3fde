#ifndef ORGPERSONNODE_H
#define ORGPERSONNODE_H

#include "personnode.h"

// A member row of the organisation tree.
class OrgPersonNode : public PersonNode
{
public:
    OrgPersonNode(const QString &id, BaseModel *model);
    // A record not registered yet is made from row, what the table holds
    // for id (null for no row), rather than read on its own.
    OrgPersonNode(const QString &id, BaseModel *model, const PersonRow *row);

    // The member's sort index within its department.
    int orderIndex() const { return m_orderIndex; }
    void setOrderIndex(int index) { m_orderIndex = index; }

private:
    int m_orderIndex = 0;
};

#endif // ORGPERSONNODE_H
