// What the user does with the view: its menu, presses and clicks on cards,
// double clicks on pictures and avatars, tool tips, and opening messages that
// must be signed for.
#include "styletextbrowser.h"

#include "Network/filesocketforchat.h"
#include "Text/movieregistry.h"
#include "Text/styledocumentlayout.h"
#include "Text/textframes.h"

#include <QAction>
#include <QMenu>
#include <QMovie>
#include <QScrollBar>
#include <QTextBlock>

#include <memory>

namespace {

QDateTime systemClock()
{
    return QDateTime::currentDateTime();
}

// The time against which the withdraw limit is measured. It is replaceable through setClock(),
// which turns null back into the system clock.
QDateTime (*viewClock)() = systemClock;

} // namespace

void StyleTextBrowser::setClock(QDateTime (*now)())
{
    viewClock = now ? now : systemClock;
}

// Builds the menu for what lies under the pointer: a selection gives Copy, a card gives its own
// actions, and the general entries follow. The result is null when the press hit a peer's avatar,
// which emits headClick instead. Otherwise the caller receives the menu.
QMenu *StyleTextBrowser::createContextMenu(const QPoint &viewportPos, const QPoint &globalPos)
{
    // The unique_ptr destroys the menu on the early null return; without it the unused menu would
    // live on as a child of the view.
    auto menu = std::make_unique<QMenu>(this);
    QString msgId;
    const QPointF pos = frames().documentPos(viewportPos);
    if (textCursor().hasSelection()) {
        menu->addAction(tr("Copy"), this, &QTextEdit::copy);
    } else if (QTextFrame *frame = frames().frameAt(pos)) {
        const QTextFrameFormat format = frame->frameFormat();
        msgId = format.property(MsgId).toString();
        const QRectF r = frames().frameRect(frame);
        const int side = format.property(MsgSide).toInt();
        // The bubble is the frame less 35 on the left, 33 on the right and 6 at the bottom. In a
        // frame at x 0 that is 400 wide, x from 35 to 367 counts as inside.
        const bool inside = r.x() + 35 <= pos.x() && pos.x() <= r.x() + r.width() - 33
            && pos.y() <= r.y() + r.height() - 6;
        if (inside) {
            const QTextCharFormat object = frames().formatAt(viewportPos);
            // Emoticons are image objects as well, so they are excluded by name.
            const int type = object.objectType();
            if ((type == QTextFormat::ImageObject || type == GifObjectType)
                && !emoticonMap()->contains(object.toImageFormat().name())) {
                QAction *action = menu->addAction(tr("Add to face list"), this, &StyleTextBrowser::onAddToFace);
                action->setData(msgId);
            }
            if (side == SideOwn) {
                // A failed message offers Resend in place of Withdraw. For the others the age
                // decides; a message time ahead of the clock gives a negative age and passes too.
                if (format.property(MsgState).toInt() == MessageState::Failed) {
                    menu->addAction(tr("Resend"), this, &StyleTextBrowser::onResend)->setData(msgId);
                } else if (format.property(MsgTime).toDateTime().msecsTo(viewClock()) < WithdrawLimitMsecs) {
                    menu->addAction(tr("Withdraw"), this, &StyleTextBrowser::onWithDraw)->setData(msgId);
                }
            }
        } else if (side == SidePeer) {
            // The avatar is a 28 by 28 square at the frame's left edge. It sits 8 pixels lower in
            // a group, and otherDoubleClick() repeats the group offset of 9.
            const int d = m_isGroup ? 9 : 1;
            if (QRect(int(r.x()) + 1, int(r.y()) + d, 28, 28).contains(pos.toPoint())) {
                emit headClick(globalPos, format.property(MsgSender).toString());
                return nullptr;
            }
        }
    }
    menu->addSeparator();
    const bool hasText = !document()->toPlainText().isEmpty();
    menu->addAction(tr("Select All"), this, &QTextEdit::selectAll)->setEnabled(hasText);
    if (hasText && m_chatActions)
        menu->addAction(tr("Clear Screen"), this, &StyleTextBrowser::sgnClearChat);
    // The id is still empty when text is selected or no card was hit, so neither case offers the
    // collection.
    if (m_chatActions && !msgId.isEmpty()) {
        QTextFrame *under = frameUnder(viewportPos);
        if (!under || under->frameFormat().property(MsgKind).toInt() != KindLink)
            menu->addAction(tr("Add to mycollection"), this, &StyleTextBrowser::onAddCollection)->setData(msgId);
    }
    return menu.release();
}

