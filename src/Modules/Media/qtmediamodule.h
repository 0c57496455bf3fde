/*
 * Declares a Qt plugin whose factories return abstract types, so callers need not know the Qt
 * classes.
 */
#ifndef QTMEDIAMODULE_H
#define QTMEDIAMODULE_H

#include "Platform/mediamodule.h"

#include <QObject>

// The media module: playback and recording on Qt Multimedia.
class QtMediaModule : public QObject, public MediaModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VelMediaModule_iid)
    Q_INTERFACES(MediaModule)

public:
    MediaPlayer *createPlayer(QObject *parent) override;
    MediaRecorder *createRecorder(QObject *parent) override;
    VideoFrameLoader *createFrameLoader(QObject *parent) override;
    // Waits on the sound server, so keep it off the GUI thread.
    QString soundOutputProblem() override;
};

#endif // QTMEDIAMODULE_H
