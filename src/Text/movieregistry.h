#ifndef MOVIEREGISTRY_H
#define MOVIEREGISTRY_H

#include <QImage>
#include <QVariant>

class FramePlayer;
class QMovie;

// Document formats hold movies as plain pointers (the emoticon's character,
// a frame's sending spinner, a movie from outside playing from its frames),
// and undo or a stale format can bring such a pointer back after its movie is
// gone. Every movie and player a view puts into a format is tracked here, and
// readers take it only while it lives.
namespace MovieRegistry {

void track(QMovie *movie);
void track(FramePlayer *player);
bool isLive(const QMovie *movie);
// The movie a format property holds, or null when it is absent or deleted.
QMovie *liveMovie(const QVariant &value);
FramePlayer *livePlayer(const QVariant &value);
// The pointer a property holds, live or not; for comparison only.
QMovie *storedPointer(const QVariant &value);
QVariant toVariant(QMovie *movie);
QVariant toVariant(FramePlayer *player);
// What the live movie or player a property holds shows now; false when it
// holds neither (or one that is gone).
bool currentFrame(const QVariant &value, QImage *frame);

} // namespace MovieRegistry

Q_DECLARE_METATYPE(QMovie *)

#endif // MOVIEREGISTRY_H