QMenu *StyleTextBrowser::menuAt(const QPoint &viewportPos, const QPoint &globalPos)
{
    return createContextMenu(viewportPos, globalPos);
}

// Works only inside a slot started by a menu action, since sender() is then the QAction whose data
// createContextMenu() filled with the message id. Any other caller gets an empty string.
QString StyleTextBrowser::actionMessageId() const
{
    auto *action = qobject_cast<QAction *>(sender());
    return action ? action->data().toString() : QString();
}

void StyleTextBrowser::onAddToFace()
{
    if (qobject_cast<QAction *>(sender()))
        emit sgnAddFaceFile(actionMessageId());
}

void StyleTextBrowser::onAddCollection()
{
    if (!qobject_cast<QAction *>(sender()))
        return;
    // With no offline callback set the view counts as online and the signal goes out.
    if (m_context.offline && m_context.offline()) {
        if (m_context.windows.collectFailed)
            m_context.windows.collectFailed();
        return;
    }
    emit sgnAddToMyCollection(actionMessageId());
}

void StyleTextBrowser::onResend()
{
    const QString msgId = actionMessageId();
    if (msgId.isEmpty())
        return;
    if (QTextFrame *frame = frameOf(msgId))
        restartSending(frame);
}

void StyleTextBrowser::onWithDraw()
{
    const QString msgId = actionMessageId();
    QTextFrame *frame = frameOf(msgId);
    if (!frame)
        return;
    const QTextFrameFormat format = frame->frameFormat();
    const int kind = format.property(MsgKind).toInt();
    // A file card without MsgProgress has no transfer under way, so it falls through and is
    // withdrawn like any other message.
    if ((kind == KindFile || kind == KindFolder) && format.hasProperty(MsgProgress)) {
        // A file still on its way is cancelled, not withdrawn.
        for (auto it = m_transfers.constBegin(); it != m_transfers.constEnd(); ++it) {
            if (it.key()->transferId == msgId) {
                // This only asks the transfer to stop. The card changes later, when the thread
                // ends and onThreadFinished() runs.
                it.key()->cancelRequested = true;
                break;
            }
        }
        return;
    }
    emit sgnWithdraw(msgId);
}

// Shared by the menu entry and the click on the failure icon. The old spinner is dropped before
// the format is read, because the format is written back whole and an earlier copy could bring the
// old spinner's entry back.
void StyleTextBrowser::restartSending(QTextFrame *frame)
{
    dropSpinner(frame);
    QMovie *spinner = createSpinner();
    QTextFrameFormat format = frame->frameFormat();
    format.setProperty(MsgSpinner, MovieRegistry::toVariant(spinner));
    format.setProperty(MsgState, int(MessageState::Sending));
    frame->setFrameFormat(format);
    startSpinner(spinner, frame);
    emit sgnResend(format.property(MsgId).toString());
}

// Returns the frame that a press counts for, or null when a voice card is hit outside its bubble.
// Null, the root frame and other kinds of card come back unchanged.
QTextFrame *StyleTextBrowser::pressTarget(QTextFrame *frame, const QPoint &viewportPos) const
{
    if (!frame || frame == document()->rootFrame() || frame->frameFormat().property(MsgKind).toInt() != KindVoice)
        return frame;
    // A voice card plays from its bubble only.
    const QRectF r = frames().frameRect(frame);
    const int top = m_isGroup ? 19 : 1;
    const int bottom = m_isGroup ? 22 : 4;
    // In a group, a voice card 300 wide and 80 high has a bubble of 232 by 58 that starts 35 in
    // and 19 down.
    if (!QRectF(r.x() + 35, r.y() + top, r.width() - 68, r.height() - bottom)
             .contains(frames().documentPos(viewportPos)))
        return nullptr;
    return frame;
}

void StyleTextBrowser::frameClicked(QTextFrame *frame, const QPoint &viewportPos)
{
    const QTextFrameFormat format = frame->frameFormat();
    if (format.property(MsgKind).toInt() == KindVoice) {
        toggleVoice(frame);
    } else if (format.property(MsgState).toInt() == MessageState::Failed) {
        const QRectF r = frames().frameRect(frame);
        // The hit box of the failure icon, left of the bubble and near its bottom. With a left
        // margin of 35 it starts 15 pixels into the frame.
        const QRect icon(int(r.x() + format.leftMargin() - 20),
                         int(r.y() + r.height() - format.bottomMargin() - format.border() - 16), 18, 18);
        // The icon's rectangle is in document coordinates, so the scroll offset is added to the
        // viewport position before they are compared.
        const QPoint at(viewportPos.x(), viewportPos.y() + verticalScrollBar()->value());
        if (icon.contains(at))
            restartSending(frame);
    }
}

