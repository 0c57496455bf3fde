/*
 * Ties a row to the group record it shares with other rows: the constructor finds or registers the
 * record and attaches to it, the getters read through it, and the last node to detach has it
 * released.
 */
#include "groupnode.h"

#include "groupdata.h"
#include "groupregistry.h"

GroupNode::GroupNode(int kind, const QString &name, const QString &id, BaseModel *model, GroupRegistry *groups)
    : BaseNode(BaseNode::Group, model)
    , m_groups(groups)
{
    if (groups)
        m_data = groups->groupData(id);
    if (!m_data) {
        m_data = new GroupData(kind, name, id);
        if (groups)
            groups->AddGroupData(id, m_data);
    }
    m_data->attachNode(this);
}

GroupNode::~GroupNode()
{
    m_data->detachNode(this);
    // Other nodes still show the record, so it must stay in the registry.
    if (!m_data->nodes().isEmpty())
        return;
    if (GroupRegistry *groups = m_groups.data()) {
        const QString id = m_data->id();
        groups->CleanGroupData(id);
    } else {
        // Later, not now: GroupData::clear() may still be running on it.
        m_data->deleteLater();
    }
}

const QString &GroupNode::id() const
{
    return m_data->id();
}

const QString &GroupNode::name() const
{
    return m_data->name();
}

const QImage &GroupNode::image() const
{
    return m_data->image();
}

int GroupNode::getGroupType() const
{
    return m_data->kind();
}
