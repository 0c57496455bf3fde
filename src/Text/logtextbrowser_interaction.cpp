// The favourites viewer under the mouse: clicks on clips and must-sign
// messages, pictures, the context menu, and opening a message that must be
// signed.
#include "logtextbrowser.h"

#include "Data/boundedxml.h"
#include "Network/filesocketthreadfordownload.h"
#include "Network/transferpaths.h"
#include "Network/chattransferkeeper.h"
#include "Text/messagefiles.h"
#include "Text/picturescheduler.h"
#include "Text/textframes.h"
#include "Text/vmfbody.h"
#include "View/viewlog.h"

#include <QDir>
#include <QDomDocument>
#include <QMenu>
#include <QMovie>
#include <QRegularExpression>
#include <QScrollBar>


// Reached from MessageBrowser::mouseReleaseEvent() once press and release fell in the same live
// frame. A voice card is only ever toggled here, whatever signing flags it carries; the signing
// test is reached by other kinds alone.
void LogTextBrowser::frameClicked(QTextFrame *frame, const QPoint &)
{
    const QTextFrameFormat format = frame->frameFormat();
    if (format.property(MsgKind).toInt() == KindVoice) {
        toggleVoice(frame);
    } else if (format.property(LogState).toInt() != SignedState && format.property(LogSide).toInt() == SidePeer
               && (format.property(LogFlags).toInt() & MustSignFlag)) {
        // The state is left alone here. onViewSignMessage() sets it after openSigned() succeeds,
        // so a message whose dialog was declined can be clicked again.
        emit viewSignMessage(frame);
    }
}

// Returning true ends the double click in mouseDoubleClickEvent(): neither otherDoubleClick() nor
// the text browser's own word selection follows, even when no showPicture function is set.
bool LogTextBrowser::pictureDoubleClicked(const PictureHit &picture)
{
    const QImage image = document()->resource(QTextDocument::ImageResource, QUrl(picture.name)).value<QImage>();
    if (m_context.windows.showPicture)
        // The original, not the copy the list shows: the viewer reads it whole.
        m_context.windows.showPicture({image, picture.name, pictureScheduler().pictureFile(picture.name)}, this,
                                      PicturePager());
    return true;
}

// The first match decides: a selection, then a picture, then a failed message, and otherwise the
// edit menu. The caller deletes the menu, as contextMenuEvent() does after running it.
QMenu *LogTextBrowser::createContextMenu(const QPoint &viewportPos)
{
    if (textCursor().hasSelection())
        return createEditMenu();
    const QTextCharFormat format = frames().formatAt(viewportPos);
    QString path;
    if (format.objectType() == GifObjectType) {
        // An animated picture's name is the key to its QMovie, and the path is the file that movie
        // plays. A still picture's name serves as the path itself.
        if (QMovie *movie = getMovieByUrl(format.toImageFormat().name()))
            path = movie->fileName();
    } else if (format.objectType() == QTextFormat::ImageObject) {
        path = format.toImageFormat().name();
    }
    if (format.objectType() == GifObjectType || format.objectType() == QTextFormat::ImageObject) {
        auto *menu = new QMenu(this);
        connect(menu->addAction(tr("Add to face list")), &QAction::triggered, this,
                [this, path] { emit sgnAddFaceFile(path); });
        return menu;
    }
    const QPointF pos = frames().documentPos(viewportPos);
    QTextFrame *frame = frames().frameAt(pos);
    if (frame) {
        const QRectF r = frames().frameRect(frame);
        const QTextFrameFormat frameFormat = frame->frameFormat();
        // Only the left and right edges are compared, so a click beside a narrow frame falls
        // through to the edit menu.
        if (pos.x() >= r.left() && pos.x() <= r.left() + r.width()
            && frameFormat.property(LogState).toInt() == MessageState::Failed) {
            // The id is copied into the action, so that choosing Resend does not depend on the
            // frame still existing.
            const QString msgId = frameFormat.property(MsgId).toString();
            auto *menu = new QMenu(this);
            connect(menu->addAction(tr("Resend")), &QAction::triggered, this, [this, msgId] {
                if (!msgId.isEmpty())
                    emit sgnResend(msgId);
            });
            return menu;
        }
    }
    return createEditMenu();
}

