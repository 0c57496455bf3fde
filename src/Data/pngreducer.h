#ifndef PNGREDUCER_H
#define PNGREDUCER_H

#include <QImage>
#include <QSize>

class QIODevice;

// Reads a PNG row by row straight into a smaller picture, each pixel the
// average of the ones it covers. Qt's own reader holds the whole picture and
// scales it after: 8192 x 8192 cost hundreds of megabytes that way, here a
// few rows. Interlaced pictures take their last pass only (every other row),
// which at half the size or less loses nothing that shows.
namespace PngReducer {

enum class Outcome {
    Read,
    // Not a PNG, or one this does not stream (too wide a row, an interlaced
    // picture too short for its last pass): the caller decodes it otherwise.
    NotHandled,
    // A PNG that is damaged or truncated.
    Failed
};

// The picture on device, from its start, reduced to target (no larger than
// the picture). The device is left where the read ended.
QImage read(QIODevice *device, const QSize &target, Outcome *outcome);

// Whether device's bytes from its current position start as a PNG does.
bool isPng(QIODevice *device);

} // namespace PngReducer

#endif // PNGREDUCER_H
