// What the user does with the view: its menu, presses and clicks on cards,
// double clicks on pictures and avatars, tool tips, and opening messages that
// must be signed for.
#include "styletextbrowser.h"

#include "Network/filesocketforchat.h"
#include "Text/movieregistry.h"
#include "Text/styledocumentlayout.h"
#include "Text/textframes.h"
#include "View/plaintooltip.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMovie>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolTip>

#include <memory>

namespace {

QDateTime systemClock()
{
    return QDateTime::currentDateTime();
}

QDateTime (*viewClock)() = systemClock;

} // namespace

void StyleTextBrowser::setClock(QDateTime (*now)())
{
    viewClock = now ? now : systemClock;
}

FrameLocator StyleTextBrowser::frames() const
{
    return FrameLocator(*this, *m_layout);
}

QTextFrame *StyleTextBrowser::frameUnder(const QPoint &viewportPos) const
{
    return cursorForPosition(viewportPos).currentFrame();
}

QMenu *StyleTextBrowser::createContextMenu(const QPoint &viewportPos, const QPoint &globalPos)
{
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
        const bool inside = r.x() + 35 <= pos.x() && pos.x() <= r.x() + r.width() - 33
            && pos.y() <= r.y() + r.height() - 6;
        if (inside) {
            const QTextCharFormat object = frames().formatAt(viewportPos);
            const int type = object.objectType();
            if ((type == QTextFormat::ImageObject || type == GifObjectType)
                && !emoticonMap()->contains(object.toImageFormat().name())) {
                QAction *action = menu->addAction(tr("Add to face list"), this, &StyleTextBrowser::onAddToFace);
                action->setData(msgId);
            }
            if (side == SideOwn) {
                if (format.property(MsgState).toInt() == MessageState::Failed) {
                    menu->addAction(tr("Resend"), this, &StyleTextBrowser::onResend)->setData(msgId);
                } else if (format.property(MsgTime).toDateTime().msecsTo(viewClock()) < WithdrawLimitMsecs) {
                    menu->addAction(tr("Withdraw"), this, &StyleTextBrowser::onWithDraw)->setData(msgId);
                }
            }
        } else if (side == SidePeer) {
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
    if (m_chatActions && !msgId.isEmpty()) {
        QTextFrame *under = frameUnder(viewportPos);
        if (!under || under->frameFormat().property(MsgKind).toInt() != KindLink)
            menu->addAction(tr("Add to mycollection"), this, &StyleTextBrowser::onAddCollection)->setData(msgId);
    }
    return menu.release();
}

void StyleTextBrowser::contextMenuEvent(QContextMenuEvent *event)
{
    std::unique_ptr<QMenu> menu(createContextMenu(event->pos(), event->globalPos()));
    if (menu)
        menu->exec(event->globalPos());
}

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
    if ((kind == KindFile || kind == KindFolder) && format.hasProperty(MsgProgress)) {
        // A file still on its way is cancelled, not withdrawn.
        for (auto it = m_transfers.constBegin(); it != m_transfers.constEnd(); ++it) {
            if (it.key()->transferId == msgId) {
                it.key()->cancelRequested = true;
                break;
            }
        }
        return;
    }
    emit sgnWithdraw(msgId);
}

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

void StyleTextBrowser::mousePressEvent(QMouseEvent *event)
{
    QTextFrame *frame = frameUnder(event->pos());
    if (frame && frame != document()->rootFrame()
        && frame->frameFormat().property(MsgKind).toInt() == KindVoice) {
        const QRectF r = frames().frameRect(frame);
        const int top = m_isGroup ? 19 : 1;
        const int bottom = m_isGroup ? 22 : 4;
        if (!QRectF(r.x() + 35, r.y() + top, r.width() - 68, r.height() - bottom)
                 .contains(frames().documentPos(event->pos())))
            frame = nullptr;
    }
    m_pressedFrame = frame;
    GIFTextBrowser::mousePressEvent(event);
}

void StyleTextBrowser::mouseReleaseEvent(QMouseEvent *event)
{
    QTextFrame *frame = frameUnder(event->pos());
    if (m_pressedFrame && frame == m_pressedFrame && isLiveFrame(frame)) {
        const QTextFrameFormat format = frame->frameFormat();
        if (format.property(MsgKind).toInt() == KindVoice) {
            toggleVoice(frame);
        } else if (format.property(MsgState).toInt() == MessageState::Failed) {
            const QRectF r = frames().frameRect(frame);
            const QRect icon(int(r.x() + format.leftMargin() - 20),
                             int(r.y() + r.height() - format.bottomMargin() - format.border() - 16), 18, 18);
            const QPoint at(event->pos().x(), event->pos().y() + verticalScrollBar()->value());
            if (icon.contains(at))
                restartSending(frame);
        }
    }
    m_pressedFrame = nullptr;
    GIFTextBrowser::mouseReleaseEvent(event);
}

