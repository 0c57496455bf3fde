/*
 * Shows a chat as a rich-text document and keeps its frames in step with what happens to the
 * messages. beginInsertFrame opens a bubble at the caller's cursor, storing id, time, state and
 * side as frame format properties, and endInsertFrame moves the cursor out again. Later changes
 * find the frame by message id and rewrite those properties, while a withdrawal swaps the frame
 * for a tip. Spinners, transfers and voice players are tracked in maps beside the document, so
 * code that removes frames has to tidy these maps too. A timer copies transfer progress into the
 * file cards.
 */
#include "styletextbrowser.h"

#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Network/filesocketforchat.h"
#include "Network/filesocketthreadfordownload.h"
#include "Platform/mediamodule.h"
#include "Text/videocardpictures.h"
#include "Platform/mediaplayer.h"
#include "Network/chattransferkeeper.h"
#include "Text/durationprobequeue.h"
#include "Text/movieregistry.h"
#include "Text/styledocumentlayout.h"

#include <QMovie>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTimerEvent>

namespace {

const char spinnerFile[] = ":/images/Chat/img_loading.gif";

} // namespace

StyleTextBrowser::StyleTextBrowser(PictureDecodeService &pictures, QWidget *parent, bool group,
                                   const MessageViewContext &context)
    : MessageBrowser(pictures, parent, context, StatusRow{85, group ? 47 : 29, 122})
    , m_chatActions(false)
    , m_endCursor(textCursor())
    , m_isGroup(group)
    , m_checkTimerId(0)
    , m_layout(nullptr)
    , m_durationProbes(new DurationProbeQueue(
          [this](QObject *parent) {
              // Looked up when a player is wanted, not when the view is built; a null module
              // yields a null player.
              MediaModule *module = mediaModule();
              return module ? module->createPlayer(parent) : nullptr;
          },
          this))
{
    connect(m_durationProbes, &DurationProbeQueue::measured, this, &StyleTextBrowser::onAudioDuration);
    m_videoPictures = new VideoCardPictures(this);
    connect(m_videoPictures, &VideoCardPictures::loaded, this, &StyleTextBrowser::showVideoPicture);
    QString family;
    int size = 0;
    if (AppSettings *settings = m_context.settings) {
        settings->getTextInfo(family, size);
        QFont textFont = font();
        textFont.setFamily(family);
        if (size > 0)
            textFont.setPointSize(size);
        setFont(textFont);
        onFontSettingChange(family, size);
        connect(settings, &AppSettings::fontSettingChanged, this, &StyleTextBrowser::onFontSettingChange);
    }
    setWordWrapMode(QTextOption::WrapAnywhere);
    // Queued, so the slot runs from the event loop after the emitting handler has returned, when
    // replacing the frame's content can no longer disturb that handler.
    connect(this, &StyleTextBrowser::viewSignMessage, this, &StyleTextBrowser::onViewSignMessage,
            Qt::QueuedConnection);
    // Decades before any current message, so the first one exceeds the gap in checkTime and gets a
    // time line with its date.
    m_lastTime = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);

    // The layout belongs to the document, and installing it deletes the layout the document had
    // before. m_layout is a plain pointer that lasts as long as the document does.
    m_layout = new StyleDocumentLayout(group, document(), m_context.directory);
    document()->setDocumentLayout(m_layout);
    setupTextObject();
    connect(this, &QTextBrowser::anchorClicked, this, &StyleTextBrowser::onOpenLink);

    // This cursor is a copy, so moving it or inserting through it leaves the user's own cursor and
    // selection where they are.
    m_endCursor.movePosition(QTextCursor::Start);
    m_rootFrame = document()->rootFrame();
    QTextFrameFormat rootFormat = m_rootFrame->frameFormat();
    rootFormat.setPadding(5);
    m_rootFrame->setFrameFormat(rootFormat);
    QTextBlockFormat blockFormat;
    blockFormat.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
    m_endCursor.setBlockFormat(blockFormat);
    setContextMenuPolicy(Qt::DefaultContextMenu);

    // Connected after the root frame is remembered and formatted, so the setup edits above do not
    // reach the handler.
    connect(document(), &QTextDocument::contentsChange, this, &StyleTextBrowser::onDocumentContentsChange);
    setNetworkAccessManager(m_context.network);
}

