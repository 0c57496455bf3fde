#ifndef GROUPNODE_H
#define GROUPNODE_H

#include "basenode.h"

#include <QImage>
#include <QPointer>
#include <QString>

class GroupData;
class GroupRegistry;

// A group, team or discussion row, reading everything through the group's
// shared record.
class GroupNode : public BaseNode
{
public:
    // An existing record of the registry keeps its own name and kind; groups
    // may be null, then the node has a record of its own.
    GroupNode(int kind, const QString &name, const QString &id, BaseModel *model, GroupRegistry *groups);
    ~GroupNode() override;

    GroupData *groupData() const { return m_data; }

    const QString &id() const;
    const QString &name() const;
    const QImage &image() const;
    // 0 group, 1 team, 2 discussion
    int getGroupType() const;

private:
    GroupData *m_data = nullptr;
    // The registry the record came from, which need not be the current one's
    // by the time the node goes.
    QPointer<GroupRegistry> m_groups;
};

#endif // GROUPNODE_H
