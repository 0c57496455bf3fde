// Voice and video cards: their downloads, a voice clip's length and playback,
// a video's first frame, and the files behind the pictures. Everything of the
// media back end comes through the media module, loaded when the first clip
// needs it.
#include "styletextbrowser.h"

#include "Network/filesocketthreadfordownload.h"
#include "Platform/mediamodule.h"
#include "Platform/mediaplayer.h"
#include "Network/chattransferkeeper.h"
#include "Network/fieldbounds.h"
#include "Text/durationprobequeue.h"
#include "Text/messagefiles.h"
#include "Text/bubblepalette.h"
#include "Text/textframes.h"
#include "Text/videocardpictures.h"
#include "Text/voicecardplayer.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QTime>
#include <QUrl>

namespace {

// Falls back to 1.0 when no QGuiApplication exists, so the size helpers below also work without a
// running GUI.
qreal pixelRatio()
{
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

// In device pixels, so the picture fills the same room on any screen: at a ratio of 1 it is 100 x
// 75, at 1.5 it is 150 x 113 because 112.5 rounds up.
QSize previewSize()
{
    const qreal d = pixelRatio();
    return QSize(qRound(100 * d), qRound(75 * d));
}

} // namespace

// Turns the name a picture has in the document into a file on disk, or into an empty string. An
// existing file wins first, so a real file with '#' in its name is not cut. Otherwise a name such
// as "<cache>/a.png#1" is traced back to "<cache>/a.png".
QString StyleTextBrowser::pictureFile(const QString &name) const
{
    if (QFileInfo(name).isFile())
        return name;
    // A picture shown again while its one fetch ran is named after the
    // fetched file with "#<n>" behind it.
    const int mark = name.lastIndexOf(QLatin1Char('#'));
    // Stays false without a '#', with '#' as the first character, or when what follows is not a
    // number; each of these ends in an empty result below.
    bool counted = false;
    if (mark > 0)
        name.midRef(mark + 1).toUInt(&counted);
    const QString fetched = name.left(mark);
    if (!counted || !QFileInfo(fetched).isFile())
        return QString();
    // A stripped name counts only if its file lies directly in the cache folder, where fetched
    // pictures are kept. Both sides are made absolute first, because a relative cache folder would
    // not compare equal.
    const QString cache = QFileInfo(MessageFiles::cacheFolder(m_context.settings)).absoluteFilePath();
    return QFileInfo(fetched).absolutePath() == cache ? fetched : QString();
}

// Starts the download of one clip and routes each way it can end to clipDownloaded or
// clipDownloadFailed. The type comes from renderFile as VmfBody::Voice and is compared with
// KindVoice here, so the two values must stay equal.
void StyleTextBrowser::downloadVoice(const QString &host, quint16 port, const QString &fileKey,
                                     const QString &senderId, const QString &, const QString &msgId,
                                     const QString &fileName, qulonglong size, int type)
{
    // Everything the end of the download needs is copied into the handlers, since the message's
    // own data is gone by then.
    const ClipDownload clip{msgId, senderId, fileName, size, type};
    // What the message announces and what the file server then does: no
    // clip larger than a recording is fetched without the user asking.
    if (type == KindVoice && size > quint64(FieldBounds::VoiceClipBytes)) {
        // Said once the message stands, like any other end of the download.
        const QString why = tr("Voice message not downloaded: %1 is larger than a voice message can be").arg(fileName);
        // Queued because the caller may still be inside insertMessage's edit block. With this view
        // as the context object, the call is dropped if the view is destroyed first.
        QMetaObject::invokeMethod(this, [this, clip, why] { clipDownloadFailed(clip, QString(), why); },
                                  Qt::QueuedConnection);
        return;
    }
    FileSocketThreadForDownload *thread = createViewDownload(host, port, fileServerSite());
    if (type == KindVoice)
        thread->maximumSize = FieldBounds::VoiceClipBytes;
    // The set holds the downloads still running. Each of the three handlers below takes its thread
    // out again before it reports, so a new way to end needs the same step.
    m_clipDownloads.insert(thread);
    connect(thread, &FileSocketThreadForDownload::error, this, [this, thread, clip](const QString &localPath) {
        m_clipDownloads.remove(thread);
        clipDownloadFailed(clip, localPath);
    });
    connect(thread, &FileSocketThreadForDownload::down, this, [this, thread, clip](const QString &localPath) {
        m_clipDownloads.remove(thread);
        clipDownloaded(clip, localPath);
    });
    // A cancelled download has no file to name, so the failure text ends with an empty path.
    connect(thread, &FileSocketThreadForDownload::sgncancel, this, [this, thread, clip] {
        m_clipDownloads.remove(thread);
        clipDownloadFailed(clip, QString());
    });
    // Named by the file id in the cache: a clip never replaces a file of the
    // user's, and two clips of one name never meet.
    thread->download(fileKey, MessageFiles::cachePath(m_context.settings, fileKey, fileName));
}

// Records the received file, then either completes the voice card that waits for this message or
// adds a new card at the end of the view.
void StyleTextBrowser::clipDownloaded(const ClipDownload &clip, const QString &localPath)
{
    MessageFiles::recordReceived(m_context.store, clip.fileName, clip.size, clip.msgId, localPath);
    const QString &senderId = clip.senderId;
    // An empty sender is not taken for the user, even if the user's own id is empty as well.
    const bool own = !senderId.isEmpty() && senderId == ownUserId();
    int state = MessageState::Read;
    // Only an own message in a one-to-one chat asks the store for its state, handing Read along as
    // the second argument. Received clips and group clips stay at Read.
    if (own && !m_isGroup) {
        if (m_context.store)
            state = m_context.store->messageState(clip.msgId, state);
    }
    const QString &msgId = clip.msgId;
    const int type = clip.kind;

    // The frame found must be a voice card that is not done yet. A finished card or one of another
    // kind is left alone, and the clip gets a new card further down.
    QTextFrame *placeholder = frameOf(msgId);
    if (placeholder && placeholder->frameFormat().property(MsgKind).toInt() == KindVoice
        && !placeholder->frameFormat().property(MsgDone).toBool()) {
        // The card waits at its message's place.
        QTextFrameFormat format = placeholder->frameFormat();
        format.setProperty(MsgCardName, localPath);
        format.setProperty(MsgStatusText, localPath);
        format.setProperty(MsgDone, true);
        format.setProperty(MsgSide, own ? SideOwn : SidePeer);
        format.setProperty(MsgState, state);
        // frameFormat() returned a copy, so nothing changes on screen until it is set back.
        // Setting it once applies all the properties together.
        placeholder->setFrameFormat(format);
        // MsgCardSize still holds the 0 from clipCardFormat; onAudioDuration writes the length
        // later.
        m_durationProbes->probe(placeholder, localPath);
        return;
    }
    // No card is waiting, so the clip goes to the end under the present time; the message's own
    // time is not part of ClipDownload.
    const QDateTime now = QDateTime::currentDateTime();
    if (type == KindVoice)
        addVoice(m_endCursor, m_lastTime, msgId, QString(), senderId, localPath, localPath, now, own,
                 MessageState::State(state));
    else if (type == KindVideo)
        addVideo(m_endCursor, m_lastTime, msgId, QString(), senderId, localPath, localPath, now, own,
                 MessageState::State(state));
}

// Puts a line of text where the clip would have been: in front of the waiting voice card, which is
// then removed, or at the end of the view when there is no such card.
void StyleTextBrowser::clipDownloadFailed(const ClipDownload &clip, const QString &localPath, const QString &why)
{
    const QString &senderId = clip.senderId;
    const bool own = !senderId.isEmpty() && senderId == ownUserId();
    const QString &msgId = clip.msgId;
    const int type = clip.kind;

    QString text;
    if (type == KindVoice)
        text = tr("Voice failed download %1").arg(QDir::toNativeSeparators(localPath));
    else if (type == KindVideo)
        text = tr("Video failed download %1").arg(QDir::toNativeSeparators(localPath));
    // A reason given by the caller replaces the general text, path included.
    if (!why.isEmpty())
        text = why;
    const QDateTime now = QDateTime::currentDateTime();
    QTextFrame *placeholder = frameOf(msgId);
    if (placeholder && placeholder->frameFormat().property(MsgKind).toInt() == KindVoice
        && !placeholder->frameFormat().property(MsgDone).toBool()) {
        // The failure takes the card's place.
        QTextCursor cursor(placeholder);
        // Steps out of the card to the block before it; text inserted at the card's own position
        // would land inside the frame that is about to go.
        cursor.movePosition(QTextCursor::PreviousBlock);
        // A local copy of the card's time serves as both message time and last time, so
        // m_lastTime, which belongs to the end of the view, is not moved by an insertion further
        // up.
        QDateTime last = placeholder->frameFormat().property(MsgTime).toDateTime();
        beginInsertFrame(cursor, last, msgId, last, senderId, !own, MessageState::Read, 0);
        cursor.insertText(text, noticeFormat(Qt::black));
        // Made after the insertion, because the notice has pushed the card down and the cursor
        // must start from its new position.
        QTextCursor old(placeholder);
        old.select(QTextCursor::BlockUnderCursor);
        old.removeSelectedText();
        return;
    }
    beginInsertFrame(m_endCursor, m_lastTime, msgId, now, senderId, !own, MessageState::Read, 0);
    m_endCursor.insertText(text, noticeFormat(Qt::black));
    m_endCursor.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, 1);
}

