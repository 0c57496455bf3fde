#ifndef BOUNDEDBODY_H
#define BOUNDEDBODY_H

#include "conversationkind.h"

#include <QByteArray>
#include <QString>

#include <limits>

// A message body cut to the bounds of FieldBounds (text, emoticon codes,
// pictures, file offers, other elements, nesting), read once as a stream
// and never held as a document. What was taken out is written into the
// body as its root's last child, which older views skip as unknown:
//   <Cut chars="N" faces="N" pictures="N" files="N" by="client"/>
// (only the counts that are not zero), and a body nested too deep or not
// well-formed becomes <VMF><Cut refused="1"/></VMF>. A body within the
// bounds comes back as it is, so a cut body cut again changes nothing.
// That element is the client's own: one in a body from outside is dropped
// unread, and only a stored body's (which the client wrote) is believed.
// An older version wrote it without "by" and took a sender's for its own:
// such a marker counts only what the kept body shows was cut (text up to
// its bound, and so on), and none in a bulk message's body.
namespace BoundedBody {

// Whether the body of a message of that kind is one this cuts as a
// message's, decided here alone for the worker, the handlers and the stored
// rows. A bulk message's body is cut in its own shape where its files are
// scanned out (the worker, the handler, the bulk store); an application's
// notice is read by its fields, each to its own bound (a link cut short
// would name another page). Every group message's body is cut.
bool cuts(Conversation::Kind conversation, int msgType);

// The bytes as sent, decoded no further than maxBytes (never inside a
// character): the padding of zero bytes at the end goes, what XML cannot
// carry (zero, controls, lone surrogates) becomes U+FFFD, so the text stays
// one document. The UTF-16 units left beyond go to *unitsBeyond.
QString text(const QByteArray &bytes, int maxBytes = std::numeric_limits<int>::max(),
             qint64 *unitsBeyond = nullptr);
// Whose marker a body may hold: a body from outside holds none the client
// believes; one this client cut (a stored row, a frame its worker cut)
// holds the client's own.
enum class Origin { Outside, Client };
// A bulk message lists up to FieldBounds::BulkAttachments files, which its
// view shows apart; every other bound is a message's.
enum class Shape { Message, Bulk };

// The bytes as sent, decoded, cleaned and cut in one pass: what a handler keeps.
QString read(const QByteArray &body, Origin origin = Origin::Outside, Shape shape = Shape::Message);

// A stored body, whose marker is the client's own.
QString cut(const QString &body, Shape shape = Shape::Message);
// On the UTF-8 bytes as they arrive from outside; bytes that need no cut
// come back as they are.
QByteArray cut(const QByteArray &body, Shape shape = Shape::Message);
// A stored body of which only the start was read (a row read in part):
// `unitsBeyond` more UTF-16 units followed, counted as text left out.
QString cutStart(const QString &start, qint64 unitsBeyond, Shape shape = Shape::Message);

} // namespace BoundedBody

#endif // BOUNDEDBODY_H
