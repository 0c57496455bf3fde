#ifndef CLOUDFILEINFO_H
#define CLOUDFILEINFO_H

#include <QDateTime>
#include <QString>

class QJsonObject;
class QJsonValue;

// One file of a group's shared storage, as the web API's list and upload
// replies describe it.
struct cloudFileInfo
{
    QString fileName;
    QString createUserName;
    QString url; // path below the web server's base address
    QString fileId;
    QString createUserId;
    QDateTime createTime; // local time
    quint64 fileSize = 0;

    // Where a record comes from decides how its "url_address" reads.
    enum class Reply { List, Upload };

    // One object of a list reply or the data of an upload reply; missing
    // keys and values of another kind read as empty text or 0.
    static cloudFileInfo fromJson(const QJsonObject &object, Reply reply = Reply::List);
    // The download path of a listed "url_address": what follows its first
    // "/", or the whole text without one. An upload reply's address is the
    // path already and is taken whole.
    static QString urlPath(const QString &urlAddress);
    // A JSON number or decimal text as an unsigned count; 0 otherwise.
    static quint64 unsignedValue(const QJsonValue &value);
};

// A byte count as a short text with a unit letter: 1024B, 1.50K, 100K, 5.00G.
QString LLtoString(quint64 bytes);

#endif // CLOUDFILEINFO_H