QMenu *LogTextBrowser::menuAt(const QPoint &viewportPos, const QPoint &)
{
    return createContextMenu(viewportPos);
}

// Replaces a must-sign placeholder with the real body. The message is used only when openSigned()
// returns true, which also means the frame outlived the password dialog.
void LogTextBrowser::onViewSignMessage(QTextFrame *frame)
{
    SignedMessage message;
    if (!openSigned(frame, &message))
        return;
    // frameClicked() tests this property, so from here on a click no longer asks for a signature.
    TextFrames::setProperty(frame, LogState, SignedState);
    // Everything below the header line is the placeholder.
    QTextCursor cursor(frame);
    // The selection starts at the second block, which keeps the header line, and stops at the
    // frame's last position, which keeps the frame itself. The cursor then stands where the body
    // goes.
    cursor.setPosition(frame->firstPosition());
    cursor.movePosition(QTextCursor::NextBlock);
    cursor.setPosition(frame->lastPosition(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.setCharFormat(m_defaultCharFormat);
    insertMessage(cursor, message.msgId, message.senderId, message.body, MessageState::Signed);
}

// Draws the direct children of the body's root element in order: Text through renderSignedText(),
// picture File elements as a placeholder plus a download; other elements are skipped. A body that
// does not parse inserts nothing. One CutNotice is consulted for the whole message and supplies
// the closing lines.
void LogTextBrowser::insertMessage(QTextCursor &cursor, const QString &msgId, const QString &senderId,
                                   const QString &body, MessageState::State)
{
    QDomDocument dom;
    if (!BoundedXml::setContent(dom, body, lcView()))
        return;
    CutNotice cut = CutNotice::of(dom.documentElement());
    if (cut.refused) {
        cursor.insertText(CutNotice::refusedLine());
        return;
    }
    // One count serves the whole message, so the emoticon limit is not renewed for each Text
    // element.
    EmoticonCount emoticons;
    for (QDomElement element = dom.documentElement().firstChildElement(); !element.isNull();
         element = element.nextSiblingElement()) {
        if (element.tagName() == QLatin1String("Text")) {
            renderSignedText(cursor, cut.takeChars(element.text()), &emoticons);
            continue;
        }
        if (element.tagName() != QLatin1String("File"))
            continue;
        QString host;
        quint16 port = 0;
        QString fileId;
        readFileElement(element, &host, &port, &fileId);
        const QString base = TransferPaths::safeFileName(m_fileName);
        // Tested before admitFile(), so an element that would not be fetched anyway is never put
        // to it.
        if (m_fileType != VmfBody::Picture || fileId.isEmpty() || base.isEmpty())
            continue;
        if (!cut.admitFile(m_fileType))
            continue;
        // This path ties the steps together: the placeholder is inserted under it, the download
        // writes to it, and stopLoading() is given it when the transfer is cancelled.
        const QString savePath = downloadTarget(downloadFolder(), base);
        insertLoading(cursor, savePath);
        FileSocketThreadForDownload *thread = createViewDownload(host, port, fileServerSite());
        thread->fileName = base;
        thread->fileSize = m_fileSize.toULongLong();
        thread->messageId = msgId;
        thread->ownerTexts = QStringList{senderId};
        // Listed and connected before download() starts, so an early signal finds both its slot
        // and its entry.
        m_pictureDownloads.append(thread);
        connect(thread, &FileSocketThreadForDownload::error, this, &LogTextBrowser::insertImageError);
        connect(thread, &FileSocketThreadForDownload::down, this, &LogTextBrowser::insertImage);
        connect(thread, &FileSocketThreadForDownload::sgncancel, this, [this, thread, savePath] {
            m_pictureDownloads.removeAll(thread);
            stopLoading(savePath, QStringLiteral(":/images/Tool/delete.png"));
        });
        thread->download(fileId, savePath);
    }
    // The notices come after everything that was drawn. A line separator starts a new line without
    // opening a new block.
    const QStringList lines = cut.lines();
    if (!lines.isEmpty())
        cursor.insertText(QChar(QChar::LineSeparator) + lines.join(QChar::LineSeparator));
}

// Walks the text once, each turn taking the nearer of the next "/:" and the next address. With a
// marker at 3 and an address at 12, characters 0 to 2 go in as plain text; a code 4 long then
// moves the walk to 7, and the address is still ahead.
void LogTextBrowser::renderSignedText(QTextCursor &cursor, const QString &text, EmoticonCount *count)
{
    const QString emoticonStart = QStringLiteral("/:");
    int from = 0;
    // The next address stays valid until the walk passes it: the text is
    // searched once, not again after every code.
    QRegularExpressionMatch match = webAddress().match(text);
    while (from < text.size()) {
        // Once the emoticons are drawn, the rest is text and addresses.
        const int marker = count->shown < count->most ? text.indexOf(emoticonStart, from) : -1;
        const int address = match.hasMatch() ? match.capturedStart() : -1;
        if (marker < 0 && address < 0) {
            cursor.insertText(text.mid(from));
            return;
        }
        if (address >= 0 && (marker < 0 || address < marker)) {
            cursor.insertText(text.mid(from, address - from));
            // Text inserted after the link would take over its format, so the earlier one is kept
            // and put back.
            const QTextCharFormat before = cursor.charFormat();
            QTextCharFormat link;
            link.setAnchor(true);
            link.setAnchorHref(QUrl::fromLocalFile(match.captured()).toString());
            link.setForeground(QBrush(Qt::blue, Qt::SolidPattern));
            cursor.insertText(QDir::toNativeSeparators(match.captured()), link);
            cursor.setCharFormat(before);
            cursor.insertText(QString(QChar::LineSeparator));
            // The walk must move forward even on an empty match: with from at 10 and a match
            // ending at 10, it goes on at 11.
            from = qMax(match.capturedEnd(), from + 1);
            match = webAddress().match(text, from);
            continue;
        }
        cursor.insertText(text.mid(from, marker - from));
        const auto code = emoticonAt(text, marker);
        // No known code begins here, so the two marker characters are drawn as they stand and the
        // walk resumes right after them: a marker at 7 continues at 9.
        if (code != emoticonMap()->constEnd()) {
            insertEmoticon(cursor, code.key(), code.value().first, count);
            from = marker + code.key().size();
        } else {
            cursor.insertText(emoticonStart);
            from = marker + emoticonStart.size();
        }
        // An address that began inside the code just drawn is now behind the walk: with from at
        // 14, one found at 12 is dropped and the search repeated from 14. Kept, it would make the
        // length address - from negative.
        if (match.hasMatch() && match.capturedStart() < from)
            match = webAddress().match(text, from);
    }
}

void LogTextBrowser::insertImage(const QString &localPath, const QString &)
{
    QScrollBar *bar = verticalScrollBar();
    // Measured before the picture replaces its placeholder, since that can change the height. With
    // a maximum of 500, a value of 480 is 20 away and follows the end; 470 is 30 away and stays
    // put.
    const bool atBottom = bar->maximum() == bar->minimum() || bar->maximum() - bar->value() < 25;
    stopLoading(localPath, localPath);
    if (atBottom)
        scrollToBottom();
    // sender() is null when this is called directly rather than by a signal; the picture is then
    // shown but not recorded.
    auto *thread = qobject_cast<FileSocketThreadForDownload *>(sender());
    if (!thread)
        return;
    m_pictureDownloads.removeAll(thread);
    MessageFiles::recordReceived(m_context.store, thread->fileName, thread->fileSize, thread->messageId, localPath);
}

// A name in the viewer's own map wins over the base class, even an empty one, because presence is
// tested and not the value.
QString LogTextBrowser::senderName(const QString &senderId) const
{
    if (m_nameMap && m_nameMap->contains(senderId))
        return m_nameMap->value(senderId);
    return MessageBrowser::senderName(senderId);
}
