#ifndef MOVIEREGISTRY_H
#define MOVIEREGISTRY_H

#include <QVariant>

class QMovie;

// Document formats hold movies as plain pointers (the emoticon's character,
// a frame's sending spinner), and undo or a stale format can bring such a
// pointer back after its movie is gone. Every movie a view puts into a format
// is tracked here, and readers take it only while it lives.
namespace MovieRegistry {

void track(QMovie *movie);
bool isLive(const QMovie *movie);
// The movie a format property holds, or null when it is absent or deleted.
QMovie *liveMovie(const QVariant &value);
// The pointer a property holds, live or not; for comparison only.
QMovie *storedPointer(const QVariant &value);
QVariant toVariant(QMovie *movie);

} // namespace MovieRegistry

Q_DECLARE_METATYPE(QMovie *)

#endif // MOVIEREGISTRY_H
