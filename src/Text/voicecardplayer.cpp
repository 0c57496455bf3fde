/*
 * Starts or stops a voice card's clip on a click. The MsgProgress property of the card's frame is
 * the playing mark: with it the click means stop, without it the clip is started and the mark set.
 */
#include "voicecardplayer.h"

#include "Platform/mediamodule.h"
#include "Platform/mediaplayer.h"
#include "Text/messageframeproperty.h"
#include "Text/textframes.h"

namespace VoiceCardPlayer {

MediaPlayer *toggle(QTextFrame *card, MediaModule *module, QObject *parent,
                    QMap<MediaPlayer *, QPointer<QTextFrame>> &players)
{
    const QTextFrameFormat format = card->frameFormat();
    if (format.hasProperty(MsgProgress)) {
        for (auto it = players.constBegin(); it != players.constEnd(); ++it) {
            if (it.value() == card && it.key()->state() == MediaPlayer::Playing) {
                it.key()->stop();
                break;
            }
        }
        return nullptr;
    }
    const QString path = format.property(MsgStatusText).toString();
    if (path.isEmpty() || !module)
        return nullptr;
    MediaPlayer *player = module->createPlayer(parent);
    if (!player)
        return nullptr;
    player->setFile(path);
    player->play();
    // The state is read straight after play(), so a player that did not start is deleted before
    // the card is marked or the map holds it.
    if (player->state() != MediaPlayer::Playing) {
        delete player;
        return nullptr;
    }
    TextFrames::setProperty(card, MsgProgress, 0);
    players.insert(player, card);
    return player;
}

} // namespace VoiceCardPlayer
