#ifndef COLLECTIONSTORE_H
#define COLLECTIONSTORE_H

#include "favouriterow.h"
#include "tablestatements.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <limits>
#include <memory>

class StoredPrefix;

// The user's favourites (vel_Collection_Msg).
class CollectionStore : public TableStatements
{
public:
    using CollectionRow = FavouriteRow;

    // Keeps an existing favourite of that id (compared without case).
    void addCollectionMsgLog(const QString &msgId, const QString &senderId, const QString &senderName,
                             const QString &source, const QDateTime &createTime, int msgFlag, int msgType,
                             const QString &content, const QString &savePath);
    // As addCollectionMsgLog, the content given as UTF-8, the table's own
    // encoding: stored as it is, a body of megabytes is neither decoded nor
    // encoded again. Content that is not valid UTF-8 is stored as decoding
    // it gives, its faults replaced.
    void addCollectedUtf8(const QString &msgId, const QString &senderId, const QString &senderName,
                          const QString &source, const QDateTime &createTime, const QByteArray &content);
    // The ids of every favourite kept here.
    QStringList collectionIds();
    // Adds a favourite of the server's list; one of that id (compared without
    // case) stays as it is.
    void addCollectionRow(const CollectionRow &row);
    // Every favourite, oldest first, each body cut to at most contentChars.
    QList<CollectionRow> collectionRows(int contentChars = std::numeric_limits<int>::max());
    // False when no favourite has that id; the body cut to at most contentChars.
    bool collectionContent(const QString &id, QString *content,
                           int contentChars = std::numeric_limits<int>::max());
    QString collectionSavePath(const QString &id);
    void setCollectionSavePath(const QString &id, const QString &path);
    void removeCollection(const QString &id);

private:
    bool isUtf8Database() const;
    // Reads the start of bodies alone, one row after another.
    std::unique_ptr<StoredPrefix> prefixReader() const;
};

#endif // COLLECTIONSTORE_H
