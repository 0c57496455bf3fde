/*
 * Turns the mouse, tooltip and context menu events of a message view into calls that a viewer such
 * as LogTextBrowser answers. A press remembers its frame, and the release reports a click only if
 * it ends in that same frame. A double click is offered first to the picture under it, then to
 * otherDoubleClick(), and last to the text browser. Opening a signed message and letting go of
 * running transfers are also done here. Frames can vanish while a dialog or gesture is under way,
 * so they are checked again before use.
 */
#include "messagebrowser.h"

#include "Network/chattransferkeeper.h"
#include "Network/filesocketforchat.h"
#include "Text/messageframeproperty.h"
#include "View/plaintooltip.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>

#include <memory>

MessageBrowser::MessageBrowser(PictureDecodeService &pictures, QWidget *parent, const MessageViewContext &context,
                               StatusRow statusRow)
    : GIFTextBrowser(pictures, parent, context)
    , m_statusRow(statusRow)
{
}

// Fills the message and returns true only if the user confirmed and the body could be read. On
// false, the ids may already be filled in, so callers must go by the result.
bool MessageBrowser::openSigned(QTextFrame *frame, SignedMessage *message)
{
    // The password dialog runs an event loop, in which the frame may go.
    const QPointer<QTextFrame> guarded(frame);
    // The order matters: the frame is checked, the dialog runs, and the frame is checked again
    // through the guarded pointer. Without a confirmSign function the message stays closed.
    if (!isLiveFrame(frame) || !m_context.windows.confirmSign || !m_context.windows.confirmSign(this)
        || !isLiveFrame(guarded))
        return false;
    const QTextFrameFormat format = frame->frameFormat();
    message->msgId = format.property(MsgId).toString();
    message->senderId = format.property(MsgSender).toString();
    if (!m_context.store || !m_context.store->messageBody(message->senderId, message->msgId, &message->body))
        return false;
    // Marked only after the body was read, so a message whose body cannot be found is not recorded
    // as signed.
    m_context.store->markSigned(message->msgId);
    return true;
}

// Each transfer is disconnected before its release, so nothing it still emits reaches this view.
// The map is cleared after the loop, which walks it.
void MessageBrowser::releaseTransfers(QMap<FileSocketForChat *, QPointer<QTextFrame>> &transfers)
{
    for (auto it = transfers.constBegin(); it != transfers.constEnd(); ++it) {
        it.key()->disconnect(this);
        releaseChatTransfer(m_context.transfers, it.key());
    }
    transfers.clear();
}

FrameLocator MessageBrowser::frames() const
{
    return FrameLocator(*this, *document()->documentLayout());
}

// cursorForPosition() picks the nearest text position, so a point beside the text also yields a
// frame, possibly the root frame.
QTextFrame *MessageBrowser::frameUnder(const QPoint &viewportPos) const
{
    return cursorForPosition(viewportPos).currentFrame();
}

// Finds still pictures only: animated ones have an object type of their own and come back as not
// found.
MessageBrowser::PictureHit MessageBrowser::pictureAt(const QPoint &viewportPos) const
{
    const QTextCharFormat format = frames().formatAt(viewportPos);
    PictureHit hit;
    if (format.objectType() != QTextFormat::ImageObject)
        return hit;
    hit.found = true;
    hit.name = format.toImageFormat().name();
    hit.kind = format.property(MsgKind).toInt();
    return hit;
}

// An override can return another frame, or null so that the press never becomes a click.
QTextFrame *MessageBrowser::pressTarget(QTextFrame *frame, const QPoint &) const
{
    return frame;
}

bool MessageBrowser::otherDoubleClick(const QPoint &)
{
    return false;
}

void MessageBrowser::mousePressEvent(QMouseEvent *event)
{
    m_pressedFrame = pressTarget(frameUnder(event->pos()), event->pos());
    GIFTextBrowser::mousePressEvent(event);
}

void MessageBrowser::mouseReleaseEvent(QMouseEvent *event)
{
    QTextFrame *frame = frameUnder(event->pos());
    if (m_pressedFrame && frame == m_pressedFrame && isLiveFrame(frame))
        frameClicked(frame, event->pos());
    // Cleared on every release, so a release without a new press cannot repeat the click.
    m_pressedFrame = nullptr;
    GIFTextBrowser::mouseReleaseEvent(event);
}

void MessageBrowser::mouseDoubleClickEvent(QMouseEvent *event)
{
    const PictureHit picture = pictureAt(event->pos());
    if (picture.found) {
        // A video card's picture stands for its clip, which opens; the
        // double click then goes on as anywhere else.
        if (picture.kind == KindVideo)
            openLocalFile(picture.name);
        else if (!picture.name.isEmpty() && pictureDoubleClicked(picture))
            return;
    }
    if (otherDoubleClick(event->pos()))
        return;
    GIFTextBrowser::mouseDoubleClickEvent(event);
}

bool MessageBrowser::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return GIFTextBrowser::event(event);
    auto *help = static_cast<QHelpEvent *>(event);
    // The help event is in widget coordinates, while the frame lookup expects those of the
    // viewport.
    const QPoint viewportPos = viewport()->mapFromParent(help->pos());
    QTextFrame *frame = frameUnder(viewportPos);
    if (frame && frame != document()->rootFrame()) {
        const QTextFrameFormat format = frame->frameFormat();
        if (format.property(MsgKind).toInt() == KindFile && format.property(MsgDone).toBool()) {
            const QRectF r = frames().frameRect(frame);
            // The status row in document coordinates. With a frame at x 10 and 300 wide, a left of
            // 40 and a widthShort of 60, it runs from 50 to 290.
            const QRectF status(r.x() + m_statusRow.left, r.y() + m_statusRow.top,
                                r.width() - m_statusRow.widthShort, StatusRowHeight);
            if (status.contains(frames().documentPos(viewportPos))) {
                QToolTip::showText(help->globalPos(), plainToolTip(format.property(MsgStatusText).toString()), this);
                return true;
            }
        }
    }
    // Anywhere else, a tip still showing from a status row is taken down.
    QToolTip::hideText();
    event->ignore();
    return false;
}

void MessageBrowser::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu is owned here and deleted once exec() returns; a null from menuAt() shows none.
    std::unique_ptr<QMenu> menu(menuAt(event->pos(), event->globalPos()));
    if (menu)
        menu->exec(event->globalPos());
}
