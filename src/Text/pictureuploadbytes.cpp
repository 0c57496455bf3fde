/*
 * Turns a picture, held in memory or read from a path, into PNG bytes on the decode service's
 * worker and announces them with ready(). The job gets its own copies of the image and path, so it
 * touches nothing of this object. Its result returns to finish, which keeps the bytes or, when
 * they are empty, spends the fallback on one more encoding.
 */
#include "pictureuploadbytes.h"

#include "Data/picturedecodeservice.h"
#include "Data/picturedecoder.h"

namespace {

QByteArray encode(const QImage &image, const QString &path)
{
    return PictureDecoder::png(image.isNull() ? PictureDecoder::read(path, QSize()) : image);
}

} // namespace

PictureUploadBytes::PictureUploadBytes(PictureDecodeService &service, const QImage &image, const QString &path,
                             Fallback fallback)
    : m_service(&service)
    , m_image(image)
    , m_path(path)
    , m_fallback(std::move(fallback))
{
    start(service);
}

void PictureUploadBytes::start(PictureDecodeService &service)
{
    const QImage image = m_image;
    const QString path = m_path;
    service.run([image, path] { return QVariant(encode(image, path)); }, this,
                [this](const QVariant &result) { finish(result.toByteArray()); });
}

void PictureUploadBytes::moveTo(PictureDecodeService &service)
{
    // Finished bytes no longer depend on a service, and asking the same one again would only
    // encode the picture twice.
    if (m_ready || m_service == &service)
        return;
    m_service = &service;
    // What the old one was making ends unheard with it.
    start(service);
}

QByteArray PictureUploadBytes::encodeNow(const QImage &image, const QString &path, const Fallback &fallback)
{
    const QByteArray bytes = encode(image, path);
    return bytes.isEmpty() && fallback ? PictureDecoder::png(fallback()) : bytes;
}

void PictureUploadBytes::finish(const QByteArray &bytes)
{
    if (m_ready)
        return;
    if (bytes.isEmpty() && m_fallback && m_service) {
        // Only the small copy the box shows is left: encoded on the worker too.
        const QImage shown = m_fallback();
        // Cleared before the second run, so an empty result there ends in ready() instead of
        // asking again.
        m_fallback = nullptr;
        if (!shown.isNull()) {
            m_service->run([shown] { return QVariant(PictureDecoder::png(shown)); }, this,
                           [this](const QVariant &result) { finish(result.toByteArray()); });
            return;
        }
    }
    m_bytes = bytes;
    m_ready = true;
    emit ready();
}
