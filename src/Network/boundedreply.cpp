#include "boundedreply.h"

#include "networklog.h"

#include <QNetworkReply>

namespace {

const char *const TooLargeProperty = "velTooLarge";
const char *const BoundProperty = "velBound";

// Lives as the reply's child and checks it on every sign of new bytes. It is
// connected before anyone else, so it sees what arrived before a reader
// takes it.
class Bound : public QObject
{
public:
    Bound(QNetworkReply *reply, qint64 most)
        : QObject(reply)
        , m_reply(reply)
        , m_most(most)
    {
        connect(reply, &QNetworkReply::metaDataChanged, this, &Bound::check);
        connect(reply, &QIODevice::readyRead, this, &Bound::check);
        connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
            if (received > m_most || total > m_most)
                stop();
            else
                check();
        });
    }

    void check()
    {
        if (m_stopped)
            return;
        const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if ((announced.isValid() && announced.toLongLong() > m_most) || received() > m_most)
            stop();
    }

    qint64 received() const { return m_taken + m_reply->bytesAvailable(); }

    QByteArray take()
    {
        check();
        if (m_stopped)
            return QByteArray();
        QByteArray piece = m_reply->read(BoundedReply::PieceBytes);
        m_taken += piece.size();
        return piece;
    }

    void stop()
    {
        if (m_stopped)
            return;
        m_stopped = true;
        m_reply->setProperty(TooLargeProperty, true);
        qCWarning(lcNetwork).noquote() << "web reply stopped past its bound of" << m_most << "bytes:"
                                       << m_reply->url().toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        if (m_reply->isRunning())
            m_reply->abort();
    }

private:
    QNetworkReply *m_reply;
    const qint64 m_most;
    qint64 m_taken = 0;
    bool m_stopped = false;
};

Bound *boundOf(const QNetworkReply *reply)
{
    return reply ? static_cast<Bound *>(reply->property(BoundProperty).value<QObject *>()) : nullptr;
}

} // namespace

namespace BoundedReply {

QNetworkReply *cap(QNetworkReply *reply, qint64 most, qint64 buffer)
{
    if (!reply || boundOf(reply))
        return reply;
    const qint64 size = buffer > 0 ? buffer : most + 1 + ReadRoom;
    reply->setReadBufferSize(size);
    auto *bound = new Bound(reply, most);
    // Qt starts a request with a body a turn later, and a size set before
    // that never reaches its network thread: the reply would then read on
    // unbounded, past the reader's sight. Set again once it has started.
    QMetaObject::invokeMethod(
        bound, [reply, size] { reply->setReadBufferSize(size); }, Qt::QueuedConnection);
    reply->setProperty(BoundProperty, QVariant::fromValue<QObject *>(bound));
    // A reply that failed at once has already said all it will.
    bound->check();
    return reply;
}

bool isTooLarge(const QNetworkReply *reply)
{
    return reply && reply->property(TooLargeProperty).toBool();
}

QByteArray take(QNetworkReply *reply)
{
    Bound *bound = boundOf(reply);
    if (!bound) {
        // Uncapped: nothing is taken of it.
        qCWarning(lcNetwork) << "web reply read as it comes without a bound";
        return QByteArray();
    }
    return bound->take();
}

qint64 received(const QNetworkReply *reply)
{
    const Bound *bound = boundOf(reply);
    return bound ? bound->received() : 0;
}

} // namespace BoundedReply