void StyleTextBrowser::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QTextCharFormat object = frames().formatAt(event->pos());
    if (object.objectType() == QTextFormat::ImageObject) {
        const QString name = object.toImageFormat().name();
        const int kind = object.property(MsgKind).toInt();
        if (kind == KindVideo) {
            openLocalFile(name);
        } else if (kind != KindLink && !name.isEmpty()) {
            const QVariant resource = document()->resource(QTextDocument::ImageResource, QUrl(name));
            if (m_context.windows.showPicture)
                m_context.windows.showPicture({resource.value<QImage>(), name, pictureFile(name)}, this,
                                              [this](const QString &shown, bool next) {
                                                  return pictureBeside(shown, next);
                                              });
            return;
        }
    }
    const QPointF pos = frames().documentPos(event->pos());
    if (m_isGroup) {
        if (QTextFrame *frame = frames().frameAt(pos)) {
            const QRectF r = frames().frameRect(frame);
            if (frame->frameFormat().property(MsgSide).toInt() == SidePeer
                && QRect(int(r.x()) + 1, int(r.y()) + 9, 28, 28).contains(pos.toPoint())) {
                emit headDoubleClick(frame->frameFormat().property(MsgSender).toString());
                return;
            }
        }
    }
    QTextFrame *frame = frameUnder(event->pos());
    if (frame && frame != document()->rootFrame()) {
        const QTextFrameFormat format = frame->frameFormat();
        if (format.property(MsgState).toInt() != MessageState::Signed && format.property(MsgSide).toInt() == SidePeer
            && (format.property(MsgFlags).toInt() & DisplayMustSign))
            emit viewSignMessage(frame);
    }
    GIFTextBrowser::mouseDoubleClickEvent(event);
}

void StyleTextBrowser::onViewSignMessage(QTextFrame *frame)
{
    if (m_isGroup || !isLiveFrame(frame))
        return;
    if (!m_context.windows.confirmSign || !m_context.windows.confirmSign(this) || !isLiveFrame(frame))
        return;
    QTextFrameFormat format = frame->frameFormat();
    const QString msgId = format.property(MsgId).toString();
    const QString senderId = format.property(MsgSender).toString();
    QString body;
    if (!m_context.store || !m_context.store->messageBody(senderId, msgId, &body))
        return;
    format.setProperty(MsgState, int(MessageState::Signed));
    format.clearProperty(MsgNoSelection);
    m_context.store->markSigned(msgId);
    frame->setFrameFormat(format);
    clearFrameText(frame);
    QTextCursor cursor(frame);
    insertMessage(cursor, msgId, senderId, body, MessageState::Signed);
}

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
    if (wanted < 0 || wanted >= names.size())
        return ShownPicture();
    const QString wantedName = names.at(wanted);
    const QImage image = document()->resource(QTextDocument::ImageResource, QUrl(wantedName)).value<QImage>();
    if (image.isNull())
        return ShownPicture();
    return {image, wantedName, pictureFile(wantedName)};
}

bool StyleTextBrowser::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return GIFTextBrowser::event(event);
    auto *help = static_cast<QHelpEvent *>(event);
    const QPoint viewportPos = viewport()->mapFromParent(help->pos());
    QTextFrame *frame = frameUnder(viewportPos);
    if (frame && frame != document()->rootFrame()) {
        const QTextFrameFormat format = frame->frameFormat();
        if (format.property(MsgKind).toInt() == KindFile && format.property(MsgDone).toBool()) {
            const QRectF r = frames().frameRect(frame);
            const QRectF status(r.x() + 85, r.y() + (m_isGroup ? 47 : 29), r.width() - 122, 18);
            if (status.contains(frames().documentPos(viewportPos))) {
                QToolTip::showText(help->globalPos(), plainToolTip(format.property(MsgStatusText).toString()), this);
                return true;
            }
        }
    }
    QToolTip::showText(help->globalPos(), QString());
    event->ignore();
    return false;
}