StyleTextBrowser::~StyleTextBrowser()
{
    // The base class clears the document as it goes, when this part is gone.
    document()->disconnect(this);
    releaseTransfers(m_transfers);
    // So are its own downloads, clips and pictures.
    for (FileSocketThreadForDownload *download : qAsConst(m_clipDownloads)) {
        // Cut off first, so that nothing the release sets off can call into a half-destroyed view.
        download->disconnect(this);
        releaseViewDownload(m_context.transfers, download);
    }
    for (const PictureFetch &fetch : qAsConst(m_pictureFetches)) {
        // A fetch still waiting in the queue has no thread, so there is nothing to release for it.
        if (fetch.thread) {
            fetch.thread->disconnect(this);
            releaseViewDownload(m_context.transfers, fetch.thread);
        }
    }
}

void StyleTextBrowser::setNameMap(QMap<QString, QString> *map)
{
    m_layout->setNameMap(map);
}

void StyleTextBrowser::setCoveredRight(int width)
{
    m_layout->setCoveredRight(width);
}

void StyleTextBrowser::onFontSettingChange(const QString &family, int size)
{
    setStyleSheet(QStringLiteral("StyleTextBrowser{background:#FFFFFF;font: %1pt \"%2\"}").arg(size).arg(family));
}

// Puts a time line before a message more than two minutes away from the previous one, in either
// direction. After 10:00:00, a message at 10:02:00 gets none (120 seconds), one at 10:02:01 does.
void StyleTextBrowser::checkTime(QTextCursor &cursor, const QDateTime &time, QDateTime &lastTime)
{
    const int seconds = int(lastTime.secsTo(time));
    if (seconds > 120 || seconds < -120) {
        // The date is added when the day changed, so a message at 00:05 after one at 23:50 shows
        // both date and time.
        const QString format = lastTime.date() == time.date() ? QStringLiteral("hh:mm") : QStringLiteral("MM/dd hh:mm");
        insertTip(cursor, time.toString(format));
    }
    // Updated even when no line was inserted: the gap is measured from the last message, not the
    // last time line. Messages 100 seconds apart therefore run on without one.
    lastTime = time;
}

void StyleTextBrowser::beginInsertFrame(QTextCursor &cursor, QDateTime &lastTime, const QString &msgId,
                                        const QDateTime &time, const QString &senderId, bool received,
                                        MessageState::State state, int flags)
{
    checkTime(cursor, time, lastTime);
    QTextFrameFormat format = messageFrameFormat(5);
    format.setLeftMargin(35);
    format.setRightMargin(33);
    format.setBottomMargin(4);
    format.setTopMargin(m_isGroup && received ? 20 : 2);
    format.setProperty(MsgId, msgId);
    format.setProperty(MsgTime, time);
    format.setProperty(MsgFlags, flags);
    format.setProperty(MsgState, int(state));
    format.setProperty(MsgSender, senderId);
    format.setProperty(MsgSide, received ? SidePeer : SideOwn);
    // A message that must be signed carries this mark until its state is Read or Signed.
    if (state != MessageState::Read && state != MessageState::Signed && (flags & DisplayMustSign))
        format.setProperty(MsgNoSelection, 1);
    QMovie *spinner = nullptr;
    // Without an id, changeState could not find the frame again to end the animation, so such a
    // message gets no spinner.
    if (state == MessageState::Sending && !received && !msgId.isEmpty()) {
        spinner = createSpinner();
        // The movie is made before the frame so that its reference goes in with the first format.
        // It starts after the insertion, because m_spinners needs the frame.
        format.setProperty(MsgSpinner, MovieRegistry::toVariant(spinner));
    }
    // Leaves the cursor inside the new frame, ready for the message's content.
    QTextFrame *frame = cursor.insertFrame(format);
    if (!msgId.isEmpty())
        m_msgFrames.insert(msgId, frame);
    if (spinner)
        startSpinner(spinner, frame);
}

// Moves down one visual line, which leaves the frame only when the cursor stands on the frame's
// last line.
void StyleTextBrowser::endInsertFrame(QTextCursor &cursor)
{
    cursor.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor);
}

QMovie *StyleTextBrowser::createSpinner()
{
    auto *movie = new QMovie(QString::fromLatin1(spinnerFile), QByteArray(), this);
    MovieRegistry::track(movie);
    return movie;
}

