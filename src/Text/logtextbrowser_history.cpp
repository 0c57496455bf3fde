// Whole messages in the favourites viewer, as a chat history shows them:
// header lines, day dividers, tips, link, upload, voice and video cards, and
// the state updates of shown messages.
#include "logtextbrowser.h"

#include "Data/appsettings.h"
#include "Data/boundedxml.h"
#include "Network/transferpaths.h"
#include "Platform/mediamodule.h"
#include "Network/chattransferkeeper.h"
#include "Text/durationprobequeue.h"
#include "Text/bubblepalette.h"
#include "Text/linkcard.h"
#include "Text/messagefiles.h"
#include "Text/styletextbrowser.h"
#include "Text/textframes.h"
#include "Text/videocardpictures.h"
#include "Text/vmfbody.h"
#include "View/viewlog.h"

#include <QDomDocument>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

namespace {

int pixelRatio()
{
    // The ratio is cut to a whole number and never falls below 1: 1.5 gives 1 and 2.0 gives 2.
    // Without an application object it is 1.
    return qMax(1, qGuiApp ? int(qGuiApp->devicePixelRatio()) : 1);
}

QPixmap iconPixmap(const QIcon &icon)
{
    return icon.pixmap(QSize(32, 32));
}

} // namespace

// Compares calendar days, not elapsed time: 23:59 followed by 00:01 gets a divider. An earlier day
// gets one as well, since the test is for inequality. Calling it again with the same time adds
// nothing, which lets the card methods call it before beginInsertFrame does so itself.
void LogTextBrowser::checkTime(const QDateTime &time)
{
    if (time.date() != m_lastTime.date())
        insertTip(time.toString(QStringLiteral("yyyy-MM-dd")));
    m_lastTime = time;
}

// The tip is a top-level frame of its own, so the cursor must be outside any message frame when
// this is called.
void LogTextBrowser::insertTip(const QString &text)
{
    QTextFrameFormat format;
    format.setBorder(1);
    format.setPadding(4);
    format.setProperty(LogSide, SideTip);
    format.setPosition(QTextFrameFormat::InFlow);
    format.setWidth(QTextLength(QTextLength::VariableLength, 0));
    format.setTopMargin(2);
    format.setBottomMargin(1);
    m_cursor.insertFrame(format);
    m_cursor.insertText(text);
    // insertFrame leaves the cursor inside the new frame. Moving to the end of the document steps
    // out of it, otherwise the next message would be nested in the tip.
    m_cursor.movePosition(QTextCursor::End);
    scrollToBottom();
}

void LogTextBrowser::appendTipMessage(LogTextBrowser::Tip_State state, const QString &text)
{
    QTextFrameFormat format;
    format.setBorder(1);
    format.setPadding(4);
    format.setProperty(LogSide, SideIconTip);
    // For these tips LogState holds a Tip_State, not a MessageState; LogSide tells which of the
    // two meanings applies.
    format.setProperty(LogState, int(state));
    format.setPosition(QTextFrameFormat::InFlow);
    format.setWidth(QTextLength(QTextLength::VariableLength, 0));
    format.setLeftMargin(20);
    format.setBottomMargin(2);
    m_cursor.insertFrame(format);
    m_cursor.insertText(text);
    m_cursor.movePosition(QTextCursor::End);
    scrollToBottom();
}

