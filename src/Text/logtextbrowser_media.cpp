// Voice clips of the favourites viewer: the one download of a clip, its card,
// its length and playing it. Media come through the media module, loaded by
// the first clip that needs it.
#include "logtextbrowser.h"

#include "Network/fieldbounds.h"
#include "Network/filesocketthreadfordownload.h"
#include "Network/transferpaths.h"
#include "Platform/mediamodule.h"
#include "Network/chattransferkeeper.h"
#include "Text/durationprobequeue.h"
#include "Text/styletextbrowser.h"
#include "Text/textframes.h"
#include "Text/voicecardplayer.h"

#include <QDir>

// Starts at most one download per message id. An empty id never counts as a repeat, so such clips
// are fetched on each call.
void LogTextBrowser::downloadVoice(const QString &host, quint16 port, const QString &fileId, const QString &msgId,
                                   const QString &fileName, int type)
{
    // Shown again while its clip is on the way: that download fills it.
    for (auto it = m_clipDownloads.constBegin(); it != m_clipDownloads.constEnd(); ++it) {
        if (!msgId.isEmpty() && it.value().msgId == msgId)
            return;
    }
    // Checked before a thread is created, so a clip without a usable name or id leaves no entry in
    // m_clipDownloads.
    const QString base = TransferPaths::safeFileName(fileName);
    if (base.isEmpty() || fileId.isEmpty())
        return;
    // The caller chose the server with fileServerFor().
    FileSocketThreadForDownload *thread = createViewDownload(host, port, fileServerSite());
    thread->fileName = base;
    thread->messageId = msgId;
    thread->ownerKind = type;
    // No clip larger than a recording can be is fetched for a favourite either.
    if (type == KindVoice)
        thread->maximumSize = FieldBounds::VoiceClipBytes;
    // Success, error and cancel each remove this entry. One left behind would make the loop above
    // turn the clip away for as long as it stayed.
    m_clipDownloads.insert(thread, ClipDownload{msgId, type});
    connect(thread, &FileSocketThreadForDownload::error, this, &LogTextBrowser::downloadVoiceThreadError);
    connect(thread, &FileSocketThreadForDownload::down, this, &LogTextBrowser::CollectionVoiceDownloadSuccess);
    connect(thread, &FileSocketThreadForDownload::sgncancel, this, [this, thread] { m_clipDownloads.remove(thread); });
    thread->download(fileId, downloadTarget(downloadFolder(), base));
}

// take() reads the entry and removes it in one step, which lets the same clip be requested again
// later. For other kinds than voice, that removal is all that happens.
void LogTextBrowser::CollectionVoiceDownloadSuccess(const QString &savePath, const QString &)
{
    auto *thread = qobject_cast<FileSocketThreadForDownload *>(sender());
    if (!thread)
        return;
    const ClipDownload clip = m_clipDownloads.take(thread);
    if (clip.type != KindVoice)
        return;
    if (m_context.store)
        m_context.store->setFavouritePath(clip.msgId, savePath);
    // A clip that arrives after its favourite was left waits on disk for
    // the next showing.
    if (clip.msgId == m_shownFavourite)
        addCollectionVoice(clip.msgId, savePath);
}

// A failure is written into the view only while its favourite is still shown. The entry goes in
// either case, so a later showing can try again.
void LogTextBrowser::downloadVoiceThreadError(const QString &savePath, const QString &)
{
    auto *thread = qobject_cast<FileSocketThreadForDownload *>(sender());
    if (!thread)
        return;
    const ClipDownload clip = m_clipDownloads.take(thread);
    if (clip.msgId != m_shownFavourite)
        return;
    insertClipFailure(clip.type, savePath);
}

void LogTextBrowser::insertClipFailure(int type, const QString &path)
{
    QString text;
    if (type == KindVoice)
        text = tr("Voice failed download %1").arg(QDir::toNativeSeparators(path));
    else if (type == KindVideo)
        text = tr("Video failed download %1").arg(QDir::toNativeSeparators(path));
    // Moving to the end afterwards keeps m_cursor ready for whatever is appended next.
    m_cursor.insertText(text, noticeFormat());
    m_cursor.movePosition(QTextCursor::End);
}

