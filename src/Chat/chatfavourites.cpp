/*
 * Adapts the chat engine to the favourites window: reads and writes go to the engine's collection
 * table, and two engine signals are forwarded as the store's own. It keeps only a reference to the
 * engine, which therefore has to outlive it.
 */
#include "chatfavourites.h"

#include "Chat/Engine/chatmanager.h"
#include "Chat/chatviewservices.h"
#include "Data/Store/messagestore.h"

ChatFavourites::ChatFavourites(ChatManager &chat, QObject *parent)
    : FavouriteStore(parent)
    , m_chat(chat)
{
    connect(&chat, &ChatManager::sgnGetCollectionListFinished, this, &FavouriteStore::listReplaced);
    connect(&chat, &ChatManager::sgnDeleteCollectionSucceed, this, &FavouriteStore::removed);
}

QList<FavouriteStore::Row> ChatFavourites::favourites()
{
    // The list and the single body are read with separate length limits, so the text in a row need
    // not be the whole that favouriteBody() gives.
    return m_chat.store().collection().collectionRows(ListedBodyChars);
}

bool ChatFavourites::favouriteBody(const QString &id, QString *body)
{
    return m_chat.store().collection().collectionContent(id, body, ShownBodyChars);
}

QString ChatFavourites::savedPicture(const QString &id)
{
    return m_chat.store().collection().collectionSavePath(id);
}

void ChatFavourites::setSavedPicture(const QString &id, const QString &path)
{
    m_chat.store().collection().setCollectionSavePath(id, path);
}

MessageViewContext ChatFavourites::viewContext() const
{
    return ChatViewServices::of(m_chat).context();
}

QDateTime ChatFavourites::now() const
{
    return m_chat.now();
}

void ChatFavourites::sendMessage(const QString &userId, const QString &userName, const QString &msgId,
                                 const QDateTime &time, const QString &subject, const QString &body)
{
    // The packet and the log row carry the same message id, which ties the stored row to what was
    // sent.
    m_chat.addMsgSendMsgPacket(userId, userName, msgId, subject, body, 0);
    m_chat.addLog(LogEntry::outgoing(userId, msgId, time, body, subject));
}
