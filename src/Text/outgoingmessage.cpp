/*
 * Holds a message being sent until its pictures' bytes are there and the local copies have been
 * written, then reports it ready once. Each finished upload or write calls advance again, which
 * returns early while anything is outstanding. The body is built on request from the text pieces
 * and the picture details gathered so far.
 */
#include "outgoingmessage.h"

#include "Text/pictureuploadbytes.h"

#include "Data/picturedecodeservice.h"
#include "Data/picturedecoder.h"
#include "Text/vmfbody.h"

#include <QFile>

OutgoingMessage::OutgoingMessage(PictureDecodeService &service, const QString &fontFamily, int fontSize,
                                 const QStringList &pieces, const QList<Picture> &pictures, const QString &subject,
                                 QObject *parent)
    : QObject(parent)
    , m_service(&service)
    , m_fontFamily(fontFamily)
    , m_fontSize(fontSize)
    , m_pieces(pieces)
    , m_pictures(pictures)
    , m_subject(subject)
{
    for (const Picture &picture : qAsConst(m_pictures)) {
        if (picture.upload && !picture.upload->isReady())
            connect(picture.upload.get(), &PictureUploadBytes::ready, this, &OutgoingMessage::advance);
    }
    advance();
    // The signal is held back during construction, when nobody can be connected yet; a message
    // that is ready by then emits nothing.
    m_constructed = true;
}

void OutgoingMessage::advance()
{
    if (m_ready)
        return;
    for (const Picture &picture : qAsConst(m_pictures)) {
        if (picture.upload && !picture.upload->isReady())
            return;
    }
    // advance runs again after each write, and this flag keeps the writes from being started
    // twice.
    if (!m_writing) {
        m_writing = true;
        for (Picture &picture : m_pictures) {
            if (picture.upload)
                picture.info.data = picture.upload->bytes();
            if (!picture.writeLocal || picture.info.data.isEmpty() || !m_service)
                continue;
            ++m_writesLeft;
            // The job captures copies, so it touches nothing of this object while it runs on the
            // service.
            const QString path = picture.info.localPath;
            const QByteArray bytes = picture.info.data;
            m_service->run(
                [path, bytes] {
                    QFile file(path);
                    return QVariant(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
                },
                this,
                [this](const QVariant &) {
                    // A write counts as ended whether or not it succeeded; its result doesn't hold
                    // the message back.
                    --m_writesLeft;
                    advance();
                });
        }
    }
    // With two copies to write, the first to end leaves 1 and returns here; the second leaves 0
    // and goes on.
    if (m_writesLeft > 0)
        return;
    // Set before the signal, so a slot that leads back into advance finds nothing to do.
    m_ready = true;
    if (m_constructed)
        emit ready();
}

void OutgoingMessage::moveTo(PictureDecodeService &service)
{
    if (m_ready || m_service == &service)
        return;
    m_service = &service;
    for (const Picture &picture : qAsConst(m_pictures)) {
        if (picture.upload)
            picture.upload->moveTo(service);
    }
    if (m_writing) {
        // The writes on the old service end unheard: they are made again.
        m_writing = false;
        m_writesLeft = 0;
        advance();
    }
}

QString OutgoingMessage::body() const
{
    // Picture sizes come from the bytes advance fills in, so the body has its final sizes only
    // once the message is ready.
    return writeBody(m_fontFamily, m_fontSize, m_pieces, images());
}

QList<ImageInfo> OutgoingMessage::images() const
{
    QList<ImageInfo> out;
    for (const Picture &picture : m_pictures)
        out.append(picture.info);
    return out;
}

QString OutgoingMessage::writeBody(const QString &fontFamily, int fontSize, const QStringList &pieces,
                                   const QList<ImageInfo> &images)
{
    QString children = pieces.value(0);
    // Pieces and pictures alternate, starting with a piece: "a", "b" and one picture give "a", the
    // picture, "b". A missing piece counts as empty, and pieces beyond one more than the pictures
    // are left out.
    for (int i = 0; i < images.size(); ++i) {
        const ImageInfo &info = images.at(i);
        children += VmfBody::pictureElement(info.fileName, info.data.size(), info.fileId) + pieces.value(i + 1);
    }
    return VmfBody::typedMessage(fontFamily, fontSize, children);
}
