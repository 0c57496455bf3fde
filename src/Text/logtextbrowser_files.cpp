// File and folder cards of the favourites viewer, their links and downloads.
#include "logtextbrowser.h"

#include "Text/linkanchor.h"

#include "Network/filesocketforchat.h"
#include "Network/filesocketthreadfordownload.h"
#include "Network/transferpaths.h"
#include "Network/chattransferkeeper.h"
#include "Text/linkcard.h"
#include "Text/styletextbrowser.h"
#include "Text/textframes.h"

#include <QDesktopServices>
#include <QFileIconProvider>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTextBlock>
#include <QUrl>

namespace {

// onOpenLink compares this prefix case-sensitively. QUrl lower-cases the scheme when it parses a
// link, so a capital letter here would stop download links from being recognised.
const QString downloadScheme = QStringLiteral("download:");
// The capital does not survive QUrl, which lower-cases schemes; onOpenLink therefore matches this
// prefix without regard to case.
const QString cancelScheme = QStringLiteral("Cancel:");
// Two blanks: with one, two links in a row read as one.
const QString freshSeparator = QStringLiteral("  ");
// Used where onThreadFinished rewrites the links of a card that is already shown; cards being
// inserted use freshSeparator.
const QString rebuiltSeparator = QStringLiteral("  ");

// Shared by all viewers in the process, not kept per widget. It starts with a default and the
// setter maps null back to it, so callers need no null check.
LogTextBrowser::OpenChoice (*openConfirmation)(QWidget *, const QString &) = FileOpening::askBeforeOpening;

QString (*saveFileChooser)(QWidget *, const QString &, bool) = FileOpening::chooseSaveFile;

// The link carries all the data its download needs, as compact JSON after the scheme, so
// onOpenLink can rebuild the request from the clicked URL alone. The path member is set last
// because it is what distinguishes the two download links of a card.
QString downloadHref(const struct_DownInfo &info, int path)
{
    FileLinkData data = FileLinkData::of(info);
    data.path = path;
    return downloadScheme + QString::fromUtf8(QJsonDocument(data.toJson()).toJson(QJsonDocument::Compact));
}

} // namespace

void LogTextBrowser::setOpenConfirmation(OpenChoice (*confirm)(QWidget *, const QString &))
{
    // Null restores the default question, which keeps the pointer callable for openLocalFile.
    openConfirmation = confirm ? confirm : FileOpening::askBeforeOpening;
}

void LogTextBrowser::setSaveFileChooser(QString (*choose)(QWidget *, const QString &, bool))
{
    saveFileChooser = choose ? choose : FileOpening::chooseSaveFile;
}

QPixmap LogTextBrowser::getFilePixmap(const QString &fileName)
{
    // The chat view's icons by type, cached under "qt_.<SUFFIX>32"; the type
    // comes from the name, so nothing is written for it.
    return StyleTextBrowser::getFilePixmap(fileName);
}

bool LogTextBrowser::isCacheable(const QString &suffix)
{
    return StyleTextBrowser::isCacheable(suffix);
}

QString LogTextBrowser::downloadTarget(const QString &folder, const QString &fileName)
{
    return StyleTextBrowser::downloadTarget(folder, fileName);
}

// With wholeFont the text takes the widget's complete font. Otherwise only weight and family are
// set, and the size is left to the document's default font.
QTextCharFormat LogTextBrowser::linkFormat(bool wholeFont) const
{
    QTextCharFormat format;
    if (wholeFont) {
        format.setFont(font());
    } else {
        format.setFontWeight(50);
        format.setFontFamily(font().family());
    }
    format.setForeground(QBrush(Qt::blue, Qt::SolidPattern));
    return format;
}

// Alignment belongs to the block, so the first link moves the whole line to the right and later
// ones on that line find it set already. The cursor ends up behind the inserted text, so
// successive calls build a row from left to right.
void LogTextBrowser::writeLink(QTextCursor &cursor, const QString &text, const QString &href, bool wholeFont)
{
    QTextBlockFormat block = cursor.blockFormat();
    block.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cursor.setBlockFormat(block);
    QTextCharFormat format = linkFormat(wholeFont);
    format.setAnchor(true);
    format.setAnchorHref(href);
    cursor.insertText(text, format);
}

void LogTextBrowser::writeSeparator(QTextCursor &cursor, const QString &blanks)
{
    QTextCharFormat format = linkFormat(false);
    // The blanks get their own format without an anchor. Text inserted with the cursor's current
    // format would continue the link before it and be clickable.
    format.setAnchor(false);
    format.setAnchorHref(QString());
    cursor.insertText(blanks, format);
}

