#ifndef BUBBLEPALETTE_H
#define BUBBLEPALETTE_H

#include <QColor>

// Colours and pictures that the chat page's bubbles and the favourites
// viewer's cards both paint, so that the two views look alike.
namespace BubblePalette {

inline const QColor paleGrey(220, 220, 220); // tips, peer bubbles, card outlines
inline const QColor midGrey(127, 127, 127);  // time rules and status text
inline const QColor markGreen(90, 202, 77);
inline const QColor nameInk(51, 51, 51);
inline const QColor voiceGreen(162, 231, 88);

inline constexpr char okPath[] = ":/images/SystemSettings/btn_ok.png";
inline constexpr char noPath[] = ":/images/SystemSettings/btn_no.png";
inline constexpr char playPath[] = ":/images/Chat/player_play.png";
inline constexpr char stopPath[] = ":/images/Chat/player_stop.png";

} // namespace BubblePalette

#endif // BUBBLEPALETTE_H
