#ifndef PICTUREWORKER_H
#define PICTUREWORKER_H

#include "Data/picturewire.h"

#include <QByteArray>

// The picture helper process: decodes pictures from outside for the client,
// one request at a time, under limits the kernel holds it to.
namespace PictureWorker {

// Puts the kernel's limits on this process (address space, processor time,
// no core or written file) and ends it with its parent. False when it cannot:
// then it must read nothing.
bool limitSelf();

// The reply payload to one request.
QByteArray answer(const PictureWire::Request &request);

// Answers the frames read from in on out until in ends, a frame is damaged,
// or this process has used half its processor time; the exit code.
int serve(int in, int out);

} // namespace PictureWorker

#endif // PICTUREWORKER_H
