#ifndef SOUNDFILE_H
#define SOUNDFILE_H

#include <QString>

// The alert sounds as files: whether one can be played, and what plays
// instead of one that cannot.
namespace SoundFile {

// True for a readable RIFF WAVE file of plain PCM samples with sound in it,
// the only kind the player takes. A missing file, another format or a
// truncated one is false.
bool isPlayable(const QString &path);

// The sound shipped with the program for a sound name ("NewMsg", "Online",
// "NewAlert"), in the resources.
QString builtIn(const QString &name);

// What plays for the sound name when its chosen file cannot: the copy in the
// data folder, or the built-in sound when that copy is damaged too.
QString fallback(const QString &dataFolder, const QString &name);

// What plays for the sound name: the chosen file when it can be played,
// fallback() otherwise.
QString playable(const QString &chosen, const QString &dataFolder, const QString &name);

} // namespace SoundFile

#endif // SOUNDFILE_H
