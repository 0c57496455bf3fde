#ifndef EXPRESSIONDOWNTHREAD_H
#define EXPRESSIONDOWNTHREAD_H

#include "fileserverlink.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>

// Fetches the picture files of custom faces that have no local file yet,
// all over one file-server connection, saves each in the face folder and
// has its path recorded once the whole file is there. It reports nothing
// else; the face table and the folder show the result. The file server
// chooses each face's size and name: a face past its bound is not fetched,
// nor any past what one run fetches (count and bytes), and the name becomes
// a free, clean one in the face folder.
class expressionDownThread : public QThread
{
    Q_OBJECT

public:
    expressionDownThread(const QString &host, int port, QObject *owner = nullptr);
    ~expressionDownThread() override;

    void download(const QStringList &faceIds);

    // Records a saved face: (face id, file path); false when it could not.
    using Recorder = std::function<bool(const QString &, const QString &)>;

    // Set by the owner before download(). openRecorder is called on the
    // thread, which keeps the recorder until the run ends; nothing is
    // recorded without it.
    QString siteId;
    QString faceFolder;
    std::function<Recorder()> openRecorder;
    FileTransferTimeouts timeouts;
    std::atomic<bool> cancelRequested{false};

    QString hostName;
    int port = 0;
    QString currentGuid;

    // After the run: faces saved, their bytes, and faces left out for their
    // size or past what one run fetches.
    int fetchedCount = 0;
    qint64 fetchedBytes = 0;
    int leftOut = 0;

protected:
    void run() override;

private:
    QStringList m_guids;
};

#endif // EXPRESSIONDOWNTHREAD_H
