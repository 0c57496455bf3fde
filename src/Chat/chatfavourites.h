#ifndef CHATFAVOURITES_H
#define CHATFAVOURITES_H

#include "Tool/MyCollection/favouritestore.h"

class ChatManager;

// The favourites window's store over the chat engine: its favourites table,
// its view services and its sending.
class ChatFavourites : public FavouriteStore
{
    Q_OBJECT

public:
    explicit ChatFavourites(ChatManager &chat, QObject *parent = nullptr);

    QList<Row> favourites() override;
    bool favouriteBody(const QString &id, QString *body) override;
    QString savedPicture(const QString &id) override;
    void setSavedPicture(const QString &id, const QString &path) override;
    MessageViewContext viewContext() const override;
    QDateTime now() const override;
    void sendMessage(const QString &userId, const QString &userName, const QString &msgId, const QDateTime &time,
                     const QString &subject, const QString &body) override;

private:
    ChatManager &m_chat;
};

#endif // CHATFAVOURITES_H
