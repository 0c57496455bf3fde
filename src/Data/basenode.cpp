/*
 * A node starts without a parent and at position -1.
 */
#include "basenode.h"

BaseNode::BaseNode(BaseNode::Type type, BaseModel *model)
    : m_type(type)
    , m_model(model)
{
}

BaseNode::~BaseNode() = default;
