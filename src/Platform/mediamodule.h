#ifndef MEDIAMODULE_H
#define MEDIAMODULE_H

#include <QString>
#include <QtPlugin>

class AlertSound;
class MediaPlayer;
class MediaRecorder;
class VideoFrameLoader;
class QObject;

// Sound and video playback and recording, implemented by the module "velmedia"
// that is loaded on first use (ModuleLoader).
class MediaModule
{
public:
    virtual ~MediaModule() = default;

    virtual MediaPlayer *createPlayer(QObject *parent) = 0;
    virtual MediaRecorder *createRecorder(QObject *parent) = 0;
    virtual VideoFrameLoader *createFrameLoader(QObject *parent) = 0;
    // Why a played sound cannot be heard here, empty when it can. Asks the
    // sound system, which can take long: never on the GUI thread.
    virtual QString soundOutputProblem() { return QString(); }

    // The module, loaded on first use; null when it is missing.
    static MediaModule *loaded();
    // The program's alert sounds, one player on the module for all of them
    // (without the module every play fails).
    static AlertSound &alertSound();
    // Plays an alert sound through alertSound().
    static void play(const QString &path);
};

#define VelMediaModule_iid "org.velmor.MediaModule/4"
Q_DECLARE_INTERFACE(MediaModule, VelMediaModule_iid)

#endif // MEDIAMODULE_H
