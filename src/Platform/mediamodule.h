#ifndef MEDIAMODULE_H
#define MEDIAMODULE_H

#include <QtPlugin>

class MediaPlayer;
class MediaRecorder;
class VideoFrameLoader;
class QObject;
class QString;

// Sound and video playback and recording, implemented by the module "velmedia"
// that is loaded on first use (ModuleLoader).
class MediaModule
{
public:
    virtual ~MediaModule() = default;

    // Plays a short sound file once and returns at once.
    virtual void playSound(const QString &path) = 0;
    virtual MediaPlayer *createPlayer(QObject *parent) = 0;
    virtual MediaRecorder *createRecorder(QObject *parent) = 0;
    virtual VideoFrameLoader *createFrameLoader(QObject *parent) = 0;

    // The module, loaded on first use; null when it is missing.
    static MediaModule *loaded();
    // Plays through the module; without it the sound is skipped.
    static void play(const QString &path);
};

#define VelMediaModule_iid "org.velmor.MediaModule/2"
Q_DECLARE_INTERFACE(MediaModule, VelMediaModule_iid)

#endif // MEDIAMODULE_H