QTextFrameFormat StyleTextBrowser::clipCardFormat(int kind, const QString &msgId, const QString &senderId,
                                                  const QString &title, const QString &localPath,
                                                  const QDateTime &time, bool own, MessageState::State state) const
{
    QTextFrameFormat format =
        messageCardFormat(kind, m_isGroup && !own ? 20 : 2, msgId, senderId, time, own, title, localPath);
    // Zero stands for a length not known yet: onAudioDuration writes at least 1, so the two cannot
    // be confused.
    format.setProperty(MsgCardSize, 0);
    format.setProperty(MsgState, int(state));
    return format;
}

// Adds a voice card at the cursor and leaves the cursor behind it. With an empty localPath the
// card is a waiting one: MsgDone is false, which is how clipDownloaded and clipDownloadFailed
// recognise it later.
void StyleTextBrowser::addVoice(QTextCursor &cursor, QDateTime &lastTime, const QString &msgId, const QString &,
                                const QString &senderId, const QString &title, const QString &localPath,
                                const QDateTime &time, bool own, MessageState::State state)
{
    checkTime(cursor, time, lastTime);
    QTextFrameFormat format = clipCardFormat(KindVoice, msgId, senderId, title, localPath, time, own, state);
    format.setProperty(MsgDone, !localPath.isEmpty());
    QTextFrame *card = cursor.insertFrame(format);
    cursor.insertText(QStringLiteral(" "));
    // After the card, not at the end: older history goes in above the rest.
    cursor.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, 1);
    if (!localPath.isEmpty())
        m_durationProbes->probe(card, localPath);
    // Cards without a message id stay out of the map, where they would all share the empty key.
    if (!msgId.isEmpty())
        m_msgFrames.insert(msgId, card);
    // characterCount() - 1 is the last position a cursor can take. Only a card added there scrolls
    // the view; history inserted above leaves the reader where he is.
    if (cursor.position() >= document()->characterCount() - 1)
        scrollToBottom();
}

