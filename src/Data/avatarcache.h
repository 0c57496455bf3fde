#ifndef AVATARCACHE_H
#define AVATARCACHE_H

#include "Network/fieldbounds.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

// Users' pictures kept as files of one folder, named after the server path,
// and fetched from the web server when asked.
class AvatarCache : public QObject
{
    Q_OBJECT

public:
    // Pictures are fetched through network, which outlives the cache.
    explicit AvatarCache(QNetworkAccessManager &network, QObject *parent = nullptr);
    ~AvatarCache() override;

    void setFolder(const QString &folder) { m_folder = folder; }
    QString folder() const { return m_folder; }
    // The stored copy of a picture path; empty without one.
    QByteArray cached(const QString &path) const;
    void store(const QString &path, const QByteArray &bytes) const;
    // Fetches the address; fetched() tells the key and the bytes, empty on
    // failure or when the picture was too large.
    void fetch(const QString &key, const QUrl &url);

    // The cache file of a picture path: one flat name per whole path, so no
    // server path can reach outside the folder or share another's file.
    static QString cacheFileName(const QString &path);
    static QString cacheFilePath(const QString &folder, const QString &path);
    // The web server's address of a picture path; empty unless it is an
    // http(s) address, so an address of another kind never leaves the client.
    static QUrl pictureUrl(const QString &webServer, const QString &path);
    // Larger downloads are dropped.
    static constexpr qint64 MaxDownloadBytes = FieldBounds::PictureBytes;
    // Aborts the reply once it grows, or says it will grow, past
    // MaxDownloadBytes, with or without a length.
    static void capDownload(QNetworkReply *reply);
    // The reply's bytes; empty when it was cut off for its size.
    static QByteArray downloadedBytes(QNetworkReply *reply);

signals:
    void fetched(const QString &key, const QByteArray &bytes);

private:
    // A picture asked for, told under key.
    struct Wanted
    {
        QString key;
        QUrl url;
    };

    void onFinished(QNetworkReply *reply);
    void startWaiting();

    static constexpr int MaxRunning = 6;
    static constexpr int MaxArrived = 32;
    // Hands the arrived pictures on, for a few milliseconds at a time.
    void deliver();

    QString m_folder;
    // Pictures of a whole company arrive in bursts; handed on all at once,
    // their decoding would hold the event loop.
    QQueue<QPair<Wanted, QByteArray>> m_arrived;
    QTimer m_deliverTimer;
    QNetworkAccessManager &m_network;
    QMap<QNetworkReply *, Wanted> m_requests;
    QQueue<Wanted> m_waiting;
};

#endif // AVATARCACHE_H
