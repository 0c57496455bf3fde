#include "chatviewservices.h"

#include "Chat/chatcontext.h"
#include "Chat/chathost.h"
#include "Chat/chatmanager.h"
#include "Chat/messagestore.h"
#include "Platform/mediamodule.h"
#include "Text/chattransferkeeper.h"

ChatViewServices::ChatViewServices(MessageStore &store, ChatManager *chat)
    : m_store(store)
    , m_chat(chat)
{
    if (chat) {
        QObject::connect(chat->transfers(), &ChatTransferKeeper::fileReceived, chat,
                         [this](const QString &fileName, quint64 size, const QString &msgId,
                                const QString &localPath) { recordReceived(fileName, size, msgId, localPath); });
    }
}

MessageViewContext ChatViewServices::context() const
{
    MessageViewContext context;
    context.store = const_cast<ChatViewServices *>(this);
    if (!m_chat)
        return context;
    context.emoticons = &m_chat->m_emoticonMap;
    context.settings = m_chat->context().settings();
    context.directory = m_chat->directory();
    context.network = context.directory ? context.directory->networkAccessManager() : nullptr;
    context.transfers = m_chat->transfers();
    context.ownUserId = m_chat->ownUserId();
    ChatManager *chat = m_chat;
    context.offline = [chat] {
        ChatHost *host = chat->host();
        return host && host->isOffline();
    };
    context.media = [] { return MediaModule::instance(); };
    return context;
}

bool ChatViewServices::messageBody(const QString &userId, const QString &msgId, QString *body)
{
    return m_store.messageBody(userId, msgId, body);
}

int ChatViewServices::messageState(const QString &msgId, int fallback)
{
    return m_store.messageState(msgId, fallback);
}

void ChatViewServices::markSigned(const QString &msgId)
{
    m_store.updateState(msgId, MessageState::Signed, false);
}

QString ChatViewServices::attachmentPath(const QString &msgId, const QString &fileName)
{
    return m_store.firstAttachmentPath(msgId, fileName);
}

void ChatViewServices::recordReceived(const QString &fileName, quint64 size, const QString &msgId,
                                      const QString &localPath)
{
    m_store.addFileLog(fileName, size, msgId, localPath, false);
}

QString ChatViewServices::favouritePath(const QString &favouriteId)
{
    return m_store.collectionSavePath(favouriteId);
}

void ChatViewServices::setFavouritePath(const QString &favouriteId, const QString &path)
{
    m_store.setCollectionSavePath(favouriteId, path);
}
