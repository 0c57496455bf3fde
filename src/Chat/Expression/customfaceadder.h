#ifndef CUSTOMFACEADDER_H
#define CUSTOMFACEADDER_H

#include "Data/Store/userfacestore.h"

#include <QObject>
#include <QPointer>
#include <QString>

class CommonSocket;
class ImageSocketThreadForUpLoad;

// Turns a picture file into one of the user's custom faces: copies it into
// the face folder and uploads it; only once the file server holds it is the
// face recorded in vel_User_Face and registered with the server. Anything
// short of that leaves no row and no copy. Ends in finished() and then
// deletes itself.
class CustomFaceAdder : public QObject
{
    Q_OBJECT

public:
    struct FileServer
    {
        QString host;
        quint16 port = 0;
        QString siteId;
    };

    // A face kept goes into faces.
    CustomFaceAdder(CommonSocket *socket, const FileServer &server, const QString &faceFolder,
                    const UserFaceStore &faces, QObject *parent = nullptr);
    ~CustomFaceAdder() override;

    // Starts with the id the face is shown under meanwhile.
    void start(const QString &picturePath, const QString &faceGuid);

    // Only the two all-lower and all-upper endings count.
    static bool isPicGif(const QString &path);
    // True when the file's bytes equal those of a face in vel_User_Face.
    static bool isFaceAlreadyEsixt(const UserFaceStore &faces, const QString &path);
    // What is uploaded: the file's bytes; nothing for a GIF that is no
    // readable animation or a file that cannot be read.
    static QByteArray pictureBytes(const QString &path);

signals:
    // faceGuid is the id the face was kept under: the file server's id of
    // the picture, which may differ from the one it was offered under.
    void finished(bool ok, const QString &shownGuid, const QString &faceGuid);

private:
    void onUploaded();
    void finish(bool ok, const QString &faceGuid = QString());
    void dropCopy();

    QPointer<CommonSocket> m_socket;
    FileServer m_server;
    QString m_folder;
    UserFaceStore m_faces;
    QString m_shownGuid;
    QString m_extension;
    QString m_copy; // made by us, removed unless the face is kept
    ImageSocketThreadForUpLoad *m_upload = nullptr;
    bool m_done = false;
};

#endif // CUSTOMFACEADDER_H
