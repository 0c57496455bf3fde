#ifndef PICTUREUPLOADBYTES_H
#define PICTUREUPLOADBYTES_H

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class PictureDecodeService;

// The bytes a picture of the user's own is uploaded as: the whole picture
// encoded as PNG, made on the picture worker as soon as the picture is in
// the message box, so that Send decodes nothing on the GUI thread. Whoever
// lets go of it last drops its work if it has not begun.
class PictureUploadBytes : public QObject
{
    Q_OBJECT

public:
    using Fallback = std::function<QImage()>;

    // The image when it is not null, else the file at path read whole;
    // fallback (asked on this thread, only when neither gives a picture)
    // names what is sent instead.
    PictureUploadBytes(PictureDecodeService &service, const QImage &image, const QString &path, Fallback fallback);

    // What is sent when neither the image nor the file gives a picture.
    void setFallback(Fallback fallback) { m_fallback = std::move(fallback); }
    bool isReady() const { return m_ready; }
    // Empty when there was no picture to send.
    const QByteArray &bytes() const { return m_bytes; }

    // The service it was given is going (its box closes with a message still
    // waiting for these bytes): they are made on this one instead.
    void moveTo(PictureDecodeService &service);

    // The same bytes made on the calling thread.
    static QByteArray encodeNow(const QImage &image, const QString &path, const Fallback &fallback);

signals:
    void ready();

private:
    void start(PictureDecodeService &service);
    void finish(const QByteArray &bytes);

    QPointer<PictureDecodeService> m_service;
    QImage m_image;
    QString m_path;
    Fallback m_fallback;
    QByteArray m_bytes;
    bool m_ready = false;
};

#endif // PICTUREUPLOADBYTES_H
