#ifndef VIDEOCARDPICTURES_H
#define VIDEOCARDPICTURES_H

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTextFrame>

class MediaModule;
class VideoFrameLoader;

// The first pictures of video cards' clips, each loaded for one card. Both
// message views show them; a card deleted before its picture comes is
// forgotten.
class VideoCardPictures : public QObject
{
    Q_OBJECT

public:
    explicit VideoCardPictures(QObject *parent = nullptr);

    // Starts reading the clip's first picture at size. A module that makes no
    // loader leaves the card with its placeholder.
    void load(MediaModule &module, QTextFrame *card, const QString &localPath, const QSize &size);

signals:
    // The card may have left its document since; the view decides.
    void loaded(QTextFrame *card, qint64 msecs, const QImage &picture);

private:
    void finish(VideoFrameLoader *loader, qint64 msecs, const QImage &picture);
    void fail(VideoFrameLoader *loader);

    QMap<VideoFrameLoader *, QPointer<QTextFrame>> m_loaders;
};

#endif // VIDEOCARDPICTURES_H
