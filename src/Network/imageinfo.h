#ifndef IMAGEINFO_H
#define IMAGEINFO_H

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

// One picture of an outgoing message, as handed to the picture upload.
struct ImageInfo
{
    QString localPath; // the file that shows the picture here; not uploaded
    QString fileName; // fileId and the picture's extension
    QString fileId; // the file guid offered to the file server
    QByteArray data; // the bytes to upload; their count is the body's size
};

Q_DECLARE_METATYPE(ImageInfo)
Q_DECLARE_METATYPE(QList<ImageInfo>)

#endif // IMAGEINFO_H
