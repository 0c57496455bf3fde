// File and folder cards of the message view and the chat transfers behind them.
#include "styletextbrowser.h"

#include "Network/filesocketforchat.h"
#include "Network/fieldbounds.h"
#include "Network/transferpaths.h"
#include "Network/chattransferkeeper.h"
#include "Text/linkanchor.h"
#include "Text/movieregistry.h"
#include "Text/textframes.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMovie>
#include <QPixmapCache>
#include <QTextBlock>
#include <QUrl>

namespace {

// Card icons are drawn at this size; getFilePixmap() writes the same 32 into its cache key, so the
// two have to change together.
const QSize cardIconSize(32, 32);

// The question asked before a file is opened, shared by all views. It stays non-null because
// setOpenConfirmation() turns null back into the default.
StyleTextBrowser::OpenChoice (*openConfirmation)(QWidget *, const QString &) = FileOpening::askBeforeOpening;

QString linkHref(int action, const QString &data)
{
    return LinkAnchor::href(action, data);
}

// A null icon gives a null pixmap, which the upload cards test for before they fall back to
// getFilePixmap().
QPixmap iconPixmap(const QIcon &icon)
{
    return icon.pixmap(cardIconSize, QIcon::Normal, QIcon::Off);
}

} // namespace

// Takes the message frame format and overrides its margins. The 35 on the left and 33 on the right
// are the insets that createContextMenu() and pressTarget() use to find the bubble (35 + 33 = 68),
// so a change here has to be made there too.
QTextFrameFormat StyleTextBrowser::cardFrameFormat(int topMargin)
{
    QTextFrameFormat format = messageFrameFormat(4);
    format.setLeftMargin(35);
    format.setRightMargin(33);
    format.setBottomMargin(3);
    format.setTopMargin(topMargin);
    return format;
}

// Only builds the format; the caller inserts the frame. What statusText holds depends on the kind:
// a link card, for example, keeps its target address there.
QTextFrameFormat StyleTextBrowser::messageCardFormat(int kind, int topMargin, const QString &msgId,
                                                    const QString &senderId, const QDateTime &time, bool own,
                                                    const QString &name, const QString &statusText)
{
    QTextFrameFormat format = cardFrameFormat(topMargin);
    format.setProperty(MsgKind, kind);
    TextFrames::setCardIdentity(format, msgId, time, senderId);
    format.setProperty(MsgSide, own ? SideOwn : SidePeer);
    format.setProperty(MsgCardName, name);
    format.setProperty(MsgStatusText, statusText);
    return format;
}

// Built on the first call rather than during static initialisation, when no QApplication exists
// yet, and then shared by all callers.
QFileIconProvider &StyleTextBrowser::iconProvider()
{
    static QFileIconProvider provider;
    return provider;
}

// Tries the pixmap cache, then the theme icon of the MIME type, its generic icon, and last the
// provider's plain file icon. For "report.pdf" the suffix is "PDF" and the cache key "qt_.PDF32".
QPixmap StyleTextBrowser::getFilePixmap(const QString &name)
{
    // Only the extension counts, however long the name.
    const QString fileName = FieldBounds::middleCut(name, FieldBounds::FileName);
    // The last dot counts, so "a.tar.gz" yields "GZ". A name without a dot skips both the cache
    // and the MIME lookup.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return iconPixmap(iconProvider().icon(QFileIconProvider::File));
    const QString suffix = fileName.mid(dot + 1).toUpper();
    const QString key = QStringLiteral("qt_.") + suffix + QString::number(32);
    // Guards the lookup and the insert alike, so a suffix that isCacheable() refuses is resolved
    // afresh on each call.
    const bool cacheable = isCacheable(suffix);
    QPixmap pixmap;
    if (cacheable && QPixmapCache::find(key, &pixmap))
        return pixmap;
    // The type comes from the name alone; no file is needed for it.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(mime.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(mime.genericIconName());
    // Reached when the theme has neither icon, as on a platform without an icon theme.
    if (icon.isNull())
        icon = iconProvider().icon(QFileIconProvider::File);
    pixmap = iconPixmap(icon);
    // A null pixmap is not stored, so a lookup that failed is tried again next time.
    if (cacheable && !pixmap.isNull())
        QPixmapCache::insert(key, pixmap);
    return pixmap;
}

// With wholeFont the link takes the view's complete font, size included. Without it just the
// family and weight are set, and the size is left to the document's default.
QTextCharFormat StyleTextBrowser::linkFormat(bool wholeFont) const
{
    QTextCharFormat format;
    if (wholeFont) {
        format.setFont(font());
    } else {
        format.setFontFamily(font().family());
        format.setFontWeight(50);
    }
    format.setForeground(QBrush(Qt::blue, Qt::SolidPattern));
    return format;
}

