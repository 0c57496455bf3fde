#ifndef OUTGOINGMESSAGE_H
#define OUTGOINGMESSAGE_H

#include "Network/imageinfo.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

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

    // The same bytes made on the calling thread.
    static QByteArray encodeNow(const QImage &image, const QString &path, const Fallback &fallback);

signals:
    void ready();

private:
    void finish(const QByteArray &bytes);

    QPointer<PictureDecodeService> m_service;
    Fallback m_fallback;
    QByteArray m_bytes;
    bool m_ready = false;
};

// What the message box held when Send was pressed. The subject is known at
// once; the body and its pictures once each picture's upload bytes are made
// and the copy of a picture without a file of its own is written to its
// local path, both on the picture worker.
class OutgoingMessage : public QObject
{
    Q_OBJECT

public:
    struct Picture
    {
        ImageInfo info;
        // None when info.data already holds what is sent (an animation).
        std::shared_ptr<PictureUploadBytes> upload;
        // The picture has no file here: its bytes are written to info.localPath.
        bool writeLocal = false;
    };

    // pieces hold the body's elements around the pictures: one more than
    // there are pictures.
    OutgoingMessage(PictureDecodeService &service, const QString &fontFamily, int fontSize, const QStringList &pieces,
                    const QList<Picture> &pictures, const QString &subject, QObject *parent = nullptr);

    const QString &subject() const { return m_subject; }
    // Ready from the start when nothing was waited for; ready() otherwise.
    bool isReady() const { return m_ready; }
    // Only once ready.
    QString body() const;
    QList<ImageInfo> images() const;

    // The body of these pieces and pictures, each picture's size its bytes'.
    static QString writeBody(const QString &fontFamily, int fontSize, const QStringList &pieces,
                             const QList<ImageInfo> &images);

signals:
    void ready();

private:
    void advance();

    QPointer<PictureDecodeService> m_service;
    QString m_fontFamily;
    int m_fontSize = 0;
    QStringList m_pieces;
    QList<Picture> m_pictures;
    QString m_subject;
    bool m_writing = false;
    int m_writesLeft = 0;
    bool m_ready = false;
    bool m_constructed = false;
};

#endif // OUTGOINGMESSAGE_H
