#ifndef MEDIAMODULE_H
#define MEDIAMODULE_H

#include <QtPlugin>

class AlertSound;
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

    virtual MediaPlayer *createPlayer(QObject *parent) = 0;
    virtual MediaRecorder *createRecorder(QObject *parent) = 0;
    virtual VideoFrameLoader *createFrameLoader(QObject *parent) = 0;

    // The module, loaded on first use; null when it is missing.
    static MediaModule *loaded();
    // The program's alert sounds, one player on the module for all of them
    // (without the module every play fails).
    static AlertSound &alertSound();
    // Plays an alert sound through alertSound().
    static void play(const QString &path);
};

#define VelMediaModule_iid "org.velmor.MediaModule/3"
Q_DECLARE_INTERFACE(MediaModule, VelMediaModule_iid)

#endif // MEDIAMODULE_H
