/*
 * Takes frames from a player in place of a screen: present() maps a frame, scales it into m_image,
 * replacing the one before, and announces it by imageChanged.
 */
#include "videosurface.h"

VideoSurface::VideoSurface(const QSize &size, QObject *parent)
    : QAbstractVideoSurface(parent)
    , m_size(size)
{
}

QList<QVideoFrame::PixelFormat> VideoSurface::supportedPixelFormats(QAbstractVideoBuffer::HandleType handleType) const
{
    // Only frames in plain memory are offered, since present() reads their pixels directly.
    if (handleType != QAbstractVideoBuffer::NoHandle)
        return {};
    return {QVideoFrame::Format_RGB32, QVideoFrame::Format_ARGB32, QVideoFrame::Format_ARGB32_Premultiplied,
            QVideoFrame::Format_RGB565, QVideoFrame::Format_RGB555};
}

bool VideoSurface::present(const QVideoFrame &frame)
{
    QVideoFrame copy(frame);
    // A frame that cannot be mapped is skipped; true still tells the player to go on.
    if (!copy.map(QAbstractVideoBuffer::ReadOnly))
        return true;
    const QImage wrapped(copy.bits(), copy.width(), copy.height(), copy.bytesPerLine(),
                         QVideoFrame::imageFormatFromPixelFormat(copy.pixelFormat()));
    m_image = wrapped.scaled(m_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    copy.unmap();
    if (!m_image.isNull())
        emit imageChanged();
    return true;
}
