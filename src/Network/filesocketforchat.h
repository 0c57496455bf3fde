#ifndef FILESOCKETFORCHAT_H
#define FILESOCKETFORCHAT_H

#include "fileserverlink.h"

#include <QString>
#include <QThread>

#include <atomic>

class FileServerLink;
struct TransferEnding;

// One file, folder or voice clip of a chat travelling between the disk and
// the file server in its own thread. The owner fills it through upload() or
// download(), may set cancelRequested, and reads the result fields once
// finished() has come. A folder goes as a zip.
class FileSocketForChat : public QThread
{
    Q_OBJECT

public:
    enum Mode { Download = 0, Upload = 1 };
    enum State { Running = 0, Done = 1, Cancelled = 2, Failed = 3 };

    // The owner's end cancels the transfer; the object then deletes itself
    // once its run is over.
    FileSocketForChat(const QString &transferId, const QString &host, quint16 port,
                      QObject *owner = nullptr);
    ~FileSocketForChat() override;

    // With progress, valueChange() reports the per mille done every second.
    void upload(const QString &localPath, const QString &fileName, const QString &guid, bool progress);
    // Fetches the file (or the zipped folder, unpacked there) into localPath.
    void download(const QString &guid, const QString &fileName, const QString &localPath, bool folder,
                  bool progress);

    QString transferId;
    QString hostName;
    quint16 port = 0;
    // "_ssid_" of every packet: the logged-in user's site; set by the owner.
    QString siteId;
    // For a download, the size the message announced; -1 when unknown.
    qint64 expectedBytes = -1;
    FileTransferTimeouts timeouts;
    int mode = Download;
    int transferState = Running;
    std::atomic<bool> cancelRequested{false};
    bool isFolder = false;
    std::atomic<quint64> totalBytes{0};
    std::atomic<quint64> doneBytes{0};
    QString errorText;
    QString fileName;
    QString fguid; // after an upload: the id the server keeps the file under
    QString localPath;
    int progressTimerId = 0;

signals:
    void valueChange(uint perMille);

protected:
    void run() override;
    void timerEvent(QTimerEvent *event) override;

private:
    void begin(bool progress);
    void runUpload(FileServerLink &link);
    void runDownload(FileServerLink &link);
    void fail(const QString &text);
    void end(const TransferEnding &ending);
};

#endif // FILESOCKETFORCHAT_H
