/*
 * Hands a sent bulk message to the chat manager's store under the user's own id; without a chat
 * manager nothing is stored.
 */
#include "bulkstore.h"

#include "Chat/Engine/chatmanager.h"
#include "Data/Store/messagestore.h"

namespace BulkStore {

void saveSent(ChatManager *chat, const QString &msgId, const QDateTime &time, const QString &content,
              const QString &subject, const QString &receivers, const QString &attachments)
{
    if (chat)
        chat->store().saveSentBulk(chat->ownUserId(), msgId, time, content, subject, receivers, attachments);
}

} // namespace BulkStore
