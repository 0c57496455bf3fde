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
class PictureUploadBytes;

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

    // The service it was given is going (its box closes while the message
    // waits): what is not made yet is made on this one instead.
    void moveTo(PictureDecodeService &service);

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
