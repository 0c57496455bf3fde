#ifndef REPLYSTARTWATCH_H
#define REPLYSTARTWATCH_H

#include <QObject>

class QNetworkReply;

// Qt 5 gives a reply's read buffer to its network thread only in a message
// that thread takes after it has begun the request, and a chunked answer
// that comes faster than that thread reads is then read in one loop that
// does not return to its messages: a buffer that arrives a moment late (the
// GUI thread was held between the request and its cap) never takes hold,
// nor does the abort. So every request Qt carries to its network thread gets
// a small buffer there, set in the same step that begins it, before a byte of
// the answer can be read; the cap's own buffer follows as usual. A request
// that no cap claims within its turn is let go unbounded, as Qt would have.
namespace ReplyStartWatch {

// The buffer a request has from its start until its cap's arrives.
constexpr qint64 StartBytes = 256 * 1024;

// Watches the requests of this (the main) thread from now on; once is enough.
void install();
// The request made last, or the one reply is starting now, is capped: its
// start buffer stays.
void claimLatest();
// Claims each request reply starts from now on (after a redirect, or the
// first one of a request with a body, which Qt starts a turn later).
void claimStarts(QNetworkReply *reply);

} // namespace ReplyStartWatch

#endif // REPLYSTARTWATCH_H
