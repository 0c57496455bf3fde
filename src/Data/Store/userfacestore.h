#ifndef USERFACESTORE_H
#define USERFACESTORE_H

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class QDateTime;
class UserDatabase;

// The user's own emoticons (vel_User_Face): what the pages, the emoticon
// list and the engine read and change on the user's connection, and the
// recorder the download thread writes saved pictures through on a
// connection of its own. Writes on the user's connection join the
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

    explicit UserFaceStore(UserDatabase &database);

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
    // A face the server listed, with its id and time.
    void addFromServer(const QString &faceGuid, const QString &faceId, const QString &filePath,
                       const QDateTime &addTime);

    // Where the picture of a face was saved; false (and logged) when the
    // row could not be written.
    using Recorder = std::function<bool(const QString &faceGuid, const QString &filePath)>;
    // Makes, on the thread that calls it, a recorder of saved faces whose
    // connection lives as long as the recorder: Qt's connections stay on the
    // thread that made them. The path is taken now (the user's open file
    // when empty).
    static std::function<Recorder()> opener(QString path = QString());

private:
    bool write(const QString &statement, QVariantList values) const;

    UserDatabase &m_database;
};

#endif // USERFACESTORE_H