void StyleTextBrowser::startSpinner(QMovie *movie, QTextFrame *frame)
{
    m_spinners.insert(movie, frame);
    connect(movie, &QMovie::updated, this, &StyleTextBrowser::onMovieUpdated2, Qt::QueuedConnection);
    movie->start();
}

// Repaints just the 16 by 16 pixels of the spinner, not the whole bubble. For a frame at y 100
// with height 40, the area starts at y (200 + 40) * 0.5 - 11 = 109.
void StyleTextBrowser::onMovieUpdated2(const QRect &)
{
    // The signal is queued, so dropSpinner may have deleted the movie in the meantime; sender() is
    // then null.
    auto *movie = qobject_cast<QMovie *>(sender());
    if (!movie)
        return;
    QTextFrame *frame = m_spinners.value(movie);
    if (!isLiveFrame(frame))
        return;
    const QRectF r = m_layout->frameBoundingRect(frame);
    emit m_layout->update(QRectF(int(r.x() + 15), int((2 * r.y() + r.height()) * 0.5 - 11), 16, 16));
}

void StyleTextBrowser::insertTip(QTextCursor &cursor, const QString &text)
{
    QTextFrameFormat format = messageFrameFormat(2);
    format.setBottomMargin(2);
    format.setProperty(MsgSide, SideTip);
    cursor.insertFrame(format);
    cursor.insertText(text);
    cursor.movePosition(QTextCursor::Down);
}

void StyleTextBrowser::appendTipMessage(StyleTextBrowser::Tip_State state, const QString &text)
{
    QTextFrameFormat format = messageFrameFormat(4);
    format.setBottomMargin(2);
    format.setLeftMargin(20);
    format.setProperty(MsgSide, SideIconTip);
    format.setProperty(MsgNoSelection, true);
    format.setProperty(MsgState, int(state));
    m_endCursor.insertFrame(format);
    m_endCursor.insertText(text);
    // Goes to the end of the document, so it leaves the frame however many lines the text wraps
    // into.
    m_endCursor.movePosition(QTextCursor::End);
    scrollToBottom();
}

void StyleTextBrowser::insertLogFlag()
{
    QTextFrameFormat format = messageFrameFormat(2);
    format.setBottomMargin(2);
    format.setProperty(MsgSide, SideHistory);
    format.setProperty(MsgNoSelection, true);
    m_endCursor.insertFrame(format);
    m_endCursor.insertText(tr("The above message was previously"));
    m_endCursor.movePosition(QTextCursor::Down);
    scrollToBottom();
}

bool StyleTextBrowser::isLiveFrame(const QTextFrame *frame) const
{
    if (!frame)
        return false;
    // Frames of this view sit directly in the root frame; one that left it
    // (withdrawn, cancelled, cleared) may still exist for a while.
    const QList<QTextFrame *> frames = document()->rootFrame()->childFrames();
    return frames.contains(const_cast<QTextFrame *>(frame));
}

QTextFrame *StyleTextBrowser::frameOf(const QString &msgId) const
{
    QTextFrame *frame = m_msgFrames.value(msgId);
    return isLiveFrame(frame) ? frame : nullptr;
}

QMovie *StyleTextBrowser::spinnerOf(const QString &msgId) const
{
    QTextFrame *frame = frameOf(msgId);
    return frame ? MovieRegistry::liveMovie(frame->frameFormat().property(MsgSpinner)) : nullptr;
}

// The map is keyed by movie, so the frame is found by walking it. A frame without a spinner is
// left alone.
void StyleTextBrowser::dropSpinner(QTextFrame *frame)
{
    QMovie *movie = nullptr;
    for (auto it = m_spinners.constBegin(); it != m_spinners.constEnd(); ++it) {
        if (it.value() == frame) {
            movie = it.key();
            break;
        }
    }
    if (!movie)
        return;
    movie->stop();
    m_spinners.remove(movie);
    delete movie;
}

// Does nothing when the message is not in the view, so late answers for removed messages are
// harmless. An invalid time keeps the one already stored.
void StyleTextBrowser::changeState(const QString &msgId, int state, const QDateTime &time)
{
    QTextFrame *frame = frameOf(msgId);
    if (!frame)
        return;
    QTextFrameFormat format = frame->frameFormat();
    format.setProperty(MsgState, state);
    if (time.isValid())
        format.setProperty(MsgTime, time);
    // The reference leaves the format before dropSpinner deletes the movie, so painting does not
    // meet a property naming a deleted one.
    format.clearProperty(MsgSpinner);
    frame->setFrameFormat(format);
    dropSpinner(frame);
}

