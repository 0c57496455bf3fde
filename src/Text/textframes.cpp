/*
 * Helpers over a text document's frames and formats: some find what lies under a point, others
 * write the properties that describe a message or file card. The setters that take a format change
 * only that object, and the caller must apply it; those that take a frame read its format, change
 * the copy and set it back. A video picture lives in the document's resources under the clip's
 * path, so inserting and replacing it must use the same path.
 */
#include "textframes.h"

#include "Network/fieldbounds.h"
#include "Network/transferpaths.h"
#include "Network/chatfileinfo.h"
#include "Text/messageframeproperty.h"

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QImage>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QUrl>

namespace TextFrames {

// Needs children in page order, top to bottom. Both edges count as inside, so a y on an edge
// shared by two frames returns whichever is probed first; with no children the loop never runs.
QTextFrame *childAt(QTextFrame *parent, const QAbstractTextDocumentLayout *layout, qreal y)
{
    const QList<QTextFrame *> frames = parent->childFrames();
    int low = 0;
    int high = frames.size() - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const QRectF r = layout->frameBoundingRect(frames.at(middle));
        if (y > r.bottom())
            low = middle + 1;
        else if (y < r.top())
            high = middle - 1;
        else
            return frames.at(middle);
    }
    return nullptr;
}

QPointF documentPos(const QAbstractScrollArea *view, const QPoint &viewportPos)
{
    return QPointF(viewportPos.x() + view->horizontalScrollBar()->value(),
                   viewportPos.y() + view->verticalScrollBar()->value());
}

QTextCharFormat formatAt(const QTextEdit *view, const QPoint &viewportPos)
{
    QTextDocument *document = view->document();
    const int hit = document->documentLayout()->hitTest(documentPos(view, viewportPos), Qt::ExactHit);
    if (hit >= 0) {
        QTextCursor cursor(document);
        // A cursor reports the format of the character before it, so character 0 is read from
        // position 1. The cap is the document's last cursor position.
        cursor.setPosition(qMin(hit + 1, document->characterCount() - 1));
        if (cursor.charFormat().objectType() != QTextFormat::NoObject)
            return cursor.charFormat();
    }
    return view->cursorForPosition(viewportPos).charFormat();
}

void setProperty(QTextFrame *frame, int property, const QVariant &value)
{
    // This is a copy; the frame changes only when it is set back below.
    QTextFrameFormat format = frame->frameFormat();
    if (value.isValid())
        format.setProperty(property, value);
    else
        format.clearProperty(property);
    frame->setFrameFormat(format);
}

// Properties are only added: with an empty path or with done false, an earlier status text or done
// mark stays in the format.
void setReceivedFile(QTextFrameFormat &format, const struct_DownInfo &info, const QString &localPath, bool done)
{
    format.setProperty(MsgNoSelection, true);
    format.setProperty(MsgKind, info.isFolder ? KindFolder : KindFile);
    format.setProperty(MsgFileId, info.fileId);
    // A sender's name shows without the controls that would reverse its end.
    format.setProperty(MsgCardName, TransferPaths::visibleName(FieldBounds::middleCut(info.fileName, FieldBounds::FileName)));
    format.setProperty(MsgCardSize, QVariant::fromValue<quint64>(info.size));
    format.setProperty(MsgId, info.msgId);
    format.setProperty(MsgSender, info.senderId);
    if (!localPath.isEmpty())
        format.setProperty(MsgStatusText, localPath);
    if (done)
        format.setProperty(MsgDone, true);
}

void setCardIdentity(QTextFrameFormat &format, const QString &msgId, const QDateTime &time,
                     const QString &senderId)
{
    format.setProperty(MsgNoSelection, true);
    format.setProperty(MsgId, msgId);
    format.setProperty(MsgTime, time);
    format.setProperty(MsgSender, senderId);
}

// Leaves the kind and the no-selection mark as the format has them.
void setUploadedFile(QTextFrameFormat &format, const QString &name, quint64 size, const QString &msgId,
                     const QDateTime &time, const QString &senderId, const QString &statusText)
{
    format.setProperty(MsgCardName, TransferPaths::visibleName(FieldBounds::middleCut(name, FieldBounds::FileName)));
    format.setProperty(MsgCardSize, QVariant::fromValue<quint64>(size));
    format.setProperty(MsgId, msgId);
    format.setProperty(MsgTime, time);
    format.setProperty(MsgSender, senderId);
    format.setProperty(MsgStatusText, statusText);
    format.setProperty(MsgDone, true);
}

void insertVideoPicture(QTextCursor &cursor, const QString &localPath, const QImage &picture)
{
    // The resource URL and the image name below must be the same path, or the picture is not
    // found.
    cursor.document()->addResource(QTextDocument::ImageResource, QUrl(localPath), picture);
    QTextImageFormat image;
    image.setName(localPath);
    image.setWidth(100);
    image.setHeight(75);
    image.setProperty(MsgKind, KindVideo);
    cursor.insertImage(image);
}

// The card's status text must already hold the path the picture was inserted under, since it is
// the resource key here.
void setVideoPicture(QTextFrame *card, const QImage &picture)
{
    QTextFrameFormat format = card->frameFormat();
    format.setProperty(MsgCardImage, picture);
    card->document()->addResource(QTextDocument::ImageResource, QUrl(format.property(MsgStatusText).toString()),
                                  picture);
    // Set last, so the relayout it causes finds the new picture already stored.
    card->setFrameFormat(format);
}

} // namespace TextFrames
