#ifndef FILESOCKETTHREADFORDOWNLOAD_H
#define FILESOCKETTHREADFORDOWNLOAD_H

#include "fileserverlink.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

// Fetches one stored file (or a zipped folder, unpacked on arrival) from the
// file server into a path, in its own thread, and says how it went through
// exactly one of down(), error() or sgncancel().
class FileSocketThreadForDownload : public QThread
{
    Q_OBJECT

public:
    enum State { Cancelled = 0, Done = 1, Failed = 2 };

    // The owner's end cancels the download; the object then deletes itself
    // once its run is over.
    FileSocketThreadForDownload(const QString &host, quint16 port, QObject *owner = nullptr);
    ~FileSocketThreadForDownload() override;

    void download(const QString &fileId, const QString &savePath);

    QString hostName() const { return m_hostName; }
    quint16 port() const { return m_port; }

    // Unpacks path + ".zip" into the folder path and removes the zip; false
    // when the zip is damaged or unsafe.
    static bool unZipDir(const QString &path);

    // Set by the owner before download().
    QString siteId;
    qint64 expectedSize = -1; // the size the message announced, -1 when unknown
    FileTransferTimeouts timeouts;
    std::atomic<bool> cancelRequested{false};
    bool isFolder = false;

    int state = Cancelled;
    std::atomic<quint64> doneBytes{0};

    // Owner data, carried for the owner's slots and never read here.
    QString fileName;
    quint64 fileSize = 0;
    QString messageId;
    int ownerKind = 0;
    QStringList ownerTexts;

signals:
    void sgncancel();
    void error(const QString &savePath, const QString &text);
    void down(const QString &savePath, const QString &fileId);

protected:
    void run() override;

private:
    void fail(const QString &text);

    QString m_hostName;
    quint16 m_port;
    QString m_fileId;
    QString m_savePath;
};

#endif // FILESOCKETTHREADFORDOWNLOAD_H
