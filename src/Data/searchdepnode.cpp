/*
 * Passes the name and model to DepNode and keeps the id.
 */
#include "searchdepnode.h"

search_DepNode::search_DepNode(const QString &name, const QString &id, BaseModel *model)
    : DepNode(name, model)
    , m_id(id)
{
}

search_DepNode::~search_DepNode() = default;
