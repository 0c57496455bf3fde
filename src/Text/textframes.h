#ifndef TEXTFRAMES_H
#define TEXTFRAMES_H

#include <QPoint>
#include <QVariant>

class QAbstractScrollArea;
class QDateTime;
class QAbstractTextDocumentLayout;
class QImage;
class QTextCharFormat;
class QTextCursor;
class QTextEdit;
class QTextFrame;
class QTextFrameFormat;
struct struct_DownInfo;

// Frame and card chores the message view and the favourites viewer share.
namespace TextFrames {

// The child frame of parent whose laid-out rows hold the document height y,
// found by halves since children follow each other down the page; null
// when y falls between or outside them.
QTextFrame *childAt(QTextFrame *parent, const QAbstractTextDocumentLayout *layout, qreal y);
// The document position under a point of the view's viewport.
QPointF documentPos(const QAbstractScrollArea *view, const QPoint &viewportPos);
// The format of the character under a point of the view's viewport, not the
// one before the nearest cursor position: a picture answers on its whole
// width. Away from any object, the format at the nearest cursor position.
QTextCharFormat formatAt(const QTextEdit *view, const QPoint &viewportPos);
// Sets one property of the frame's format, or clears it for an invalid value.
void setProperty(QTextFrame *frame, int property, const QVariant &value);
// What a card of a received file or folder shows: its name, size and ids,
// and where it was saved once done.
void setReceivedFile(QTextFrameFormat &format, const struct_DownInfo &info, const QString &localPath, bool done);
// Whose card it is: the message, its time and sender; a card is never
// selected as text.
void setCardIdentity(QTextFrameFormat &format, const QString &msgId, const QDateTime &time,
                     const QString &senderId);
// What a card of a file or folder the user sent shows once it is uploaded.
void setUploadedFile(QTextFrameFormat &format, const QString &name, quint64 size, const QString &msgId,
                     const QDateTime &time, const QString &senderId, const QString &statusText);
// A video card's picture, inserted at cursor under the clip's path.
void insertVideoPicture(QTextCursor &cursor, const QString &localPath, const QImage &picture);
// Shows another picture on a video card (whose status text is the clip's path).
void setVideoPicture(QTextFrame *card, const QImage &picture);

} // namespace TextFrames

#endif // TEXTFRAMES_H