// Writes the frame and its header line and leaves the cursor in an empty block below, still inside
// the frame. The caller adds the content there and must then move the cursor to the end, or the
// next message lands inside this one.
void LogTextBrowser::beginInsertFrame(const QString &msgId, const QString &senderName, const QDateTime &time,
                                      const QString &senderId, bool received, MessageState::State state,
                                      int flags)
{
    checkTime(time);
    // A name in the map wins over the one that came with the message. The result goes into both
    // the header and LogSenderName.
    const QString shown = m_nameMap && m_nameMap->contains(senderId) ? m_nameMap->value(senderId) : senderName;
    QTextFrameFormat format;
    format.setBorder(1);
    format.setPadding(3);
    format.setPosition(QTextFrameFormat::InFlow);
    format.setWidth(QTextLength(QTextLength::VariableLength, 0));
    format.setTopMargin(1);
    format.setBottomMargin(2);
    format.setRightMargin(24);
    format.setProperty(MsgTime, time);
    format.setProperty(MsgSender, senderId);
    format.setProperty(LogSide, received ? SidePeer : SideOwn);
    format.setProperty(LogState, int(state));
    format.setProperty(LogFlags, flags);
    format.setProperty(LogSenderName, shown);
    format.setProperty(MsgId, msgId);
    QTextFrame *frame = m_cursor.insertFrame(format);
    // Only these three states are registered for lookup by id here. A frame inserted as Read is
    // not found by the later state updates unless the caller records a frame itself.
    if (state == MessageState::Unread || state == MessageState::Sending || state == MessageState::Failed)
        recordFrame(msgId, frame);
    QTextCharFormat header;
    header.setForeground(QBrush(received ? QColor(0, 0, 255) : QColor(90, 202, 77), Qt::SolidPattern));
    m_cursor.insertText(shown + QLatin1Char(' ') + time.toString(QStringLiteral("hh:mm:ss")), header);
    m_cursor.movePosition(QTextCursor::EndOfBlock);
    // The body starts in a new block with the default format, so the header's colour does not run
    // on into the message.
    m_cursor.insertBlock();
    m_cursor.setCharFormat(m_defaultCharFormat);
}

void LogTextBrowser::endInsertFrame()
{
    m_cursor.movePosition(QTextCursor::End);
}

// Shows one stored message by walking the direct children of its XML body in order. Text, mentions
// and pictures share one message frame, opened on first need; file, voice and video elements close
// it and insert frames of their own.
void LogTextBrowser::appendMessage(const QString &msgId, const QString &senderId, const QDateTime &time,
                                   const QString &senderName, const QString &body, MessageState::State state,
                                   bool own, int flags)
{
    // Without an id the body is not parsed as XML but shown as it stands, as a tip.
    if (msgId.isEmpty()) {
        insertTip(body);
        scrollToBottom();
        return;
    }
    // A message that must be signed and has not been shows only this line; its body is not even
    // parsed. The frame is inserted as Unread whatever state was passed, which also gets it
    // registered by id.
    if (!own && (flags & MustSignFlag) && int(state) != SignedState) {
        beginInsertFrame(msgId, senderName, time, senderId, true, MessageState::Unread, flags);
        m_cursor.insertText(tr("You have a new secret message, click to view"));
        m_cursor.movePosition(QTextCursor::End);
        return;
    }
    QDomDocument dom;
    // A body that does not parse leaves no trace in the view, not even a day divider, because no
    // frame has been opened yet.
    if (!BoundedXml::setContent(dom, body, lcView()))
        return;
    // Carries the message's data together with the open-frame flag and the cut notice, so the
    // helpers below can share them through the whole walk.
    HistoryRender render{msgId, senderId, senderName, time, state, own, flags};
    render.cut = CutNotice::of(dom.documentElement());
    // A refused body still gets its header, with one notice line in place of the content.
    if (render.cut.refused) {
        openHistoryFrame(render);
        m_cursor.insertText(CutNotice::refusedLine(), noticeFormat());
        closeHistoryFrame(render);
        return;
    }
    // Declared outside the loop so that the count runs over all Text elements of the message and
    // does not start again with each one.
    EmoticonCount emoticons;
    QDomElement element = dom.documentElement().firstChildElement();
    for (; !element.isNull(); element = element.nextSiblingElement()) {
        const QString tag = element.tagName();
        if (tag == QLatin1String("at")) {
            openHistoryFrame(render);
            const QString text = element.text();
            // The part between the first and second semicolon is the name: "17;Bob" shows "@Bob".
            // Without a semicolon the whole text is used.
            const QString name = text.contains(QLatin1Char(';')) ? text.section(QLatin1Char(';'), 1, 1) : text;
            m_cursor.insertText(QStringLiteral("@") + name);
        } else if (tag == QLatin1String("Text")) {
            openHistoryFrame(render);
            renderLinkedText(m_cursor, render.cut.takeChars(element.text()), &emoticons);
        } else if (tag == QLatin1String("File")) {
            // False ends the walk, which happens for a received voice message. The element then
            // still points at it, and countOffersAfter can count from there; after a full walk it
            // is null.
            if (!renderHistoryFile(element, render))
                break;
        } else if (tag == QLatin1String("app")) {
            renderApp(element, render);
        }
    }
    // The offers after the end of the walk are not shown: the user learns
    // how many there were.
    render.cut.countOffersAfter(element);
    // Has to run before the frame is closed, so the notice can join the message it belongs to.
    insertCutLines(render);
    closeHistoryFrame(render);
}

