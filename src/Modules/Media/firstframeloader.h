#ifndef FIRSTFRAMELOADER_H
#define FIRSTFRAMELOADER_H

#include "Platform/videoframeloader.h"

#include <QMediaPlayer>

class VideoSurface;

// Plays a video just long enough for its first frame, then stops and reports
// the frame with the duration.
class firstFrameLoader : public VideoFrameLoader
{
    Q_OBJECT

public:
    explicit firstFrameLoader(QObject *parent = nullptr);

    void load(const QString &path, const QSize &size) override;

private slots:
    void onGetImage();
    void onLoadError(QMediaPlayer::Error error);
    void onStateChanged(QMediaPlayer::State state);

private:
    QMediaPlayer *m_player = nullptr;
    VideoSurface *m_surface = nullptr;
    bool m_reported = false;
};

#endif // FIRSTFRAMELOADER_H
