#ifndef FACESTORE_H
#define FACESTORE_H

#include <QString>

#include <functional>

// The custom-face table written from a worker thread, on a connection of
// its own to the user's file: Qt's connections stay on the thread that made
// them.
class FaceStore
{
public:
    // Opens path (the user's open file when empty) for this thread.
    explicit FaceStore(const QString &path);
    ~FaceStore();
    FaceStore(const FaceStore &) = delete;
    FaceStore &operator=(const FaceStore &) = delete;

    // Where the picture of a face was saved; false (and logged) when the
    // row could not be written.
    bool setFilePath(const QString &faceGuid, const QString &filePath);

    using Recorder = std::function<bool(const QString &faceGuid, const QString &filePath)>;
    // Makes, on the thread that calls it, a recorder of saved faces whose
    // store lives as long as the recorder. The path is taken now (the
    // user's open file when empty).
    static std::function<Recorder()> opener(QString path = QString());

private:
    QString m_connection;
};

#endif // FACESTORE_H
