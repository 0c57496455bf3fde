/*
 * Every request gets its own loader, mapped to the card that waits for it. Finishing or failing
 * removes the entry and disposes of the loader, and only a finished one whose card still exists is
 * announced.
 */
#include "videocardpictures.h"

#include "Platform/mediamodule.h"
#include "Platform/videoframeloader.h"

VideoCardPictures::VideoCardPictures(QObject *parent)
    : QObject(parent)
{
}

void VideoCardPictures::load(MediaModule &module, QTextFrame *card, const QString &localPath, const QSize &size)
{
    VideoFrameLoader *loader = module.createFrameLoader(this);
    if (!loader)
        return;
    // Recorded before loading starts, so even an immediate answer finds its card.
    m_loaders.insert(loader, card);
    connect(loader, &VideoFrameLoader::loadfailed, this, [this, loader] { fail(loader); });
    connect(loader, &VideoFrameLoader::loadfinished, this,
            [this, loader](qint64 msecs, const QImage &picture) { finish(loader, msecs, picture); });
    loader->load(localPath, size);
}

void VideoCardPictures::finish(VideoFrameLoader *loader, qint64 msecs, const QImage &picture)
{
    // Deferred, because the loader is still emitting its signal.
    loader->deleteLater();
    const QPointer<QTextFrame> card = m_loaders.take(loader);
    if (card)
        emit loaded(card, msecs, picture);
}

void VideoCardPictures::fail(VideoFrameLoader *loader)
{
    loader->deleteLater();
    m_loaders.remove(loader);
}