bool StyleTextBrowser::pictureDoubleClicked(const PictureHit &picture)
{
    // A link card opens its page with a single click.
    if (picture.kind == KindLink)
        return false;
    // A picture its message's budget held back is shown when asked for.
    if (showHeldPicture(picture.name))
        return true;
    const QVariant resource = document()->resource(QTextDocument::ImageResource, QUrl(picture.name));
    // The callback lets the picture window step to neighbours through pictureBeside(). It captures
    // this view, so it must not be called once the view is gone.
    if (m_context.windows.showPicture)
        m_context.windows.showPicture({resource.value<QImage>(), picture.name, pictureFile(picture.name)}, this,
                                      [this](const QString &shown, bool next) { return pictureBeside(shown, next); });
    return true;
}

// Avatars react only in a group. A peer's message that must be signed and is not yet signed emits
// viewSignMessage, yet the result stays false as for a click that hit nothing.
bool StyleTextBrowser::otherDoubleClick(const QPoint &viewportPos)
{
    const QPointF pos = frames().documentPos(viewportPos);
    if (m_isGroup) {
        if (QTextFrame *frame = frames().frameAt(pos)) {
            const QRectF r = frames().frameRect(frame);
            if (frame->frameFormat().property(MsgSide).toInt() == SidePeer
                && QRect(int(r.x()) + 1, int(r.y()) + 9, 28, 28).contains(pos.toPoint())) {
                emit headDoubleClick(frame->frameFormat().property(MsgSender).toString());
                return true;
            }
        }
    }
    QTextFrame *frame = frameUnder(viewportPos);
    if (frame && frame != document()->rootFrame()) {
        const QTextFrameFormat format = frame->frameFormat();
        if (format.property(MsgState).toInt() != MessageState::Signed && format.property(MsgSide).toInt() == SidePeer
            && (format.property(MsgFlags).toInt() & DisplayMustSign))
            emit viewSignMessage(frame);
    }
    return false;
}

// Replaces the card's content with the message that openSigned() delivers. The Signed state keeps
// otherDoubleClick() from asking again; in a group, or when opening fails, the card stays as it
// was.
void StyleTextBrowser::onViewSignMessage(QTextFrame *frame)
{
    SignedMessage message;
    if (m_isGroup || !openSigned(frame, &message))
        return;
    QTextFrameFormat format = frame->frameFormat();
    format.setProperty(MsgState, int(MessageState::Signed));
    format.clearProperty(MsgNoSelection);
    frame->setFrameFormat(format);
    clearFrameText(frame);
    QTextCursor cursor(frame);
    insertMessage(cursor, message.msgId, message.senderId, message.body, MessageState::Signed);
}

// The names come from the document's table of formats, not from a walk through the text, so their
// order is the order of that table.
QStringList StyleTextBrowser::pictureNames() const
{
    QStringList names;
    const QVector<QTextFormat> formats = document()->allFormats();
    for (const QTextFormat &format : formats) {
        // Video previews and link cards are pictures of cards, not of messages.
        if (format.objectType() != QTextFormat::ImageObject || format.hasProperty(MsgKind))
            continue;
        const QString name = format.toImageFormat().name();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

ShownPicture StyleTextBrowser::pictureBeside(const QString &name, bool next) const
{
    const QStringList names = pictureNames();
    const int current = names.lastIndexOf(name);
    // Only the view that holds the picture answers.
    if (current < 0)
        return ShownPicture();
    const int wanted = next ? current + 1 : current - 1;
    // There is no wrap-around: with three names, next from index 2 wants 3 and previous from index
    // 0 wants -1, and both give an empty picture.
    if (wanted < 0 || wanted >= names.size())
        return ShownPicture();
    const QString wantedName = names.at(wanted);
    const QImage image = document()->resource(QTextDocument::ImageResource, QUrl(wantedName)).value<QImage>();
    // A neighbour without a loaded image also ends the step; it is not skipped in favour of the
    // one after it.
    if (image.isNull())
        return ShownPicture();
    return {image, wantedName, pictureFile(wantedName)};
}
