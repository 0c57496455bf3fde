#ifndef SEARCHDEPNODE_H
#define SEARCHDEPNODE_H

#include "Data/depnode.h"

#include <QString>

// A department row of a search list: a category heading when the id is
// empty, a found department (its id) otherwise.
class search_DepNode : public DepNode
{
public:
    search_DepNode(const QString &name, const QString &id, BaseModel *model);
    ~search_DepNode() override;

    const QString &id() const { return m_id; }

private:
    QString m_id;
};

#endif // SEARCHDEPNODE_H
