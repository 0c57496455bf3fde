#ifndef GROUPFILELISTING_H
#define GROUPFILELISTING_H

#include "Data/cloudfileinfo.h"
#include "Network/fieldbounds.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A group share's list reply read within bounds: the newest files up to a
// most, each field cut where it is read, and the storage figures. A share
// of 100,000 files costs one pass over their times, not 100,000 records.
struct GroupFileListing
{
    bool ok = false;
    QString error; // the server's reason for a refusal, cut; may be empty
    QList<cloudFileInfo> files; // in the reply's order
    int listed = 0; // files the reply named, kept or not
    quint64 totalSize = 0;
    quint64 usedSize = 0;
    quint64 uploadCountLimit = 0;
    quint64 uploadSizeLimit = 0; // bytes

    bool isCut() const { return listed > files.size(); }

    static GroupFileListing read(const QByteArray &reply, int most = FieldBounds::SharedFiles);
};

#endif // GROUPFILELISTING_H
