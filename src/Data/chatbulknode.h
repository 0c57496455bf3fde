#ifndef CHATBULKNODE_H
#define CHATBULKNODE_H

#include "basenode.h"
#include "baserecentnode.h"

// One bulk message; its id is both the conversation and the message id.
class ChatBulkNode : public BaseNode, public BaseRecentNode
{
public:
    ChatBulkNode(QString name, QString bulkId, QString lastText, QString senderId, QDateTime time,
                 BaseModel *model);
    ~ChatBulkNode() override;

    const QString &name() const { return m_name; }
    const QString &senderId() const { return m_senderId; }

private:
    QString m_name;
    QString m_senderId;
};

#endif // CHATBULKNODE_H
