#ifndef NEWUUID_H
#define NEWUUID_H

#include <QString>
#include <QUuid>

// A new id for a message, file, bulk message or transfer: an upper-case UUID
// without braces, as the servers keep them.
inline QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

#endif // NEWUUID_H
