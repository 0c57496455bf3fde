#ifndef CHATFILEINFO_H
#define CHATFILEINFO_H

#include <QDateTime>
#include <QMetaType>
#include <QString>

// A file or folder on the file server that a message offers.
struct struct_DownInfo
{
    QString ip;
    quint16 port = 0;
    QString fileId;
    QString senderId;
    QDateTime time;
    QString msgId;
    QString fileName;
    quint64 size = 0;
    bool isFolder = false;
};

// What a finished upload of a message view hands to its chat window.
struct struct_UpInfo
{
    QString host;
    quint16 port = 0;
    QString fileId;
    QString fileName;
    QString localPath; // no trailing '/'
    quint64 size = 0;
    bool isFolder = false;
};

Q_DECLARE_METATYPE(struct_DownInfo)
Q_DECLARE_METATYPE(struct_UpInfo)

#endif // CHATFILEINFO_H
