#ifndef FILESOCKETFORCHAT_H
#define FILESOCKETFORCHAT_H

#include <QString>
#include <QThread>

#include <atomic>

// One file of a chat travelling to the file server in its own thread. The
// owner fills it through upload(), may set cancelRequested, and reads the
// result fields once finished() has come. A folder goes as a zip.
class FileSocketForChat : public QThread
{
    Q_OBJECT

public:
    FileSocketForChat(const QString &transferId, const QString &host, quint16 port,
                      QObject *parent = nullptr);
    ~FileSocketForChat() override;

    // With progress, valueChange() reports the per mille done every second.
    void upload(const QString &localPath, const QString &fileName, const QString &guid, bool progress);

    QString transferId;
    QString hostName;
    quint16 port = 0;
    // "_ssid_" of every packet: the logged-in user's site; set by the owner.
    QString siteId;
    int mode = 0;          // 1 upload
    int transferState = 0; // 1 done, 2 cancelled, 3 failed; 0 while running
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
    void runUpload(class QTcpSocket &socket);
    void fail(const QString &text);
};

#endif // FILESOCKETFORCHAT_H