void StyleTextBrowser::setMsgSended(const QString &msgId, const QDateTime &time, bool isGroup)
{
    changeState(msgId, int(isGroup ? MessageState::ReadElsewhere : MessageState::Unread), time);
}

void StyleTextBrowser::setMsgReaded(const QString &msgId)
{
    changeState(msgId, int(MessageState::Read), QDateTime());
}

void StyleTextBrowser::setSendFiled(const QString &msgId)
{
    changeState(msgId, int(MessageState::Failed), QDateTime());
}

// Inserts the tip ahead of the old frame and then removes that frame, so the tip takes the
// message's place in the list.
QTextFrame *StyleTextBrowser::replaceByTip(QTextFrame *frame, const QString &text)
{
    QTextCursor cursor(frame);
    cursor.movePosition(QTextCursor::PreviousBlock);
    QTextFrameFormat format;
    format.setBorder(1);
    format.setPadding(4);
    format.setProperty(MsgSide, SideTip);
    format.setProperty(MsgNoSelection, true);
    format.setPosition(QTextFrameFormat::InFlow);
    format.setWidth(QTextLength());
    format.setBottomMargin(2);
    QTextFrame *tip = cursor.insertFrame(format);
    cursor.insertText(text);

    QTextCursor old(frame);
    // The selection reaches back across the frame's start, and Qt widens a selection that crosses
    // a frame border to the whole frame.
    old.select(QTextCursor::BlockUnderCursor);
    old.removeSelectedText();
    return tip;
}

void StyleTextBrowser::setMsgWithdraw(const QString &msgId, const QString &text)
{
    QTextFrame *frame = frameOf(msgId);
    if (!frame)
        return;
    for (auto it = m_transfers.begin(); it != m_transfers.end(); ++it) {
        FileSocketForChat *transfer = it.key();
        if (transfer->transferId != msgId)
            continue;
        transfer->disconnect(this);
        // Erased before the release, so the timer cannot read byte counts from a released
        // transfer. The iterator is invalid from here on, hence the break.
        m_transfers.erase(it);
        releaseChatTransfer(m_context.transfers, transfer);
        break;
    }
    // One layout for both edits below.
    QTextCursor edit(document());
    edit.beginEditBlock();
    // The lines saying what was left out of its cards go with it.
    const QList<QTextFrame *> frames = document()->rootFrame()->childFrames();
    // When the message is the last frame, the index is past the end and value() gives null.
    QTextFrame *lines = frames.value(frames.indexOf(frame) + 1);
    if (lines && !msgId.isEmpty() && lines->frameFormat().property(MsgLinesOf).toString() == msgId) {
        // Takes in the markers around the frame, so the frame itself goes and not just its text:
        // with first position 11 and last position 20, the selection runs from 10 to 21.
        edit.setPosition(lines->firstPosition() - 1);
        edit.setPosition(lines->lastPosition() + 1, QTextCursor::KeepAnchor);
        edit.removeSelectedText();
    }
    // The bubble and its format go; its spinner must not outlive them.
    dropSpinner(frame);
    replaceByTip(frame, text);
    edit.endEditBlock();
    m_msgFrames.remove(msgId);
}

void StyleTextBrowser::removeAbove(int position)
{
    QTextDocument *doc = document();
    // The document's final block separator cannot be removed, so with 50 characters the cut ends
    // at 49 at most.
    position = qMin(position, doc->characterCount() - 1);
    if (position <= 0)
        return;
    QSet<QTextFrame *> going;
    for (QTextFrame *frame : doc->rootFrame()->childFrames()) {
        // Relies on child frames being in document order. With position 41, a frame ending at 40
        // goes, and the first one ending at 41 or later stops the search.
        if (frame->lastPosition() >= position)
            break;
        going.insert(frame);
        dropSpinner(frame);
    }
    // Has to run before the cut: the guarded pointers become null once the frames are deleted and
    // would no longer match.
    for (auto it = m_msgFrames.begin(); it != m_msgFrames.end();)
        it = going.contains(it.value()) ? m_msgFrames.erase(it) : it + 1;
    // Collected now for the same reason, but stopped after the edit.
    QList<MediaPlayer *> players;
    for (auto it = m_voicePlayers.constBegin(); it != m_voicePlayers.constEnd(); ++it) {
        if (going.contains(it.value()))
            players << it.key();
    }
    if (going.contains(pressedFrame()))
        forgetPress();

    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.endEditBlock();
    // A clip whose card went is not heard any longer.
    for (MediaPlayer *player : qAsConst(players)) {
        m_voicePlayers.remove(player);
        // Disconnected before stop(), so that stopping does not call back into the view;
        // deleteLater() lets a handler of the player that is still running finish.
        player->disconnect(this);
        player->stop();
        player->deleteLater();
    }
    dropGoneWaitingPictures();
}

