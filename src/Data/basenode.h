#ifndef BASENODE_H
#define BASENODE_H

#include "Network/conversationkind.h"

class BaseModel;
class DepNode;

// A node of a directory tree: a department, a person, a group or one of the
// conversation and favourite entries that other lists derive from it.
class BaseNode
{
public:
    enum Type {
        Department = 1,
        Person = 2,
        Group = 3,
        Bulk = 4,
        Board = 5,
        Verify = 6,
        Favourite = 7
    };

    BaseNode(BaseNode::Type type, BaseModel *model);
    virtual ~BaseNode();

    BaseNode(const BaseNode &) = delete;
    BaseNode &operator=(const BaseNode &) = delete;

    BaseNode::Type nodeType() const { return m_type; }

    // Conversation entries number their kinds two higher than the list does.
    static BaseNode::Type typeOf(Conversation::Kind kind)
    {
        return BaseNode::Type(int(kind) + Conversation::NodeTypeOffset);
    }
    static Conversation::Kind kindOf(int nodeType)
    {
        return Conversation::Kind(nodeType - Conversation::NodeTypeOffset);
    }

    DepNode *parent() const { return m_parent; }
    void setParent(DepNode *parent) { m_parent = parent; }

    // The model that shows the node; null for a node that only keeps a
    // record alive.
    BaseModel *model() const { return m_model; }
    void setModel(BaseModel *model) { m_model = model; }

    // The parent keeps this current as it inserts, takes and renumbers.
    int position() const { return m_position; }
    void setPosition(int position) { m_position = position; }

private:
    const Type m_type;
    DepNode *m_parent = nullptr;
    BaseModel *m_model = nullptr;
    // Last known position in the parent's list; checked before it is trusted,
    // so views asking for rows never search the siblings.
    mutable int m_position = -1;
};

#endif // BASENODE_H