// The answer comes some time after the probe was asked for, and the card may have been removed
// meanwhile, hence the check before it is touched.
void StyleTextBrowser::onAudioDuration(QTextFrame *card, qint64 msecs)
{
    if (!isLiveFrame(card))
        return;
    // Whole seconds, rounded down but at least 1: 2900 ms gives 2, and 400 ms gives 1 instead of
    // the 0 that stands for an unknown length.
    TextFrames::setProperty(card, MsgCardSize, int(qMax<qint64>(1, msecs / 1000)));
}

// Starts or stops the clip of a card. When the toggle hands back a player, its signals are
// connected here: the position moves the card's progress, and a stop or a failure clears it and
// disposes of the player.
void StyleTextBrowser::toggleVoice(QTextFrame *card)
{
    if (!isLiveFrame(card))
        return;
    MediaPlayer *player = VoiceCardPlayer::toggle(card, mediaModule(), this, m_voicePlayers);
    if (!player)
        return;
    connect(player, &MediaPlayer::positionChanged, this, [this, player](qint64 position) {
        // The card is looked up at each report instead of being captured, so the map
        // m_voicePlayers alone decides which card a player belongs to.
        QTextFrame *playing = m_voicePlayers.value(player);
        if (!isLiveFrame(playing))
            return;
        const qint64 duration = player->duration();
        // Progress is counted in thousandths: 2500 of 10000 ms gives 250. A duration the player
        // does not know yet gives 0 and avoids a division by zero.
        TextFrames::setProperty(playing, MsgProgress, duration < 1 ? 0 : int(position * 1000 / duration));
    });
    // Shared by the stop and the failure signal, which can both come for one player. The first
    // call takes the player out of the map; a second one finds it gone and returns.
    auto stopped = [this, player] {
        if (!m_voicePlayers.contains(player))
            return;
        QTextFrame *playing = m_voicePlayers.take(player);
        // Disconnected before stop(), which could otherwise report Stopped back into this handler.
        player->disconnect(this);
        player->stop();
        // Deleted later, not at once: this code runs inside a signal of the player itself.
        player->deleteLater();
        if (isLiveFrame(playing))
            TextFrames::setProperty(playing, MsgProgress, QVariant());
    };
    connect(player, &MediaPlayer::stateChanged, this, [stopped](MediaPlayer::State state) {
        if (state == MediaPlayer::Stopped)
            stopped();
    });
    connect(player, &MediaPlayer::failed, this, stopped);
}

