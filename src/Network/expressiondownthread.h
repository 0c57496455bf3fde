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
// else; the face table and the folder show the result.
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

protected:
    void run() override;

private:
    QStringList m_guids;
};

#endif // EXPRESSIONDOWNTHREAD_H
