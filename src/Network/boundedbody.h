#ifndef BOUNDEDBODY_H
#define BOUNDEDBODY_H

#include <QByteArray>
#include <QString>

// A message body cut to the bounds of FieldBounds (text, emoticon codes,
// pictures, file offers, other elements, nesting), read once as a stream
// and never held as a document. What was taken out is written into the
// body as its root's last child, which older views skip as unknown:
//   <Cut chars="N" faces="N" pictures="N" files="N"/>
// (only the counts that are not zero), and a body nested too deep or not
// well-formed becomes <VMF><Cut refused="1"/></VMF>. A body within the
// bounds comes back as it is, so a cut body cut again changes nothing.
namespace BoundedBody {

QString cut(const QString &body);
// On the UTF-8 bytes as they arrive; bytes that need no cut come back as they are.
QByteArray cut(const QByteArray &body);
// A body of which only the start was read (a stored row read in part):
// `unitsBeyond` more UTF-16 units followed, counted as text left out.
QString cutStart(const QString &start, qint64 unitsBeyond);

} // namespace BoundedBody

#endif // BOUNDEDBODY_H