void LogTextBrowser::insertCutLines(HistoryRender &render)
{
    const QStringList lines = render.cut.lines();
    if (lines.isEmpty())
        return;
    QTextCharFormat format = noticeFormat();
    format.setForeground(QBrush(BubblePalette::midGrey, Qt::SolidPattern));
    // An open frame gets the notice in a new block below its content. If the message only produced
    // cards or nothing at all, a frame is opened for it, as Read and without flags, so it is not
    // registered for state updates.
    if (render.frameOpen)
        m_cursor.insertBlock();
    else
        openHistoryFrame(render, int(MessageState::Read), 0);
    // Line separators keep all lines in one block, and so in one paragraph with one format.
    m_cursor.insertText(lines.join(QChar::LineSeparator), format);
}

// Does nothing while a frame is open, so the state and flags of the first call hold for the whole
// frame.
void LogTextBrowser::openHistoryFrame(HistoryRender &render, int state, int flags)
{
    if (render.frameOpen)
        return;
    // A state below -1 stands for the message's own state, while -1 is passed on as a value. For
    // the flags, any negative number selects the message's own.
    beginInsertFrame(render.msgId, render.senderName, render.time, render.senderId, !render.own,
                     MessageState::State(state < -1 ? int(render.state) : state), flags < 0 ? render.flags : flags);
    render.frameOpen = true;
}

// Puts the cursor back at the end of the document, so that a card inserted next stands beside the
// message frame and not inside it. Does nothing when no frame is open.
void LogTextBrowser::closeHistoryFrame(HistoryRender &render)
{
    if (!render.frameOpen)
        return;
    render.frameOpen = false;
    m_cursor.movePosition(QTextCursor::End);
}

