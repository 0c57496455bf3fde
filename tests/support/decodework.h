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
    // Of them, those that held up the GUI thread, and those made in this
    // process rather than in the picture helper.
    qint64 guiDecodes() const { return PictureDecoder::guiThreadDecodes() - m_guiDecodes; }
    qint64 inProcess() const { return decodes() - (PictureDecoder::elsewhereDecodes() - m_elsewhere); }
    // Whether no decode was asked for more than bounds hold.
    bool within(const QSize &bounds) const { return pixels() <= decodes() * bounds.width() * bounds.height(); }

private:
    const qint64 m_decodes = PictureDecoder::decodes();
    const qint64 m_pixels = PictureDecoder::decodedPixels();
    const qint64 m_guiDecodes = PictureDecoder::guiThreadDecodes();
    const qint64 m_elsewhere = PictureDecoder::elsewhereDecodes();
};

#endif // DECODEWORK_H