// Writes one link at the cursor in a right-aligned block. Repeated calls build a row, because each
// leaves the cursor behind its text and the next one then sees that it is not at the block start.
void StyleTextBrowser::writeLink(QTextCursor &cursor, const QTextCharFormat &format, const QString &text,
                                 const QString &href)
{
    QTextBlockFormat block = cursor.blockFormat();
    block.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cursor.setBlockFormat(block);
    QTextCharFormat run = format;
    // The gap is inserted with the anchor switched off, so the two spaces between "Open" and "Open
    // directory" belong to neither link and cannot be clicked.
    if (!cursor.atBlockStart()) {
        run.setAnchor(false);
        run.setAnchorHref(QString());
        cursor.insertText(QStringLiteral("  "), run);
    }
    run.setAnchor(true);
    run.setAnchorHref(href);
    cursor.insertText(text, run);
}

void StyleTextBrowser::writeOpenLinks(QTextCursor &cursor, const QString &localPath)
{
    if (localPath.isEmpty())
        return;
    const QTextCharFormat format = linkFormat(false);
    writeLink(cursor, format, tr("Open"), QUrl::fromLocalFile(localPath).toString());
    // For "/home/a/x.txt" the second link points to "/home/a". With no slash, or one at index 0 as
    // in "/x.txt", there is no directory link.
    const int slash = localPath.lastIndexOf(QLatin1Char('/'));
    if (slash > 0)
        writeLink(cursor, format, tr("Open directory"), QUrl::fromLocalFile(localPath.left(slash)).toString());
}

// The data is taken by value because the two links differ only in path, which here holds a marker
// rather than a real path. downloadLinked() reads it back to decide whether to ask where to save.
void StyleTextBrowser::writeDownloadLinks(QTextCursor &cursor, FileLinkData data, bool wholeFont)
{
    const QTextCharFormat format = linkFormat(wholeFont);
    data.path = FileLinkData::SaveToDownloads;
    writeLink(cursor, format, tr("Download"), LinkAnchor::downloadHref(data));
    data.path = FileLinkData::AskWhereToSave;
    writeLink(cursor, format, tr("Download as"), LinkAnchor::downloadHref(data));
}

