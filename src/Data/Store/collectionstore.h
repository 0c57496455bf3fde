#ifndef COLLECTIONSTORE_H
#define COLLECTIONSTORE_H

#include "favouriterow.h"
#include "tablestatements.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The user's favourites (vel_Collection_Msg).
class CollectionStore : public TableStatements
{
public:
    using CollectionRow = FavouriteRow;

    // Keeps an existing favourite of that id (compared without case).
    void addCollectionMsgLog(const QString &msgId, const QString &senderId, const QString &senderName,
                             const QString &source, const QDateTime &createTime, int msgFlag, int msgType,
                             const QString &content, const QString &savePath);
    // The server's whole list: favourites it no longer names go, the others
    // keep their saved pictures.
    void replaceCollection(const QList<CollectionRow> &rows);
    // Every favourite, oldest first.
    QList<CollectionRow> collectionRows();
    // False when no favourite has that id.
    bool collectionContent(const QString &id, QString *content);
    QString collectionSavePath(const QString &id);
    void setCollectionSavePath(const QString &id, const QString &path);
    void removeCollection(const QString &id);
};

#endif // COLLECTIONSTORE_H
