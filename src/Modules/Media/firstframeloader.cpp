/*
 * Gets a preview image by playing a muted file into a VideoSurface. The first scaled image makes
 * onGetImage stop the player, and the stop brings onStateChanged, which reports the image and
 * duration, or a failure if no image came.
 */
#include "firstframeloader.h"

#include "videosurface.h"

#include <QUrl>

firstFrameLoader::firstFrameLoader(QObject *parent)
    : VideoFrameLoader(parent)
{
}

void firstFrameLoader::load(const QString &path, const QSize &size)
{
    m_surface = new VideoSurface(size, this);
    // Queued, so the player is not stopped from inside the surface's present call.
    connect(m_surface, &VideoSurface::imageChanged, this, &firstFrameLoader::onGetImage, Qt::QueuedConnection);
    m_player = new QMediaPlayer(this);
    m_player->setVideoOutput(m_surface);
    m_player->setMedia(QUrl::fromLocalFile(path));
    connect(m_player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
            &firstFrameLoader::onLoadError);
    connect(m_player, &QMediaPlayer::stateChanged, this, &firstFrameLoader::onStateChanged);
    m_player->setMuted(true);
    m_player->play();
    m_player->pause();
}

void firstFrameLoader::onGetImage()
{
    m_player->stop();
}

void firstFrameLoader::onLoadError(QMediaPlayer::Error error)
{
    if (error == QMediaPlayer::NoError || m_reported)
        return;
    // An error and a stop can both come for one load; the flag lets only the first report out.
    m_reported = true;
    emit loadfailed();
}

void firstFrameLoader::onStateChanged(QMediaPlayer::State state)
{
    if (state != QMediaPlayer::StoppedState || m_reported)
        return;
    m_reported = true;
    if (m_surface->image().isNull()) {
        emit loadfailed();
        return;
    }
    emit loadfinished(m_player->duration(), m_surface->image());
}
