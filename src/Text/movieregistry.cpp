/*
 * Keeps the addresses of the movies and players still alive, so that a pointer read back from a
 * text format can be checked before it is used. Tracking adds an object and its destruction
 * removes it; an object never tracked reads as gone. The set is shared by all views and has no
 * lock.
 */
#include "movieregistry.h"

#include "frameplayer.h"

#include <QMovie>
#include <QSet>

namespace {

QSet<const QObject *> &liveObjects()
{
    static QSet<const QObject *> objects;
    return objects;
}

void trackObject(QObject *object)
{
    // Skipping a known object also keeps a second connection from being made to its destruction.
    if (!object || liveObjects().contains(object))
        return;
    liveObjects().insert(object);
    // By the time destroyed is emitted the derived part is gone, so only the address is used here.
    QObject::connect(object, &QObject::destroyed, [object]() { liveObjects().remove(object); });
}

// Read the pointer as stored: a cast through QObject would touch it.
template<typename T>
T *stored(const QVariant &value)
{
    // The stored bytes are read as a pointer only when the type matches exactly; an absent
    // property gives null.
    if (value.userType() != qMetaTypeId<T *>())
        return nullptr;
    return *static_cast<T *const *>(value.constData());
}

} // namespace

namespace MovieRegistry {

void track(QMovie *movie)
{
    trackObject(movie);
}

void track(FramePlayer *player)
{
    trackObject(player);
}

bool isLive(const QMovie *movie)
{
    return movie && liveObjects().contains(movie);
}

QMovie *storedPointer(const QVariant &value)
{
    return stored<QMovie>(value);
}

QMovie *liveMovie(const QVariant &value)
{
    QMovie *movie = storedPointer(value);
    return isLive(movie) ? movie : nullptr;
}

FramePlayer *livePlayer(const QVariant &value)
{
    FramePlayer *player = stored<FramePlayer>(value);
    return player && liveObjects().contains(player) ? player : nullptr;
}

QVariant toVariant(QMovie *movie)
{
    return QVariant::fromValue(movie);
}

QVariant toVariant(FramePlayer *player)
{
    return QVariant::fromValue(player);
}

// When the answer is false, the caller's image is left untouched.
bool currentFrame(const QVariant &value, QImage *frame)
{
    if (QMovie *movie = liveMovie(value)) {
        *frame = movie->currentImage();
        return true;
    }
    if (FramePlayer *player = livePlayer(value)) {
        *frame = player->currentImage();
        return true;
    }
    return false;
}

} // namespace MovieRegistry
