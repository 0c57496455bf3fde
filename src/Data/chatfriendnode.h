#ifndef CHATFRIENDNODE_H
#define CHATFRIENDNODE_H

#include "basenode.h"
#include "baserecentnode.h"

// The friend (kind 0) or group (kind 1) verification requests, under the id
// "Verify#" and the kind digit.
class ChatFriendNode : public BaseNode, public BaseRecentNode
{
public:
    ChatFriendNode(int kind, QString verifyId, QString name, QString msgId, QString lastText,
                   QDateTime time, BaseModel *model);
    ~ChatFriendNode() override;

    int kind() const { return m_kind; }
    const QString &verifyId() const { return m_verifyId; }
    const QString &name() const { return m_name; }

private:
    int m_kind;
    QString m_verifyId;
    QString m_name;
};

#endif // CHATFRIENDNODE_H
