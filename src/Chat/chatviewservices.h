#ifndef CHATVIEWSERVICES_H
#define CHATVIEWSERVICES_H

#include "Text/messageviewcontext.h"

#include <QObject>

class ChatManager;
class ImagePreviewWidget;
class MessageStore;
class PictureDecodeService;
class ToolHost;

// The message views' side of the chat engine: its store answers what they
// read and change, its transfer keeper runs their transfers and outlives
// them, and the rest of what they reach is the engine's. The engine knows
// nothing of it: the pages make one for their engine, which frees it.
class ChatViewServices : public QObject, public MessageViewStore
{
    Q_OBJECT

public:
    // Without an engine only the store answers: the views of a store alone.
    explicit ChatViewServices(MessageStore &store);
    ChatViewServices(MessageStore &store, ChatManager &chat);

    // The services of that engine's pages, made on first use; they go with
    // the engine, after every page and view of it.
    static ChatViewServices &of(ChatManager &chat);

    // What a page hands the views it makes; the windows come with the
    // engine's host.
    MessageViewContext context() const;
    // The client's boxes, password question, picture viewer, web window and
    // favourites toast, which the views open over themselves on host's
    // services; the viewer decodes on pictures.
    static MessageViewWindows windows(ToolHost &host, PictureDecodeService &pictures);
    // The viewer's previous and next go to pager while context lives.
    static void followPaging(ImagePreviewWidget *viewer, QObject *context, const PicturePager &pager);

    bool messageBody(const QString &userId, const QString &msgId, QString *body) override;
    int messageState(const QString &msgId, int fallback) override;
    void markSigned(const QString &msgId) override;
    QString attachmentPath(const QString &msgId, const QString &fileName = QString()) override;
    void recordReceived(const QString &fileName, quint64 size, const QString &msgId,
                        const QString &localPath) override;
    QString favouritePath(const QString &favouriteId) override;
    void setFavouritePath(const QString &favouriteId, const QString &path) override;

private:
    MessageStore &m_store;
    ChatManager *m_chat = nullptr; // null for a store alone
};

#endif // CHATVIEWSERVICES_H
