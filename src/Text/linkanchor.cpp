/*
 * Writes the message view's anchors as "link<action>:<data>" text and reads a clicked one back.
 * Records travel as compact JSON: toJson() and compact() make the text, and href() escapes it and
 * puts the action number in front. On the way back parse() splits the url, and fromJson() rebuilds
 * the record from the decoded data. The JSON keys and the ';' of a resend link are written in one
 * function and read in another, so both sides have to change together.
 */
#include "linkanchor.h"

#include "Network/chatfileinfo.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Text that does not parse gives a null document, for which isObject() is false; broken JSON and a
// JSON array thus both end as an empty object, and the readers fall back to their defaults.
QJsonObject objectOf(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    return document.isObject() ? document.object() : QJsonObject();
}

// Reading percent-decodes the data, so a '%' of the data itself goes as "%25":
// a name such as "100%41.txt" would otherwise come back as "100A.txt".
QString escapedPercent(QString data)
{
    return data.replace(QLatin1Char('%'), QLatin1String("%25"));
}

} // namespace

QString LinkAnchor::href(int action, const QString &data)
{
    return QStringLiteral("link%1:").arg(action) + escapedPercent(data);
}

// Nothing here sets path, so it stays at SaveToDownloads; another save mode has to be set on the
// result before the href is made from it.
FileLinkData FileLinkData::of(const struct_DownInfo &info)
{
    FileLinkData data;
    data.ip = info.ip;
    data.port = info.port;
    data.msgId = info.msgId;
    data.guid = info.fileId;
    data.file = info.fileName;
    data.size = info.size;
    data.senderId = info.senderId;
    data.time = info.time;
    data.folder = info.isFolder;
    return data;
}

// The save mode in path is not passed on; it has to be read from this record.
struct_DownInfo FileLinkData::downInfo() const
{
    struct_DownInfo info;
    info.ip = ip;
    info.port = quint16(port);
    info.msgId = msgId;
    info.fileId = guid;
    info.fileName = file;
    info.size = size;
    info.senderId = senderId;
    info.time = time;
    info.isFolder = folder;
    return info;
}

QJsonObject FileLinkData::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("ip"), ip);
    object.insert(QStringLiteral("port"), port);
    object.insert(QStringLiteral("msg"), msgId);
    object.insert(QStringLiteral("guid"), guid);
    object.insert(QStringLiteral("file"), file);
    // JSON numbers are doubles: a size up to 2^53 bytes goes through exactly, a larger one is
    // rounded to the nearest double.
    object.insert(QStringLiteral("size"), double(size));
    object.insert(QStringLiteral("id"), senderId);
    // fromJson() has to parse with this same format. An invalid time is written as empty text and
    // reads back as invalid.
    object.insert(QStringLiteral("time"), time.toString(Qt::ISODateWithMs));
    object.insert(QStringLiteral("folder"), folder);
    object.insert(QStringLiteral("path"), path);
    return object;
}

FileLinkData FileLinkData::fromJson(const QByteArray &json)
{
    const QJsonObject object = objectOf(json);
    FileLinkData data;
    data.ip = object.value(QStringLiteral("ip")).toString();
    data.port = object.value(QStringLiteral("port")).toInt();
    data.msgId = object.value(QStringLiteral("msg")).toString();
    data.guid = object.value(QStringLiteral("guid")).toString();
    data.file = object.value(QStringLiteral("file")).toString();
    // A size no file has (negative, past 2^64, not a number) reads as 0
    // rather than as whatever the conversion would make of it.
    const double size = object.value(QStringLiteral("size")).toDouble();
    // The bound is 2^64, the first value a quint64 cannot hold, hence the strict comparison. A
    // fraction is cut off: 1536.7 reads as 1536.
    data.size = size > 0 && size < 18446744073709551616.0 ? quint64(size) : 0;
    data.senderId = object.value(QStringLiteral("id")).toString();
    data.time = QDateTime::fromString(object.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    data.folder = object.value(QStringLiteral("folder")).toBool();
    data.path = object.value(QStringLiteral("path")).toInt();
    return data;
}

QJsonObject WebLinkData::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("url"), url);
    object.insert(QStringLiteral("title"), title);
    object.insert(QStringLiteral("width"), width);
    object.insert(QStringLiteral("height"), height);
    return object;
}

WebLinkData WebLinkData::fromJson(const QByteArray &json)
{
    const QJsonObject object = objectOf(json);
    WebLinkData data;
    data.url = object.value(QStringLiteral("url")).toString();
    data.title = object.value(QStringLiteral("title")).toString();
    // toInt() takes whole JSON numbers only: the text "640" or the number 640.5 reads as 0.
    data.width = object.value(QStringLiteral("width")).toInt();
    data.height = object.value(QStringLiteral("height")).toInt();
    return data;
}

QString LinkAnchor::downloadHref(const FileLinkData &data)
{
    return href(LinkDownload, compact(data.toJson()));
}

QString LinkAnchor::cancelHref(const QString &msgId)
{
    return href(LinkCancel, msgId);
}

// parse() splits at the first ';', so the message id must not contain one, while the path may.
QString LinkAnchor::resendHref(const QString &msgId, const QString &localPath)
{
    return href(LinkResend, msgId + QLatin1Char(';') + localPath);
}

QString LinkAnchor::webPageHref(const WebLinkData &data)
{
    return href(LinkWebPage, compact(data.toJson()));
}

// anchor must not be null. It is written only on success, and then as a whole, so no msgId or path
// of an earlier parse stays behind.
bool LinkAnchor::parse(const QUrl &url, LinkAnchor *anchor)
{
    // The encoded form keeps every character of the data, percent-encoded,
    // whatever part of the url Qt took it for.
    const QByteArray encoded = url.toEncoded();
    if (!encoded.startsWith("link"))
        return false;
    const int colon = encoded.indexOf(':');
    if (colon < 0)
        return false;
    bool ok = false;
    // The number stands between "link" and the first colon: in "link12:abc" the colon is at 6, so
    // two characters from 4 on give 12. "link:" leaves an empty text, which fails as a number.
    // Later colons, as in JSON, belong to the data.
    const int action = encoded.mid(4, colon - 4).toInt(&ok);
    if (!ok)
        return false;
    const QByteArray data = encoded.mid(colon + 1);
    LinkAnchor result;
    result.action = action;
    result.data = QUrl::fromPercentEncoding(data);
    // Split before decoding, so an encoded "%3B" does not count as the separator.
    // "link3:42;C:/a;b.txt" gives the id "42" and the path "C:/a;b.txt"; without a ';' all the
    // data is the id and the path stays empty.
    if (action == LinkResend) {
        const int semicolon = data.indexOf(';');
        result.msgId = QUrl::fromPercentEncoding(data.left(semicolon < 0 ? data.size() : semicolon));
        if (semicolon >= 0)
            result.path = QUrl::fromPercentEncoding(data.mid(semicolon + 1));
    }
    *anchor = result;
    return true;
}