// Selects from the frame's first position to its last and removes that text. The frame and its
// format stay, so callers can write new links into the same card.
void StyleTextBrowser::clearFrameText(QTextFrame *frame)
{
    QTextCursor cursor(frame);
    cursor.setPosition(frame->lastPosition(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

// Inserts the card of a received file. A finished one offers the open links for localPath; an
// unfinished one is registered under its message id, by which beginDownload() later looks it up,
// and offers the download links.
void StyleTextBrowser::addCancelDownload(QTextCursor &cursor, QDateTime &lastTime, const struct_DownInfo &info,
                                         const QString &localPath, bool done, bool useMessageTime, bool own)
{
    const QDateTime cardTime = useMessageTime ? info.time : QDateTime::currentDateTime();
    checkTime(cursor, cardTime, lastTime);
    QTextFrameFormat format = cardFrameFormat(m_isGroup ? 20 : 2);
    TextFrames::setReceivedFile(format, info, localPath, done);
    format.setProperty(MsgTime, cardTime);
    format.setProperty(MsgSide, own ? SideOwn : SidePeer);
    format.setProperty(MsgCardImage, info.isFolder ? iconPixmap(iconProvider().icon(QFileIconProvider::Folder))
                                                   : getFilePixmap(info.fileName));
    QTextFrame *frame = cursor.insertFrame(format);
    if (done) {
        writeOpenLinks(cursor, localPath);
    } else {
        // An id already in the map keeps its first frame; a second card with the same id does not
        // take its place.
        if (!info.msgId.isEmpty() && !m_msgFrames.contains(info.msgId))
            m_msgFrames.insert(info.msgId, frame);
        FileLinkData data = FileLinkData::of(info);
        // The link carries the time shown on the card, which differs from info.time when
        // useMessageTime is false.
        data.time = cardTime;
        writeDownloadLinks(cursor, data, false);
    }
    // insertFrame() leaves the cursor inside the new frame. Moving down takes it out, so the next
    // card is not nested in this one.
    cursor.movePosition(QTextCursor::Down);
    // Only a card that lands at the end of the view brings the view down;
    // one inserted above it, with older history, leaves the reader's place.
    if (cursor.position() >= document()->characterCount() - 1)
        scrollToBottom();
}

// The name is cleaned before a free path is sought, so the check for an existing file is made with
// the name that will really be used.
QString StyleTextBrowser::downloadTarget(const QString &folder, const QString &fileName)
{
    return TransferPaths::freePath(folder, TransferPaths::safeFileName(fileName));
}

// Turns a waiting card into a running download: settles the target path, shows progress and a
// Cancel link, then starts the transfer. Nothing happens when no card has the message id or no
// usable name can be found.
void StyleTextBrowser::beginDownload(const struct_DownInfo &info, const QString &savePath, ExistingFile existing)
{
    QTextFrame *frame = frameOf(info.msgId);
    if (!frame)
        return;
    // The chosen folder keeps its name; the file's own name is made safe.
    // A file there is replaced only when the user confirmed it in the save
    // dialog (the transfer swaps it in whole once every byte is here); a
    // folder is never merged into one that exists.
    const QFileInfo target(savePath);
    QString name = TransferPaths::safeFileName(target.fileName());
    if (name.isEmpty())
        name = TransferPaths::safeFileName(info.fileName);
    if (name.isEmpty())
        name = TransferPaths::safeFileName(info.fileId);
    if (name.isEmpty())
        return;
    const QString chosen = QDir(target.path()).filePath(name);
    // Replacing needs the caller's permission, a plain file and no directory of that name; in any
    // other case freePath() chooses the path.
    const bool replace = existing == ReplaceExisting && !info.isFolder && !QFileInfo(chosen).isDir();
    const QString path = replace ? chosen : TransferPaths::freePath(target.path(), name);

    QTextFrameFormat format = frame->frameFormat();
    // The presence of this property, not its value, marks a transfer under way: cancelLinked(),
    // resendLinked() and onWithDraw() test hasProperty(). It therefore has to be cleared when the
    // transfer ends.
    format.setProperty(MsgProgress, 0);
    frame->setFrameFormat(format);
    clearFrameText(frame);
    QTextCursor cursor(frame);
    writeLink(cursor, linkFormat(true), tr("Cancel"), linkHref(LinkCancel, info.msgId));

    FileSocketForChat *transfer = createCardDownload(m_context.transfers, info, this);
    // Registered and connected before the start, because onThreadFinished() discards a transfer
    // that is not in the map without updating its card.
    m_transfers.insert(transfer, frame);
    connect(transfer, &QThread::finished, this, &StyleTextBrowser::onThreadFinished);
    transfer->download(info.fileId, info.fileName, path, info.isFolder, false);
    startCheckTimer();
}

// Inserts an own card and starts its upload at once. The file's details come from the path itself,
// which may name a file or a folder.
void StyleTextBrowser::addBeginUpload(QTextCursor &cursor, QDateTime &lastTime, const QString &msgId,
                                      const QString &senderId, const QString &localPath, const QDateTime &time)
{
    FileSocketForChat *transfer = createChatTransfer(m_context.transfers, msgId, this);
    checkTime(cursor, time, lastTime);
    const QFileInfo info(localPath);
    QString name;
    QPixmap icon;
    int kind = KindFile;
    if (info.isDir()) {
        kind = KindFolder;
        // Also right for a folder path without the trailing '/'.
        name = QDir(localPath).dirName();
        icon = iconPixmap(iconProvider().icon(QFileIconProvider::Folder));
    } else {
        name = info.fileName();
        // Asks for the icon of this very file; if that gives nothing, the extension decides.
        icon = iconPixmap(iconProvider().icon(info));
        if (icon.isNull())
            icon = getFilePixmap(name);
    }
    QTextFrameFormat format = cardFrameFormat(2);
    format.setProperty(MsgNoSelection, true);
    format.setProperty(MsgKind, kind);
    format.setProperty(MsgCardName, name);
    format.setProperty(MsgCardSize, -1);
    format.setProperty(MsgProgress, 0);
    // The card moves to Sending only in finishUpload(), once the file is up and the message about
    // it is due.
    format.setProperty(MsgState, int(MessageState::ReadElsewhere));
    format.setProperty(MsgId, msgId);
    format.setProperty(MsgTime, time);
    format.setProperty(MsgSender, senderId);
    format.setProperty(MsgSide, SideOwn);
    // The status text doubles as the store for the local path: finishUpload() reads it back to
    // build the Resend link after a failure.
    format.setProperty(MsgStatusText, localPath);
    format.setProperty(MsgDone, false);
    format.setProperty(MsgCardImage, icon);
    QTextFrame *frame = cursor.insertFrame(format);
    if (!msgId.isEmpty() && !m_msgFrames.contains(msgId))
        m_msgFrames.insert(msgId, frame);
    writeLink(cursor, linkFormat(false), tr("Cancel"), linkHref(LinkCancel, msgId));

    m_transfers.insert(transfer, frame);
    connect(transfer, &QThread::finished, this, &StyleTextBrowser::onThreadFinished);
    // Each attempt gets its id from newMessageFileId(), while the message id stays that of the
    // card.
    transfer->upload(localPath, name, newMessageFileId(), false);
    startCheckTimer();
    cursor.movePosition(QTextCursor::Down);
}

// Inserts an own card for an upload that is already over, so no transfer stands behind it. A
// message still being sent gets a spinner, created before the frame so that the format can hold it
// and started after, since startSpinner() needs the frame.
void StyleTextBrowser::addFinishUpload(QTextCursor &cursor, QDateTime &lastTime, const QString &msgId,
                                       const QString &senderId, const QString &fileName, const QString &localPath,
                                       quint64 size, const QDateTime &time, MessageState::State state,
                                       bool isFolder)
{
    checkTime(cursor, time, lastTime);
    const QFileInfo info(localPath);
    QPixmap icon;
    // False for a folder and also for a file that has since gone; then the isFolder flag and the
    // stored name choose the icon.
    if (info.isFile()) {
        icon = iconPixmap(iconProvider().icon(info));
        if (icon.isNull())
            icon = getFilePixmap(fileName);
    } else if (isFolder) {
        icon = iconPixmap(iconProvider().icon(QFileIconProvider::Folder));
    } else {
        icon = getFilePixmap(fileName);
    }
    QTextFrameFormat format = cardFrameFormat(1);
    format.setProperty(MsgNoSelection, true);
    format.setProperty(MsgKind, isFolder ? KindFolder : KindFile);
    TextFrames::setUploadedFile(format, fileName, size, msgId, time, senderId, tr("File is uploaded"));
    format.setProperty(MsgState, int(state));
    format.setProperty(MsgSide, SideOwn);
    format.setProperty(MsgCardImage, icon);
    QMovie *spinner = nullptr;
    if (state == MessageState::Sending && !msgId.isEmpty()) {
        spinner = createSpinner();
        format.setProperty(MsgSpinner, MovieRegistry::toVariant(spinner));
    }
    QTextFrame *frame = cursor.insertFrame(format);
    // A message already read is left out of the id map; the other states are entered unless the id
    // is empty or taken.
    if (state != MessageState::Read && !msgId.isEmpty() && !m_msgFrames.contains(msgId))
        m_msgFrames.insert(msgId, frame);
    if (spinner)
        startSpinner(spinner, frame);
    writeOpenLinks(cursor, localPath);
    cursor.movePosition(QTextCursor::Down);
}

// Ends uploads and downloads alike: takes the transfer out of the map, updates the card according
// to the mode, then deletes the transfer through the event loop, as it is still the sender of the
// signal being handled.
void StyleTextBrowser::onThreadFinished()
{
    auto *transfer = qobject_cast<FileSocketForChat *>(sender());
    if (!transfer)
        return;
    if (!m_transfers.contains(transfer)) {
        transfer->deleteLater();
        return;
    }
    // The stored pointer can outlive its frame, so an upload's card is passed on only if
    // isLiveFrame() accepts it; finishDownload() looks its card up by id instead.
    QTextFrame *card = m_transfers.value(transfer);
    m_transfers.remove(transfer);
    if (transfer->mode == FileSocketForChat::Upload)
        finishUpload(transfer, isLiveFrame(card) ? card : nullptr);
    else
        finishDownload(transfer);
    transfer->deleteLater();
}

// The card is null when its frame is gone. A completed upload is announced even so, while a
// cancelled or failed one only changes the card and has nothing to do without it.
void StyleTextBrowser::finishUpload(FileSocketForChat *transfer, QTextFrame *card)
{
    if (transfer->transferState == FileSocketForChat::Done) {
        struct_UpInfo info;
        info.host = transfer->hostName;
        info.port = transfer->port;
        info.fileId = transfer->fguid;
        info.fileName = card ? card->frameFormat().property(MsgCardName).toString() : transfer->fileName;
        info.localPath = transfer->localPath;
        info.size = transfer->totalBytes;
        info.isFolder = transfer->isFolder;
        // Drops one trailing slash: "/home/a/docs/" becomes "/home/a/docs", from which
        // writeOpenLinks() gets "/home/a" as the directory.
        if (info.localPath.endsWith(QLatin1Char('/')))
            info.localPath.chop(1);
        QString msgId = transfer->transferId;
        // After "Clear Screen" the file still goes out as the user asked;
        // there is just no card to show it.
        if (card) {
            msgId = card->frameFormat().property(MsgId).toString();
            QMovie *spinner = createSpinner();
            QTextFrameFormat format = card->frameFormat();
            format.setProperty(MsgState, int(MessageState::Sending));
            // The upload is over, so the card no longer counts as being transferred, though its
            // message is now marked as being sent.
            format.clearProperty(MsgProgress);
            format.setProperty(MsgStatusText, tr("File is uploaded"));
            format.setProperty(MsgDone, true);
            format.setProperty(MsgSpinner, MovieRegistry::toVariant(spinner));
            card->setFrameFormat(format);
            clearFrameText(card);
            QTextCursor cursor(card);
            writeOpenLinks(cursor, info.localPath);
            startSpinner(spinner, card);
        }
        // Emitted after the card is complete, so a slot that runs at once finds it in its new
        // state.
        emit sgnFileUploaded(msgId, info);
        return;
    }
    if (!card)
        return;
    const QTextFrameFormat old = card->frameFormat();
    const QString msgId = old.property(MsgId).toString();
    if (transfer->transferState == FileSocketForChat::Cancelled) {
        replaceByTip(card, tr("File transfer canceled"));
        m_msgFrames.remove(msgId);
        return;
    }
    // Has to be read before the error text overwrites the same property below; otherwise Resend
    // would carry the error message as its path.
    const QString oldPath = old.property(MsgStatusText).toString();
    QTextFrameFormat format = old;
    format.setProperty(MsgState, int(MessageState::ReadElsewhere));
    format.setProperty(MsgStatusText, transfer->errorText);
    format.clearProperty(MsgProgress);
    card->setFrameFormat(format);
    clearFrameText(card);
    QTextCursor cursor(card);
    const QTextCharFormat links = linkFormat(true);
    // The link data is the id, a semicolon and the path, such as "42;/home/a/x.txt";
    // resendLinked() uses the two parts as msgId and path.
    writeLink(cursor, links, tr("Resend"), linkHref(LinkResend, msgId + QLatin1Char(';') + oldPath));
    writeLink(cursor, links, tr("Cancel"), linkHref(LinkCancel, msgId));
}

void StyleTextBrowser::finishDownload(FileSocketForChat *transfer)
{
    const int state = transfer->transferState;
    // Done before the card is looked up, so a received file is recorded even when the view has no
    // card for it any more.
    if (state == FileSocketForChat::Done)
        if (m_context.transfers)
            m_context.transfers->recordReceived(transfer);
    QTextFrame *card = frameOf(transfer->transferId);
    if (!card)
        return;
    QTextFrameFormat format = card->frameFormat();
    format.clearProperty(MsgProgress);
    if (state == FileSocketForChat::Done) {
        format.setProperty(MsgStatusText, transfer->localPath);
        format.setProperty(MsgDone, true);
        card->setFrameFormat(format);
        clearFrameText(card);
        QTextCursor cursor(card);
        writeOpenLinks(cursor, transfer->localPath);
        return;
    }
    // Cancelled and failed downloads both go back to the download links, but only a failure leaves
    // a text on the card.
    format.setProperty(MsgStatusText, state == FileSocketForChat::Cancelled ? QString() : transfer->errorText);
    card->setFrameFormat(format);
    clearFrameText(card);
    // Rebuilt from the transfer, with sender and time taken from the card, so that a click on the
    // new links can start the same download again.
    FileLinkData data;
    data.ip = transfer->hostName;
    data.port = int(transfer->port);
    data.msgId = transfer->transferId;
    data.guid = transfer->fguid;
    data.file = transfer->fileName;
    data.size = quint64(transfer->totalBytes);
    data.senderId = format.property(MsgSender).toString();
    data.time = format.property(MsgTime).toDateTime();
    data.folder = transfer->isFolder;
    QTextCursor cursor(card);
    writeDownloadLinks(cursor, data, false);
}

bool StyleTextBrowser::isRiskyToOpen(const QString &localPath)
{
    return FileOpening::isRisky(localPath);
}

void StyleTextBrowser::setOpenConfirmation(OpenChoice (*confirm)(QWidget *, const QString &))
{
    openConfirmation = confirm ? confirm : FileOpening::askBeforeOpening;
}

bool StyleTextBrowser::openLocalFile(const QString &localPath)
{
    return FileOpening::open(this, localPath, openConfirmation);
}