// Adds a video card with a black picture first, so the layout has its size from the start;
// showVideoPicture puts the real frame in later.
void StyleTextBrowser::addVideo(QTextCursor &cursor, QDateTime &lastTime, const QString &msgId, const QString &,
                                const QString &senderId, const QString &title, const QString &localPath,
                                const QDateTime &time, bool own, MessageState::State state)
{
    checkTime(cursor, time, lastTime);
    QImage placeholder(previewSize(), QImage::Format_RGB32);
    placeholder.fill(Qt::black);
    QTextFrameFormat format = clipCardFormat(KindVideo, msgId, senderId, title, localPath, time, own, state);
    format.setProperty(MsgCardImage, placeholder);
    format.setProperty(MsgDone, true);
    QTextFrame *card = cursor.insertFrame(format);
    TextFrames::insertVideoPicture(cursor, localPath, placeholder);
    cursor.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, 1);
    // Unlike addVoice, a card whose state is already Read is not entered in the map.
    if (state != MessageState::Read && !msgId.isEmpty())
        m_msgFrames.insert(msgId, card);
    // Without a media module the black picture simply stays.
    if (MediaModule *module = mediaModule())
        m_videoPictures->load(*module, card, localPath, previewSize());
    if (cursor.position() >= document()->characterCount() - 1)
        scrollToBottom();
}

// Formats a length, with hours only when there are any: 65000 ms gives "01:05" and 3725000 ms
// gives "01:02:05". QTime starts over at 24 hours.
QString StyleTextBrowser::clipLength(qint64 msecs)
{
    const QTime length = QTime(0, 0, 0, 0).addMSecs(int(msecs));
    return length.toString(length.hour() < 1 ? QStringLiteral("mm:ss") : QStringLiteral("hh:mm:ss"));
}

// Paints the length into the lower right corner and the play sign over the middle. The QImage copy
// shares its pixels until the painter opens it, which detaches it, so the caller's frame is
// unchanged.
QImage StyleTextBrowser::videoPreview(const QImage &frame, qint64 msecs)
{
    QImage picture = frame;
    QPainter painter(&picture);
    const QString text = clipLength(msecs);
    // Cut to a whole number, unlike previewSize: a ratio of 1.5 scales the text and the sign by 1.
    const int d = qMax(1, int(pixelRatio()));
    QFont font = painter.font();
    // A 9 point font at d = 2 gives 16 pixels. pointSize() is -1 for a font set in pixels, and the
    // lower bound of 1 keeps the size valid then.
    font.setPixelSize(qMax(1, int(font.pointSize() * 0.92 * d)));
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 0, 230));
    QRect area = picture.rect();
    area.setBottom(area.bottom() - 4);
    painter.drawText(area, Qt::AlignRight | Qt::AlignBottom, text);
    const QRect r = picture.rect();
    const int side = qRound(16.0 * d);
    // Despite its name this is the upper left corner of the sign, half its side away from the
    // middle. For a 100 x 75 picture at d = 1 it is (41, 29), and the sign covers 16 x 16 pixels
    // from there.
    const QPoint centre((r.left() + r.right()) / 2 - 8 * d, (r.top() + r.bottom()) / 2 - 8 * d);
    painter.drawPixmap(QRect(centre, QSize(side, side)), QPixmap(QLatin1String(BubblePalette::playPath)),
                       QRect(0, 0, 32, 32));
    return picture;
}

// Called once a video's frame is there. A card removed in the meantime is skipped before any
// painting is done.
void StyleTextBrowser::showVideoPicture(QTextFrame *card, qint64 msecs, const QImage &image)
{
    if (!isLiveFrame(card))
        return;
    TextFrames::setVideoPicture(card, videoPreview(image, msecs));
}
