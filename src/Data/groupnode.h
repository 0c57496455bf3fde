#ifndef GROUPNODE_H
#define GROUPNODE_H

#include "basenode.h"

#include <QImage>
#include <QString>

class GroupData;

// A group, team or discussion row, reading everything through the group's
// shared record.
class GroupNode : public BaseNode
{
public:
    // An existing record keeps its own name and kind.
    GroupNode(int kind, const QString &name, const QString &id, BaseModel *model);
    ~GroupNode() override;

    GroupData *groupData() const { return m_data; }

    const QString &id() const;
    const QString &name() const;
    const QImage &image() const;
    // 0 group, 1 team, 2 discussion
    int getGroupType() const;

private:
    GroupData *m_data = nullptr;
};

#endif // GROUPNODE_H
