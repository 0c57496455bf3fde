#ifndef BOUNDEDREPLY_H
#define BOUNDEDREPLY_H

#include <QByteArray>
#include <QNetworkReply>
#include <QString>
#include <QtGlobal>

// Every web reply the client asks for goes through here before anything
// else touches it: it never holds or counts more than its bound while it
// arrives, whether the answer announces a length, a false one or none, and
// it ends in time (HeaderMsecs, FieldBounds::WebStallMsecs,
// webDeadlineMsecs). WebGate admits each reply as it is made; its caller
// then caps it.
namespace BoundedReply {

// What a reply reads into from its start until its cap says more.
constexpr qint64 StartBytes = 256 * 1024;

// Who waits for a reply. What the client fetches by itself ends at its
// deadline (FieldBounds::webDeadlineMsecs); a transfer the user started and
// watches, with its progress and Cancel, is healthy as long as it moves,
// however slowly, and ends only by the stall rule.
enum class Kind { Fetched, UserTransfer };

// The answer's head must be whole within this time of the request's last
// byte: Qt reads a head of any size on its network thread, a byte per
// system call, so one without end costs a processor for as long as it runs.
// A user's upload may wait for a server that checks what it stored.
constexpr int HeaderMsecs = 3 * 1000;
constexpr int TransferHeaderMsecs = 30 * 1000;

// What one turn takes of a reply read as it comes, and what such a reply
// buffers: the rest waits in the socket.
constexpr qint64 PieceBytes = 256 * 1024;

// Room a reply read when it finishes has past its bound. Qt stops filling a
// reply's buffer up to one read of the socket (128 KiB) short of its size and
// then waits for a reader: without the room a reply past its bound would sit
// at it for ever instead of showing that it is past it.
constexpr qint64 ReadRoom = 256 * 1024;

// Bounds a reply from the moment it is made, before its caller sees it:
// StartBytes of read buffer, its header in time, an encoded answer refused.
// startsLater: Qt begins the request a turn later (it has a body).
void admit(QNetworkReply *reply, bool startsLater);

// Caps reply at most bytes of body: an announced length past it, or more
// received, aborts the reply (finished with OperationCanceledError) and marks
// it too large. The reply buffers at most buffer bytes (most + 1 + ReadRoom
// when 0), so one that is read only when it finishes holds little more than
// its bound.
// Returns reply, which may be null.
QNetworkReply *cap(QNetworkReply *reply, qint64 most, qint64 buffer = 0, Kind kind = Kind::Fetched);

// Whether the reply was stopped for its size.
bool isTooLarge(const QNetworkReply *reply);

// Whether the answer came encoded (compressed) although the request asked
// for it as it is: it is aborted unread, never inflated.
bool isRefused(const QNetworkReply *reply);

// Whether the reply was stopped for its time: it moved too little in a stall
// window, or passed its deadline. It then ends as aborted
// (OperationCanceledError), as one the user cancelled would.
bool isTimedOut(const QNetworkReply *reply);
// The reply's error as its caller shows it: TimeoutError for one stopped for
// its time, UnknownContentError for a refused one, else the reply's own.
QNetworkReply::NetworkError errorOf(const QNetworkReply *reply);
// What a reply stopped for its time says.
QString timedOutText();

// How often each reply looks at its time.
constexpr int TimeCheckMsecs = 1000;
// The clock of every capped reply made from now on, in milliseconds; null
// for the monotonic one. Tests step their own and call checkTimes().
using Clock = qint64 (*)();
void setClock(Clock now);
// Looks at the time of every capped reply of this thread now.
void checkTimes();

// For a reply read as it comes: at most PieceBytes of what has arrived,
// counted against the cap; empty once it is past it (the reply is aborted).
QByteArray take(QNetworkReply *reply);

// The bytes taken so far and those waiting, as counted against the cap.
qint64 received(const QNetworkReply *reply);

} // namespace BoundedReply

#endif // BOUNDEDREPLY_H
