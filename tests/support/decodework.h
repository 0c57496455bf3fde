#ifndef DECODEWORK_H
#define DECODEWORK_H

#include "Data/picturedecoder.h"

#include <QSize>

// The pictures decoded while it lives and the pixels their decoders were
// asked for: the work of showing a picture, told without a clock.
class DecodeWork
{
public:
    qint64 decodes() const { return PictureDecoder::decodes() - m_decodes; }
    qint64 pixels() const { return PictureDecoder::decodedPixels() - m_pixels; }
    // Of them, those that held up the GUI thread.
    qint64 guiDecodes() const { return PictureDecoder::guiThreadDecodes() - m_guiDecodes; }
    // Whether no decode was asked for more than bounds hold.
    bool within(const QSize &bounds) const { return pixels() <= decodes() * bounds.width() * bounds.height(); }

private:
    const qint64 m_decodes = PictureDecoder::decodes();
    const qint64 m_pixels = PictureDecoder::decodedPixels();
    const qint64 m_guiDecodes = PictureDecoder::guiThreadDecodes();
};

#endif // DECODEWORK_H