// Appends a voice card whose state lives entirely in frame properties. MsgKind is what
// frameClicked() tests to start playing, and MsgDone is true from the start because the clip is
// already on disk.
void LogTextBrowser::addCollectionVoice(const QString &msgId, const QString &path)
{
    QTextFrameFormat format;
    format.setBorder(1);
    format.setPadding(4);
    format.setTopMargin(1);
    format.setPosition(QTextFrameFormat::InFlow);
    format.setWidth(QTextLength());
    format.setProperty(MsgNoSelection, true);
    format.setProperty(MsgKind, KindVoice);
    format.setProperty(MsgCardName, path);
    format.setProperty(MsgId, msgId);
    format.setProperty(MsgTime, 0);
    format.setProperty(MsgStatusText, path);
    // Zero until the length is known; onAudioDurationChanged() then writes whole seconds.
    format.setProperty(MsgCardSize, 0);
    format.setProperty(MsgDone, true);
    QTextFrame *card = m_cursor.insertFrame(format);
    // insertFrame() leaves the cursor inside the new frame. Without this move, the next insertion
    // would land in the card instead of after it.
    m_cursor.movePosition(QTextCursor::End);
    m_durationProbes->probe(card, path);
    recordFrame(msgId, card);
}

// The length is found separately from inserting the card, which may have been removed by then;
// hence the check for a live frame.
void LogTextBrowser::onAudioDurationChanged(QTextFrame *card, qint64 duration)
{
    // The queue reports only positive lengths: a first 0 is not the clip's.
    if (!isLiveFrame(card))
        return;
    // Milliseconds are cut to whole seconds and held between 1 and INT_MAX: 2900 gives 2, while
    // 400 gives 0 and is raised to 1. The upper bound keeps the cast to int in range.
    const qint64 seconds = duration / 1000;
    TextFrames::setProperty(card, MsgCardSize, int(qBound<qint64>(1, seconds, INT_MAX)));
}

// toggle() works on m_playingPlayers, the map from player to card in which both slots below look
// up their sender. A null result means there is no player to follow, so nothing is connected.
void LogTextBrowser::toggleVoice(QTextFrame *card)
{
    MediaPlayer *player = VoiceCardPlayer::toggle(card, mediaModule(), this, m_playingPlayers);
    if (!player)
        return;
    connect(player, &MediaPlayer::positionChanged, this, &LogTextBrowser::onPlayerPositionChanged);
    connect(player, &MediaPlayer::stateChanged, this, &LogTextBrowser::onPlayerStateChange);
}

void LogTextBrowser::onPlayerPositionChanged(qint64 position)
{
    auto *player = qobject_cast<MediaPlayer *>(sender());
    QTextFrame *card = m_playingPlayers.value(player);
    if (!player || !isLiveFrame(card))
        return;
    const qint64 duration = player->duration();
    // Progress is stored in thousandths of the clip: 1500 ms of 6000 gives 250. A duration not yet
    // known counts as 0, which also avoids dividing by zero.
    TextFrames::setProperty(card, MsgProgress, duration > 0 ? int(position * 1000 / duration) : 0);
}

// Only a stop ends the player; in any other state, such as paused, it keeps its entry and its
// card's progress.
void LogTextBrowser::onPlayerStateChange(MediaPlayer::State state)
{
    if (state != MediaPlayer::Stopped)
        return;
    auto *player = qobject_cast<MediaPlayer *>(sender());
    if (!player)
        return;
    // Disconnected first, so that stop() cannot call back into this slot. The player is the sender
    // of the signal being handled, so it is deleted later and not on the spot.
    player->disconnect(this);
    player->stop();
    player->deleteLater();
    // The entry is taken out even if the card is gone. A live card gets an invalid value instead
    // of 0, which is what a playing clip of unknown length shows.
    QTextFrame *card = m_playingPlayers.take(player);
    if (isLiveFrame(card))
        TextFrames::setProperty(card, MsgProgress, QVariant());
}
