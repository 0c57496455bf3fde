#ifndef EXPRESSIONDOWNTHREAD_H
#define EXPRESSIONDOWNTHREAD_H

#include "fileserverlink.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

// Fetches the picture files of custom faces that have no local file yet,
// all over one file-server connection, saves each in the face folder and
// records its path in the face table once the whole file is there. It
// reports nothing else; the table and the folder show the result.
class expressionDownThread : public QThread
{
    Q_OBJECT

public:
    expressionDownThread(const QString &host, int port, QObject *owner = nullptr);
    ~expressionDownThread() override;

    // Takes the default database connection's file when databasePath is empty.
    void download(const QStringList &faceIds);

    // Set by the owner before download(). The thread opens its own
    // connection to the database file; it never uses the GUI thread's.
    QString siteId;
    QString faceFolder;
    QString databasePath;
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