// Returns whether the walk over the message should go on. Host, port and file id are kept in
// render, while the type, name and size are read from members that readFileElement fills, so they
// hold only until the next element is read.
bool LogTextBrowser::renderHistoryFile(const QDomElement &element, HistoryRender &render)
{
    readFileElement(element, &render.host, &render.port, &render.fileId);
    const bool received = !render.own;
    const int type = m_fileType;
    // An element that is not admitted is skipped, but the walk goes on with the next one.
    if (!render.cut.admitFile(type))
        return true;
    // A received file or folder is looked up by message id alone. The other cases need the name
    // too, since one message can hold several pictures, each with its own path.
    const QString localPath = received && (type == VmfBody::File || type == VmfBody::Folder)
        ? MessageFiles::pathByMessage(m_context.store, render.msgId)
        : MessageFiles::pathByMessageAndName(m_context.store, render.msgId, m_fileName);
    switch (type) {
    case VmfBody::File:
    case VmfBody::Folder:
        closeHistoryFrame(render);
        if (received) {
            struct_DownInfo info;
            info.ip = render.host;
            info.port = render.port;
            info.fileId = render.fileId;
            info.senderId = render.senderId;
            info.time = render.time;
            info.msgId = render.msgId;
            info.fileName = m_fileName;
            info.size = m_fileSize.toULongLong();
            info.isFolder = type == VmfBody::Folder;
            // A known local path is what makes the card count as done: it then shows Open links,
            // otherwise Download or Cancel.
            addCancelDownload(info, localPath, !localPath.isEmpty(), false);
            m_cursor.movePosition(QTextCursor::End);
        } else {
            addFinishUpload(render.msgId, render.senderName, render.senderId, m_fileName, localPath,
                            m_fileSize.toULongLong(), render.time, render.state, type == VmfBody::Folder);
        }
        return true;
    case VmfBody::Picture:
        // A received picture opens its frame as Read and without flags, an own one with the
        // message's state. If text before it has already opened the frame, these values have no
        // effect.
        openHistoryFrame(render, received ? int(MessageState::Read) : int(render.state), 0);
        // A received picture without a stored path is still inserted, with an empty path and the
        // last argument set. An own picture without one leaves just the frame.
        if (!localPath.isEmpty())
            insertPictureFile(m_cursor, localPath, m_fileName, false);
        else if (received)
            insertPictureFile(m_cursor, QString(), m_fileName, true);
        return true;
    case VmfBody::Voice:
        closeHistoryFrame(render);
        // With no stored recording a notice naming the file takes the place of the card.
        if (localPath.isEmpty()) {
            beginInsertFrame(render.msgId, render.senderName, render.time, render.senderId, received, render.state,
                             0);
            m_cursor.insertText(tr("Voice failed download %0").arg(m_fileName), noticeFormat());
            m_cursor.movePosition(QTextCursor::End);
        } else {
            addVoice(render.msgId, render.senderName, render.senderId, localPath, localPath, render.time,
                     render.own, render.state);
        }
        // A received voice message ends the walk, so elements after it are not rendered and are
        // left to countOffersAfter. An own one lets it continue.
        return !received;
    case VmfBody::Video:
        closeHistoryFrame(render);
        // A video in the history is shown as a line of text only; addVideo is not used on this
        // path.
        beginInsertFrame(render.msgId, render.senderName, render.time, render.senderId, received, render.state, 0);
        m_cursor.insertText(tr("Received a video message, view it on your phone"), noticeFormat());
        m_cursor.movePosition(QTextCursor::End);
        return true;
    default:
        return true;
    }
}

void LogTextBrowser::renderApp(const QDomElement &element, HistoryRender &render)
{
    const LinkCard::Fields app = LinkCard::readFields(element, QLatin1String("url"));
    // The card appears at once with a built-in picture. The app's own icon is requested
    // afterwards, with the card passed along as the place it belongs to.
    QTextFrame *card = addLinkMessage(QImage(QStringLiteral(":/images/Main/plugin.png")), app.title, app.desc,
                                      app.address, app.ext, render.msgId, render.senderName, render.senderId,
                                      render.time, render.own);
    m_linkIcons->fetch(app.icon, card);
}

// Common base of the cards that sit inside a message frame. MsgKind is set here, and the state
// updates read it later to tell cards from text.
QTextFrameFormat LogTextBrowser::historyCardFormat(int kind, qreal padding, bool variableWidth)
{
    QTextFrameFormat format;
    format.setBorder(1);
    format.setPadding(padding);
    format.setPosition(QTextFrameFormat::InFlow);
    format.setTopMargin(1);
    if (variableWidth)
        format.setWidth(QTextLength(QTextLength::VariableLength, 0));
    format.setProperty(MsgKind, kind);
    return format;
}

// The title takes the top 24 pixels over the full width; below it the icon stands at the left and
// the description starts at x = 46, leaving 210 - 46 = 164 pixels for it. The size must agree with
// the width and height that addLinkMessage gives the image.
QImage LogTextBrowser::drawLinkCard(const QImage &icon, const QString &title, const QString &desc, bool antialias)
{
    LinkCard::CardLook look;
    look.size = QSize(210, 84);
    look.icon = QRect(QPoint(0, 26), LinkIconSize);
    look.titleSevenths = 1;
    look.title = QRect(0, 0, 210, 24);
    look.description = QRect(46, 24, 210 - 46, 61);
    look.lineWidth = 162;
    return LinkCard::drawCard(look, icon, title, desc, antialias ? QPainter::Antialiasing : QPainter::TextAntialiasing);
}

