/*
 * Hands out the Qt Multimedia classes behind the module's abstract interface, passing the caller's
 * parent to the new object, and leaves the question of audible sound to SoundOutputProbe.
 */
#include "qtmediamodule.h"

#include "firstframeloader.h"
#include "qtmediaplayer.h"
#include "qtmediarecorder.h"
#include "soundoutputprobe.h"

MediaPlayer *QtMediaModule::createPlayer(QObject *parent)
{
    return new QtMediaPlayer(parent);
}

MediaRecorder *QtMediaModule::createRecorder(QObject *parent)
{
    return new QtMediaRecorder(parent);
}

VideoFrameLoader *QtMediaModule::createFrameLoader(QObject *parent)
{
    return new firstFrameLoader(parent);
}

QString QtMediaModule::soundOutputProblem()
{
    return SoundOutputProbe::problem();
}
