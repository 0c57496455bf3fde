#ifndef VIDEOSURFACE_H
#define VIDEOSURFACE_H

#include <QAbstractVideoSurface>
#include <QImage>

// Keeps the last frame a player presents, scaled to a preview size.
class VideoSurface : public QAbstractVideoSurface
{
    Q_OBJECT

public:
    explicit VideoSurface(const QSize &size, QObject *parent = nullptr);

    QList<QVideoFrame::PixelFormat>
    supportedPixelFormats(QAbstractVideoBuffer::HandleType handleType) const override;
    bool present(const QVideoFrame &frame) override;

    QImage image() const { return m_image; }

signals:
    void imageChanged();

private:
    QSize m_size;
    QImage m_image;
};

#endif // VIDEOSURFACE_H