// Nests a card frame in a message frame. The outer one is inserted as Read and so is not
// registered, which leaves the id to the card.
QTextFrame *LogTextBrowser::addLinkMessage(const QImage &icon, const QString &title, const QString &description,
                                           const QString &url, const QString &, const QString &msgId,
                                           const QString &senderName, const QString &senderId,
                                           const QDateTime &time, bool own)
{
    checkTime(time);
    beginInsertFrame(msgId, senderName, time, senderId, !own, MessageState::Read, 0);
    QTextFrameFormat format = historyCardFormat(KindLink, 4, false);
    TextFrames::setCardIdentity(format, msgId, time, senderId);
    format.setProperty(LogSide, own ? SideOwn : SidePeer);
    format.setProperty(MsgCardName, title);
    // The properties of file cards are reused here: MsgFileId holds the description and
    // MsgStatusText the address. Code reading them has to check MsgKind first.
    format.setProperty(MsgFileId, description);
    format.setProperty(MsgStatusText, url);
    QTextFrame *card = m_cursor.insertFrame(format);
    recordFrame(msgId, card);
    // The drawn picture is stored in the document under the message id, and the image format below
    // refers to it by the same name. It is added before the image is inserted, so the layout can
    // find it.
    document()->addResource(QTextDocument::ImageResource, QUrl(msgId), drawLinkCard(icon, title, description, false));
    QTextImageFormat image;
    image.setName(msgId);
    image.setWidth(210);
    image.setHeight(84);
    image.setProperty(MsgKind, KindLink);
    image.setAnchor(true);
    image.setAnchorHref(url);
    m_cursor.insertImage(image);
    m_cursor.movePosition(QTextCursor::End);
    scrollToBottom();
    return card;
}

// Shows an own upload as a message frame with a header and a file card nested in it. The open
// links appear only if a local path is known.
void LogTextBrowser::addFinishUpload(const QString &msgId, const QString &senderName, const QString &senderId,
                                     const QString &fileName, const QString &localPath, quint64 size,
                                     const QDateTime &time, MessageState::State state, bool folder)
{
    checkTime(time);
    beginInsertFrame(msgId, senderName, time, senderId, false, state, 0);
    QTextFrameFormat format = historyCardFormat(folder ? KindFolder : KindFile, 1, true);
    TextFrames::setUploadedFile(format, fileName, size, msgId, time, senderId, tr("File is uploaded"));
    format.setProperty(LogState, int(state));
    format.setProperty(LogSenderName, senderName);
    format.setProperty(LogSide, SideOwn);
    QPixmap icon;
    // The system's icon is used only when the file still exists on disk. Folders and missing files
    // fail this test and get the folder icon or the icon for the name's type.
    if (QFileInfo(localPath).isFile())
        icon = iconPixmap(m_iconProvider->icon(QFileInfo(localPath)));
    if (icon.isNull())
        icon = folder ? iconPixmap(m_iconProvider->icon(QFileIconProvider::Folder)) : getFilePixmap(fileName);
    format.setProperty(MsgCardImage, icon);
    QTextFrame *card = m_cursor.insertFrame(format);
    // Covers every state except Read, including those for which beginInsertFrame has just recorded
    // the outer frame under the same id.
    if (state != MessageState::Read)
        recordFrame(msgId, card);
    writeOpenLinks(m_cursor, localPath, QStringLiteral(" "));
    m_cursor.movePosition(QTextCursor::End);
}

