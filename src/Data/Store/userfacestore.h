#ifndef USERFACESTORE_H
#define USERFACESTORE_H

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class UserDatabase;

// The user's own emoticons (vel_User_Face) as the pages and the emoticon
// list read and change them on the user's connection. Writes join the
// database's write batch; a null text is stored empty.
class UserFaceStore
{
public:
    struct Face
    {
        QString guid;
        QString faceId;
        QString filePath;
    };

    // Null runs on the user's connection, outside any batch.
    explicit UserFaceStore(UserDatabase *database = nullptr);

    // Every face, oldest first.
    QList<Face> faces() const;
    // Faces still without a picture file, in the order they were listed.
    QStringList waiting() const;
    // False when no face has that id.
    bool filePath(const QString &faceGuid, QString *path) const;
    bool faceId(const QString &faceGuid, QString *faceId) const;

    // A face not yet known to the server; false when it was not written.
    bool add(const QString &faceGuid, const QString &filePath);
    // The same, keeping a face already there.
    void addUnlessKnown(const QString &faceGuid, const QString &filePath);
    // Its picture is to be fetched again.
    void clearFilePath(const QString &faceGuid);
    // The server's id and time of a face it took.
    void setServerId(const QString &faceGuid, const QString &faceId, const QString &addTime);
    void remove(const QString &faceGuid);

private:
    bool write(const QString &statement, QVariantList values) const;

    UserDatabase *m_database;
};

#endif // USERFACESTORE_H
