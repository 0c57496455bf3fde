/*
 * Joins a person's tree node with the last-message data of a conversation row in a single object.
 */
#ifndef CHATPERSONNODE_H
#define CHATPERSONNODE_H

#include "baserecentnode.h"
#include "personnode.h"

// A one-to-one conversation.
class ChatPersonNode : public PersonNode, public BaseRecentNode
{
public:
    ChatPersonNode(QString msgId, QString lastText, QString userId, QDateTime time, BaseModel *model);
    ~ChatPersonNode() override;
};

#endif // CHATPERSONNODE_H