// Voice and video cards share this format. MsgStatusText holds the local path and MsgDone is true,
// the same pairing a finished download has; time and size are plain zeros.
QTextFrameFormat LogTextBrowser::clipCardFormat(int kind, const QString &msgId, const QString &senderId,
                                                const QString &title, const QString &localPath, bool own,
                                                MessageState::State state) const
{
    QTextFrameFormat format = historyCardFormat(kind, kind == KindVoice ? 4 : 1, true);
    format.setProperty(MsgNoSelection, true);
    format.setProperty(MsgCardName, title);
    format.setProperty(MsgId, msgId);
    format.setProperty(MsgTime, 0);
    format.setProperty(MsgSender, senderId);
    format.setProperty(LogSide, own ? SideOwn : SidePeer);
    format.setProperty(MsgStatusText, localPath);
    format.setProperty(MsgCardSize, 0);
    format.setProperty(MsgDone, true);
    format.setProperty(LogState, int(state));
    return format;
}

void LogTextBrowser::addVoice(const QString &msgId, const QString &senderName, const QString &senderId,
                              const QString &title, const QString &localPath, const QDateTime &time, bool own,
                              MessageState::State state)
{
    checkTime(time);
    beginInsertFrame(msgId, senderName, time, senderId, !own, state, 0);
    QTextFrame *card = m_cursor.insertFrame(clipCardFormat(KindVoice, msgId, senderId, title, localPath, own, state));
    if (state != MessageState::Read)
        recordFrame(msgId, card);
    // The length is not known yet when the card is inserted; the probe gets the card along with
    // the path so the two can be matched.
    m_durationProbes->probe(card, localPath);
    m_cursor.movePosition(QTextCursor::End);
}

void LogTextBrowser::addVideo(const QString &msgId, const QString &senderName, const QString &senderId,
                              const QString &title, const QString &localPath, const QDateTime &time, bool own,
                              MessageState::State state)
{
    checkTime(time);
    beginInsertFrame(msgId, senderName, time, senderId, !own, state, 0);
    const int r = pixelRatio();
    // 100 by 75 pixels scaled by the device ratio, so at a ratio of 2 the image has 200 by 150.
    // The same size is requested for the real picture below.
    QImage placeholder(100 * r, 75 * r, QImage::Format_RGB32);
    placeholder.fill(Qt::black);
    QTextFrameFormat format = clipCardFormat(KindVideo, msgId, senderId, title, localPath, own, state);
    format.setProperty(MsgCardImage, placeholder);
    QTextFrame *card = m_cursor.insertFrame(format);
    if (state != MessageState::Read)
        recordFrame(msgId, card);
    TextFrames::insertVideoPicture(m_cursor, localPath, placeholder);
    // Without a media module nothing is loaded and the black placeholder stays.
    if (MediaModule *module = mediaModule())
        m_videoPictures->load(*module, card, localPath, placeholder.size());
    m_cursor.movePosition(QTextCursor::End);
}

void LogTextBrowser::showVideoPicture(QTextFrame *card, qint64 durationMs, const QImage &image)
{
    // The card may have been removed from the document while its picture was being loaded.
    if (!isLiveFrame(card))
        return;
    TextFrames::setVideoPicture(card, StyleTextBrowser::videoPreview(image, durationMs));
    viewport()->update();
}

// Moves a shown message on once it has been sent: to Unread in a single chat, to ReadElsewhere in
// a group. The time on the frame is replaced by the given one, but the header text keeps the time
// it was written with.
void LogTextBrowser::setMsgSended(const QString &msgId, QDateTime time, bool group)
{
    QTextFrame *frame = frameOf(msgId);
    if (!isLiveFrame(frame))
        return;
    QTextFrameFormat format = frame->frameFormat();
    format.setProperty(LogState, group ? int(MessageState::ReadElsewhere) : int(MessageState::Unread));
    format.setProperty(MsgTime, time);
    frame->setFrameFormat(format);
    // A group text needs no further updates, so its id is dropped and a later setMsgReaded returns
    // early. Cards stay registered.
    if (group && format.property(MsgKind).toInt() == KindText)
        m_frameById.remove(msgId);
}

