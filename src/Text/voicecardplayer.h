#ifndef VOICECARDPLAYER_H
#define VOICECARDPLAYER_H

#include <QMap>
#include <QPointer>
#include <QTextFrame>

class MediaModule;
class MediaPlayer;

// The click on a voice card, as the message view and the favourites viewer
// both take it.
namespace VoiceCardPlayer {

// Stops the card's clip while it plays; otherwise plays the clip (the card's
// status text is its path) with a player of module owned by parent, marks
// the card as playing and files the player under it. Returns the new player
// for the caller to follow, or null when nothing started.
MediaPlayer *toggle(QTextFrame *card, MediaModule *module, QObject *parent,
                    QMap<MediaPlayer *, QPointer<QTextFrame>> &players);

} // namespace VoiceCardPlayer

#endif // VOICECARDPLAYER_H
