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
// a buffer there, set in the same step that begins it, before a byte of the
// answer can be read: its cap's when the cap has claimed it by then, else a
// small one until the cap's follows. That thread stops at a full buffer and
// does not read on when the buffer grows, so each larger one tells it to. A
// request that no cap claims within its turn is let go unbounded, as Qt
// would have. Until then it reads into BoundedReply::StartBytes.
namespace ReplyStartWatch {

// Watches the requests of this (the main) thread from now on; once is
// enough. The gate installs it as it is made.
void install();
// The request made last, or the one reply is starting now, is capped: it
// reads into bytes (its cap's buffer) from its start.
void claimLatest(qint64 bytes);
// Claims each request reply starts from now on (after a redirect, or the
// first one of a request with a body, which Qt starts a turn later).
void claimStarts(QNetworkReply *reply, qint64 bytes);
// Sets reply's read buffer, and has Qt's network thread read on into it: a
// buffer that grows after that thread stopped at a smaller one would not,
// and a reply read when it finishes would never finish.
void setReadBuffer(QNetworkReply *reply, qint64 bytes);

} // namespace ReplyStartWatch

#endif // REPLYSTARTWATCH_H