// The id stays registered after a failure, so a later setMsgSended can still reach the frame.
void LogTextBrowser::setSendFiled(const QString &msgId)
{
    QTextFrame *frame = frameOf(msgId);
    if (isLiveFrame(frame))
        TextFrames::setProperty(frame, LogState, int(MessageState::Failed));
}

void LogTextBrowser::setMsgReaded(const QString &msgId)
{
    if (!m_frameById.contains(msgId))
        return;
    QTextFrame *frame = frameOf(msgId);
    // An entry whose frame is gone is removed here, so it does not linger in the map.
    if (!isLiveFrame(frame)) {
        m_frameById.remove(msgId);
        return;
    }
    TextFrames::setProperty(frame, LogState, int(MessageState::Read));
    // Text has reached its last state and is forgotten. A card keeps its entry, because
    // onDownloadFinished still has to find it by id.
    if (frame->frameFormat().property(MsgKind).toInt() == KindText)
        m_frameById.remove(msgId);
}

// Three outcomes are told apart: an error text, a local path, or neither. MsgStatusText serves two
// purposes on the card: it is the path when MsgDone is true and the error text otherwise.
void LogTextBrowser::onDownloadFinished(const struct_DownInfo &info, const QString &localPath,
                                        const QString &error)
{
    // The file is recorded before the card is looked up, so it is kept even when the message is
    // not on display.
    if (error.isEmpty() && !localPath.isEmpty())
        MessageFiles::recordReceived(m_context.store, info.fileName, info.size, info.msgId, localPath);
    QTextFrame *card = frameOf(info.msgId);
    if (!isLiveFrame(card))
        return;
    QTextFrameFormat format = card->frameFormat();
    const bool done = format.property(MsgDone).toBool();
    const QString status = format.property(MsgStatusText).toString();
    if (!error.isEmpty()) {
        // An error is written only on an unfinished card whose status is empty, so it replaces
        // neither a stored path nor an earlier error.
        if (localPath.isEmpty() && !done && status.isEmpty())
            TextFrames::setProperty(card, MsgStatusText, error);
        return;
    }
    // With neither error nor path, an old error text is taken off an unfinished card; a finished
    // one keeps its path.
    if (localPath.isEmpty()) {
        if (!done && !status.isEmpty())
            TextFrames::setProperty(card, MsgStatusText, QString());
        return;
    }
    // Path and flag are set in one format change, then the first line is replaced by the open
    // links.
    format.setProperty(MsgStatusText, localPath);
    format.setProperty(MsgDone, true);
    card->setFrameFormat(format);
    clearFrameText(card);
    QTextCursor cursor(document());
    cursor.setPosition(card->firstPosition());
    writeOpenLinks(cursor, localPath, QStringLiteral(" "));
}

void LogTextBrowser::onFontSettingChange(const QString &family, int pointSize)
{
    // The family is filled in last, so a percent sign in its name cannot be taken for a
    // placeholder. The call replaces the widget's whole style sheet, so the background has to be
    // repeated here.
    setStyleSheet(QStringLiteral("LogTextBrowser{background:#FFFFFF;font: %1pt \"%2\"}").arg(pointSize).arg(family));
}

// Scrolls down only, and only as far as needed; a block above the visible part does not move the
// view.
void LogTextBrowser::ensurePosVisable(int position)
{
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid())
        return;
    const QRectF r = m_layout->blockBoundingRect(block);
    QScrollBar *bar = verticalScrollBar();
    const int height = viewport()->height();
    // Maximum plus viewport height is the full scrollable height. A block ending at or beyond it
    // leaves the bar alone, as does a hidden scroll bar.
    if (!bar->isVisible() || bar->maximum() + height <= r.bottom())
        return;
    const qreal visibleBottom = bar->value() + height;
    // Puts the block's lower edge at the bottom of the view: with a height of 400, a value of 100
    // and a block ending at 650, the visible part ends at 500 and the bar moves to 250.
    if (r.bottom() > visibleBottom)
        bar->setValue(int(r.bottom() - height));
}
