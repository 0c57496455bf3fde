#ifndef BULKSTORE_H
#define BULKSTORE_H

#include <QDateTime>
#include <QString>

class ChatManager;

// The bulk views' writes, for sources that cannot see the store's header
// beside the message view's.
namespace BulkStore {

// The user's own bulk message in both tables; a second send of the same id
// replaces its rows.
void saveSent(ChatManager *chat, const QString &msgId, const QDateTime &time, const QString &content,
              const QString &subject, const QString &receivers, const QString &attachments);

} // namespace BulkStore

#endif // BULKSTORE_H
