#ifndef CHATBOARDNODE_H
#define CHATBOARDNODE_H

#include "basenode.h"
#include "baserecentnode.h"

// The notice board of one web application, keyed by the application's key.
class ChatBoardNode : public BaseNode, public BaseRecentNode
{
public:
    ChatBoardNode(QString appKey, QString appName, QString msgId, QString lastText, QDateTime time,
                  BaseModel *model);
    ~ChatBoardNode() override;

    const QString &appKey() const { return m_appKey; }
    const QString &appName() const { return m_appName; }
    void setAppName(const QString &name) { m_appName = name; }

private:
    QString m_appKey;
    QString m_appName;
};

#endif // CHATBOARDNODE_H
