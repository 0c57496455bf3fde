#ifndef SOUNDSETTING_H
#define SOUNDSETTING_H

#include <QString>

// One notification sound: its switch and the file it plays.
struct SoundSetting
{
    bool enabled = false;
    QString path;
};

#endif // SOUNDSETTING_H
