#ifndef VIDEOFRAMELOADER_H
#define VIDEOFRAMELOADER_H

#include <QImage>
#include <QObject>
#include <QString>

// Reads the first frame and the duration of a video file. Made by the media
// module (MediaModule), like MediaPlayer; it reports once.
class VideoFrameLoader : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts reading; the picture comes scaled to size.
    virtual void load(const QString &path, const QSize &size) = 0;

signals:
    void loadfinished(qint64 msecs, const QImage &image);
    void loadfailed();
};

#endif // VIDEOFRAMELOADER_H
