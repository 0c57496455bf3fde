/*
 * Fetches pictures over the network a few at a time and keeps pictures as files in one folder. A
 * wanted picture waits in m_waiting, runs in m_requests, then rests with its bytes in m_arrived
 * until a timer hands it on through fetched(). Finishing and delivering both free a place, so both
 * call startWaiting() again to keep the chain going. Fetched bytes are not written to disk by this
 * path: the caller passes them to store(), which, like cached(), does nothing until a folder is
 * set.
 */
#include "avatarcache.h"

#include "Network/boundedreply.h"
#include "Network/cdataencrypt.h"
#include "Network/webpath.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

AvatarCache::AvatarCache(QNetworkAccessManager &network, QObject *parent)
    : QObject(parent)
    , m_network(network)
{
    m_deliverTimer.setSingleShot(true);
    m_deliverTimer.setInterval(1);
    connect(&m_deliverTimer, &QTimer::timeout, this, &AvatarCache::deliver);
}

AvatarCache::~AvatarCache() = default;

QByteArray AvatarCache::cached(const QString &path) const
{
    const QString file = cacheFilePath(m_folder, path);
    QFile in(file);
    if (file.isEmpty() || !in.open(QIODevice::ReadOnly))
        return QByteArray();
    return in.readAll();
}

void AvatarCache::store(const QString &path, const QByteArray &bytes) const
{
    const QString file = cacheFilePath(m_folder, path);
    QFile out(file);
    if (!file.isEmpty() && out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(bytes);
}

void AvatarCache::fetch(const QString &key, const QUrl &url)
{
    m_waiting.enqueue({key, url});
    startWaiting();
}

// Running requests still land after m_arrived is nearly full: with 31 arrived and 6 running it can
// reach 37, a little over MaxArrived.
void AvatarCache::startWaiting()
{
    // A long list of people shown at once asks for many pictures: a few run
    // at a time, so thousands of replies and their bytes are never held together.
    while (!m_waiting.isEmpty() && m_requests.size() < MaxRunning && m_arrived.size() < MaxArrived) {
        const Wanted next = m_waiting.dequeue();
        QNetworkReply *reply = m_network.get(QNetworkRequest(next.url));
        capDownload(reply);
        m_requests.insert(reply, next);
        connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
    }
}

void AvatarCache::onFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    const auto it = m_requests.find(reply);
    if (it == m_requests.end())
        return;
    // The entry is copied out before erase() invalidates the iterator. A picture that was too
    // large arrives with empty bytes, so its key is still answered.
    m_arrived.enqueue({it.value(), downloadedBytes(reply)});
    m_requests.erase(it);
    // Starting an active timer would restart its interval, so a steady stream of arrivals could
    // keep putting delivery off.
    if (!m_deliverTimer.isActive())
        m_deliverTimer.start();
    startWaiting();
}

void AvatarCache::deliver()
{
    QElapsedTimer clock;
    clock.start();
    // The time is checked between pictures only, so one slow slot can overrun the 10 ms. Each
    // picture leaves the queue before its signal, which lets a slot call fetch() again.
    while (!m_arrived.isEmpty() && clock.elapsed() < 10) {
        const QPair<Wanted, QByteArray> picture = m_arrived.dequeue();
        emit fetched(picture.first.key, picture.second);
    }
    if (!m_arrived.isEmpty())
        m_deliverTimer.start();
    startWaiting();
}

// For "/a/b/Face.PNG" the name is the digest followed by ".png"; for "/a/b/face.p-g" it is the
// digest alone.
QString AvatarCache::cacheFileName(const QString &path)
{
    if (path.isEmpty())
        return QString();
    // The digest of the whole path keeps different paths apart and leaves
    // no separator or ".." for a path to steer with; a plain extension is
    // kept so the file still says what it holds.
    QString name = QString::fromLatin1(CDataEncrypt::sha256Hex(path.toUtf8()));
    const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = last.lastIndexOf(QLatin1Char('.'));
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    if (dot >= 0 && plain.match(last.mid(dot + 1)).hasMatch())
        name += QLatin1Char('.') + last.mid(dot + 1).toLower();
    return name;
}

QString AvatarCache::cacheFilePath(const QString &folder, const QString &path)
{
    const QString name = cacheFileName(path);
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + name;
}

QUrl AvatarCache::pictureUrl(const QString &webServer, const QString &path)
{
    return WebPath::resolve(webServer, path);
}

void AvatarCache::capDownload(QNetworkReply *reply)
{
    BoundedReply::cap(reply, MaxDownloadBytes);
}

QByteArray AvatarCache::downloadedBytes(QNetworkReply *reply)
{
    if (BoundedReply::isTooLarge(reply))
        return QByteArray();
    return FieldBounds::readReply(reply, MaxDownloadBytes);
}