// An empty path writes nothing, so callers may pass the path of a file that is not there yet.
void LogTextBrowser::writeOpenLinks(QTextCursor &cursor, const QString &localPath, const QString &separator)
{
    if (localPath.isEmpty())
        return;
    writeLink(cursor, tr("Open"), QUrl::fromLocalFile(localPath).toString(), false);
    const int slash = localPath.lastIndexOf(QLatin1Char('/'));
    // For "/home/u/a.txt" the last slash is at 7 and the folder link points to "/home/u". A bare
    // name gives -1 and a file directly under the root gives 0; both get the Open link alone.
    if (slash > 0) {
        writeSeparator(cursor, separator);
        writeLink(cursor, tr("Open directory"), QUrl::fromLocalFile(localPath.left(slash)).toString(), false);
    }
}

// Both links hold the same file data and differ only in the path value, which onOpenLink checks to
// decide whether to ask for a place.
void LogTextBrowser::writeDownloadLinks(QTextCursor &cursor, const struct_DownInfo &info, const QString &separator)
{
    writeLink(cursor, tr("Download"), downloadHref(info, FileLinkData::SaveToDownloads), false);
    writeSeparator(cursor, separator);
    writeLink(cursor, tr("Download as"), downloadHref(info, FileLinkData::AskWhereToSave), false);
}