// Gives the vertical middle of the message in document coordinates, or -1 when it is not in the
// view. A frame at y 200 with height 60 gives 230.
int StyleTextBrowser::getPosByMsgid(const QString &msgId)
{
    QTextFrame *frame = frameOf(msgId);
    if (!frame)
        return -1;
    const QRectF r = m_layout->frameBoundingRect(frame);
    return int(r.y() + r.height() * 0.5);
}

void StyleTextBrowser::scrollToBottom()
{
    QScrollBar *bar = verticalScrollBar();
    if (bar->maximum() != bar->minimum())
        bar->setValue(bar->maximum());
}

void StyleTextBrowser::startCheckTimer()
{
    // An id of 0 means no timer runs, so repeated calls do not start a second one. An interval set
    // later takes effect at the next start.
    if (m_checkTimerId == 0)
        m_checkTimerId = startTimer(m_checkIntervalMsecs, Qt::CoarseTimer);
}

void StyleTextBrowser::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_checkTimerId || m_checkTimerId == 0) {
        GIFTextBrowser::timerEvent(event);
        return;
    }
    // The timer ends itself at the first tick without transfers; startCheckTimer has to be called
    // again for a new one.
    if (m_transfers.isEmpty()) {
        killTimer(m_checkTimerId);
        m_checkTimerId = 0;
        return;
    }
    for (auto it = m_transfers.constBegin(); it != m_transfers.constEnd(); ++it) {
        const quint64 total = it.key()->totalBytes;
        QTextFrame *frame = it.value();
        // A total of 0 would divide by zero below; a transfer whose card is gone has nothing to
        // update.
        if (total == 0 || !isLiveFrame(frame))
            continue;
        const quint64 done = it.key()->doneBytes;
        QTextFrameFormat format = frame->frameFormat();
        format.setProperty(MsgCardSize, QVariant::fromValue<quint64>(total));
        // Whole percent, rounded down: 999 of 1000 bytes gives 99, so 100 appears only once all
        // bytes are done.
        format.setProperty(MsgProgress, QVariant::fromValue<quint64>(done * 100 / total));
        frame->setFrameFormat(format);
    }
}

void StyleTextBrowser::onDocumentContentsChange()
{
    // QTextEdit::clear() ("Clear Screen") replaces the root frame and deletes
    // every frame at once.
    if (m_rootFrame)
        return;
    // Set before the padding, because setFrameFormat triggers this handler again and the check
    // above must then return.
    m_rootFrame = document()->rootFrame();
    QTextFrameFormat rootFormat = m_rootFrame->frameFormat();
    rootFormat.setPadding(5);
    m_rootFrame->setFrameFormat(rootFormat);
    forgetGoneFrames();
}

void StyleTextBrowser::forgetGoneFrames()
{
    for (auto it = m_msgFrames.begin(); it != m_msgFrames.end();)
        it = isLiveFrame(it.value()) ? it + 1 : m_msgFrames.erase(it);
    // A copy of the keys, since the loop removes entries from the map it walks.
    const QList<QMovie *> movies = m_spinners.keys();
    for (QMovie *movie : movies) {
        if (!isLiveFrame(m_spinners.value(movie))) {
            m_spinners.remove(movie);
            delete movie;
        }
    }
    // A transfer whose card is gone keeps running; its end then only does
    // what needs no card. A picture still waiting is not fetched at all.
    forgetPress();
    // Drops just the queued entries; fetches already running stay in m_pictureFetches until they
    // end.
    for (const QString &savePath : qAsConst(m_pictureQueue))
        m_pictureFetches.remove(savePath);
    m_pictureQueue.clear();
}
