#include "movieregistry.h"

#include <QMovie>
#include <QSet>

namespace {

QSet<const QMovie *> &liveMovies()
{
    static QSet<const QMovie *> movies;
    return movies;
}

} // namespace

namespace MovieRegistry {

void track(QMovie *movie)
{
    if (!movie || liveMovies().contains(movie))
        return;
    liveMovies().insert(movie);
    QObject::connect(movie, &QObject::destroyed, [movie]() { liveMovies().remove(movie); });
}

bool isLive(const QMovie *movie)
{
    return movie && liveMovies().contains(movie);
}

QMovie *storedPointer(const QVariant &value)
{
    // Read the pointer as stored: a cast through QObject would touch it.
    if (value.userType() != qMetaTypeId<QMovie *>())
        return nullptr;
    return *static_cast<QMovie *const *>(value.constData());
}

QMovie *liveMovie(const QVariant &value)
{
    QMovie *movie = storedPointer(value);
    return isLive(movie) ? movie : nullptr;
}

QVariant toVariant(QMovie *movie)
{
    return QVariant::fromValue(movie);
}

} // namespace MovieRegistry