void LogTextBrowser::clearFrameText(QTextFrame *frame)
{
    // The links are the card's first line; a favourite's later elements
    // nest below them and stay.
    QTextCursor cursor(document());
    // Only the text of the first block is removed, not the block itself, so callers can go back to
    // firstPosition and write new links there.
    cursor.setPosition(frame->firstPosition());
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

// The card ends in one of three ways: Open links when done, Cancel when a transfer with this
// message id is running, Download links otherwise. The cursor is left inside the card, so the
// caller has to move it out.
void LogTextBrowser::addCancelDownload(const struct_DownInfo &info, const QString &localPath, bool done, bool)
{
    QTextFrameFormat format;
    format.setBorder(1);
    format.setPadding(1);
    format.setTopMargin(1);
    format.setPosition(QTextFrameFormat::InFlow);
    format.setWidth(QTextLength());
    TextFrames::setReceivedFile(format, info, localPath, done);
    format.setProperty(LogSide, SidePeer);
    format.setProperty(MsgCardImage,
                       info.isFolder ? m_iconProvider->icon(QFileIconProvider::Folder).pixmap(QSize(32, 32))
                                     : getFilePixmap(info.fileName));
    // A finished card returns before recordFrame, so this path does not register it for later
    // lookups by message id.
    if (done) {
        m_cursor.insertFrame(format);
        writeOpenLinks(m_cursor, localPath, freshSeparator);
        return;
    }
    // Shown again while its download runs: the card is that download's.
    FileSocketForChat *running = nullptr;
    for (auto it = m_transfers.constBegin(); it != m_transfers.constEnd(); ++it) {
        // Without the check for an empty id, a card without one would be tied to any transfer that
        // has none either.
        if (!info.msgId.isEmpty() && it.key()->transferId == info.msgId)
            running = it.key();
    }
    if (running)
        format.setProperty(MsgProgress, 0);
    QTextFrame *frame = m_cursor.insertFrame(format);
    recordFrame(info.msgId, frame);
    // The transfer moves to the new frame only if the id now resolves to that frame. Inserting
    // under the existing key replaces the frame stored for it.
    if (running && frameOf(info.msgId) == frame) {
        m_transfers.insert(running, frame);
        writeLink(m_cursor, tr("Cancel"), cancelScheme + info.msgId, true);
        return;
    }
    writeDownloadLinks(m_cursor, info, freshSeparator);
}

bool LogTextBrowser::openLocalFile(const QString &localPath)
{
    return FileOpening::open(this, localPath, openConfirmation);
}

// The order of the tests decides the handling: local files, then the two private schemes, then
// everything else, which goes to the desktop only as far as LinkCard::openableLink returns a link.
void LogTextBrowser::onOpenLink(const QUrl &url)
{
    if (!url.isValid())
        return;
    if (url.isLocalFile()) {
        openLocalFile(url.toLocalFile());
        return;
    }
    const QString encoded = QString::fromLatin1(url.toEncoded());
    if (encoded.startsWith(downloadScheme)) {
        // QUrl percent-encodes the quotes and other characters of the JSON, so the part after the
        // scheme is decoded back to its UTF-8 bytes before parsing.
        const QByteArray json = QByteArray::fromPercentEncoding(encoded.mid(downloadScheme.size()).toLatin1());
        const FileLinkData data = FileLinkData::fromJson(json);
        struct_DownInfo info = data.downInfo();
        // The name comes out of the link, so it goes through safeFileName before beginDownload
        // passes it to the transfer.
        info.fileName = TransferPaths::safeFileName(data.file);
        const QString savePath =
            FileOpening::downloadTarget(this, data.file, info.isFolder, data.path == FileLinkData::AskWhereToSave,
                                        downloadFolder(), saveFileChooser);
        // An empty path means there is no target; the card then keeps its download links.
        if (!savePath.isEmpty())
            beginDownload(info, savePath);
        return;
    }
    // Cancelling only sets a flag on the transfer. The card keeps its Cancel link until the thread
    // ends and onThreadFinished rewrites it.
    if (encoded.startsWith(cancelScheme, Qt::CaseInsensitive)) {
        const QString id = QString::fromUtf8(QByteArray::fromPercentEncoding(encoded.mid(cancelScheme.size()).toLatin1()));
        for (auto it = m_transfers.constBegin(); it != m_transfers.constEnd(); ++it) {
            if (it.key()->transferId == id)
                it.key()->cancelRequested = true;
        }
        return;
    }
    const QUrl link = LinkCard::openableLink(url);
    if (!link.isEmpty())
        QDesktopServices::openUrl(link);
}

// Does nothing unless the message has a live card, and refuses a second transfer for the same
// message id, so a repeated click on a download link is harmless.
void LogTextBrowser::beginDownload(const struct_DownInfo &info, const QString &savePath)
{
    QTextFrame *frame = frameOf(info.msgId);
    if (!isLiveFrame(frame))
        return;
    for (auto it = m_transfers.constBegin(); it != m_transfers.constEnd(); ++it) {
        if (it.key()->transferId == info.msgId)
            return;
    }
    TextFrames::setProperty(frame, MsgProgress, 0);
    clearFrameText(frame);
    QTextCursor cursor(document());
    cursor.setPosition(frame->firstPosition());
    writeLink(cursor, tr("Cancel"), cancelScheme + info.msgId, true);

    FileSocketForChat *transfer = createCardDownload(m_context.transfers, info, this);
    // The map entry and the connection must exist before download() is called; a thread that ended
    // early would otherwise go unnoticed and its card would stay on Cancel.
    m_transfers.insert(transfer, frame);
    connect(transfer, &QThread::finished, this, &LogTextBrowser::onThreadFinished);
    transfer->download(info.fileId, info.fileName, savePath, info.isFolder, false);
}

void LogTextBrowser::onThreadFinished()
{
    auto *transfer = qobject_cast<FileSocketForChat *>(sender());
    if (!transfer)
        return;
    if (m_transfers.contains(transfer)) {
        // Taken out first, so that the finished transfer no longer counts as running when the new
        // links are clicked or the card is shown again.
        m_transfers.remove(transfer);
        const int state = transfer->transferState;
        // Recording comes before the card is looked up and does not depend on it, so a download is
        // kept even if its card has gone.
        if (state == FileSocketForChat::Done)
            if (m_context.transfers)
                m_context.transfers->recordReceived(transfer);
        QTextFrame *frame = frameOf(transfer->transferId);
        // The range test relies on the order of the enum: only states from Done to Failed rebuild
        // the card.
        if (isLiveFrame(frame) && state >= FileSocketForChat::Done && state <= FileSocketForChat::Failed) {
            QTextFrameFormat format = frame->frameFormat();
            format.clearProperty(MsgProgress);
            if (state == FileSocketForChat::Done) {
                format.setProperty(MsgStatusText, transfer->localPath);
                format.setProperty(MsgDone, true);
            } else {
                // Only a failure leaves its text on the card; another end without success clears
                // the status.
                format.setProperty(MsgStatusText,
                                   state == FileSocketForChat::Failed ? transfer->errorText : QString());
            }
            frame->setFrameFormat(format);
            clearFrameText(frame);
            QTextCursor cursor(document());
            cursor.setPosition(frame->firstPosition());
            if (state == FileSocketForChat::Done) {
                writeOpenLinks(cursor, transfer->localPath, rebuiltSeparator);
                if (m_context.store)
                    m_context.store->setFavouritePath(transfer->transferId, transfer->localPath);
            } else {
                // The download links are rebuilt from the transfer's own fields so the user can
                // try again. The sender is not taken from the transfer but from the card's
                // MsgSender property.
                struct_DownInfo info;
                info.ip = transfer->hostName;
                info.port = transfer->port;
                info.msgId = transfer->transferId;
                info.fileId = transfer->fguid;
                info.fileName = transfer->fileName;
                info.size = transfer->totalBytes;
                info.isFolder = transfer->isFolder;
                info.senderId = format.property(MsgSender).toString();
                writeDownloadLinks(cursor, info, rebuiltSeparator);
            }
        }
    }
    // Reached for transfers without a map entry too. Deletion is deferred because this slot is
    // still handling the transfer's own signal.
    transfer->deleteLater();
}

// The error text is ignored; the save path is what identifies the placeholder to replace. The
// sending thread is only dropped from the list here, not deleted.
void LogTextBrowser::insertImageError(const QString &savePath, const QString &)
{
    if (auto *thread = qobject_cast<FileSocketThreadForDownload *>(sender()))
        m_pictureDownloads.removeAll(thread);
    // The spinner's character goes; the fallback picture takes its place.
    stopLoading(savePath, QStringLiteral(":/images/Tool/delete.png"));
}
