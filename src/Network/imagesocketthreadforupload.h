#ifndef IMAGESOCKETTHREADFORUPLOAD_H
#define IMAGESOCKETTHREADFORUPLOAD_H

#include "fileserverlink.h"
#include "imageinfo.h"

#include <QList>
#include <QStringList>
#include <QThread>

#include <atomic>

// Puts the pictures of an outgoing message on the file server, all over one
// connection, before the message is sent. The owner waits for the thread
// and then reads which pictures the server holds, and under which ids.
class ImageSocketThreadForUpLoad : public QThread
{
    Q_OBJECT

public:
    // The owner's end stops the batch; the object then deletes itself once
    // its run is over.
    ImageSocketThreadForUpLoad(const QString &host, quint16 port, QObject *owner = nullptr);
    ~ImageSocketThreadForUpLoad() override;

    // Set by the owner before upload().
    QString siteId;
    FileTransferTimeouts timeouts{30000, 30000, 30000};
    std::atomic<bool> cancelRequested{false};

    // Positions in the list of the pictures the server holds, in the order
    // they were confirmed.
    QList<int> uploadedIndexes;
    // Per position: the id the server keeps the picture under (what the
    // message must name), empty when it was not uploaded.
    QStringList storedIds;

public slots:
    void upload(const QList<ImageInfo> &pictures);

protected:
    void run() override;

private:
    QString m_hostName;
    quint16 m_port;
    QList<ImageInfo> m_pictures;
};

#endif // IMAGESOCKETTHREADFORUPLOAD_H
