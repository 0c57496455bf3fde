#ifndef SOUNDOUTPUTPROBE_H
#define SOUNDOUTPUTPROBE_H

#include <QString>

namespace SoundOutputProbe {

// Why the player cannot be heard here, empty when it can. Opens the sound
// output as the player's automatic sink does, which waits on the sound
// server: never on the GUI thread.
QString problem();

} // namespace SoundOutputProbe

#endif // SOUNDOUTPUTPROBE_H
