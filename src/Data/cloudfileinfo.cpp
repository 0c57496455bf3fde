/*
 * Turns one JSON object of the web API into a cloudFileInfo and formats byte counts for display.
 * fromJson reads each key through a small helper that checks the value's type and bounds its
 * length, so a malformed reply gives empty fields instead of an error. Numbers go through
 * unsignedValue, and the address through urlPath unless the record comes from an upload.
 */
#include "cloudfileinfo.h"

#include "Network/fieldbounds.h"

#include <QJsonObject>
#include <QJsonValue>

quint64 cloudFileInfo::unsignedValue(const QJsonValue &value)
{
    if (value.isDouble()) {
        // A fraction is cut off, so 12.9 gives 12; negative numbers and NaN fail the first
        // comparison and give 0.
        const double d = value.toDouble();
        // 2^64 itself no longer fits.
        return d > 0 && d < 18446744073709551616.0 ? quint64(d) : 0;
    }
    if (value.isString())
        return value.toString().toULongLong();
    return 0;
}

QString cloudFileInfo::urlPath(const QString &urlAddress)
{
    const int slash = urlAddress.indexOf(QLatin1Char('/'));
    return slash < 0 ? urlAddress : urlAddress.mid(slash + 1);
}

cloudFileInfo cloudFileInfo::fromJson(const QJsonObject &object, Reply reply)
{
    auto text = [&object](const char *key, int max) {
        const QJsonValue value = object.value(QLatin1String(key));
        return value.isString() ? FieldBounds::cut(value.toString(), max) : QString();
    };
    // Shown on one line: a name never turns its own letters around.
    auto line = [&object](const char *key, int max) {
        const QJsonValue value = object.value(QLatin1String(key));
        return value.isString() ? FieldBounds::line(value.toString(), max) : QString();
    };
    cloudFileInfo info;
    info.fileName = line("file_name", FieldBounds::FileName);
    info.fileSize = unsignedValue(object.value(QLatin1String("file_size")));
    info.fileId = text("file_id", FieldBounds::SharedFileId);
    info.createUserId = text("create_user_id", FieldBounds::SharedFileId);
    const QString address = text("url_address", FieldBounds::SharedFileUrl);
    info.url = reply == Reply::Upload ? address : urlPath(address);
    info.createUserName = line("create_user_name", FieldBounds::Name);
    // The time arrives in microseconds and Qt wants milliseconds: 1500000 becomes 1500. A missing
    // time reads as 0, which is the start of 1970.
    const quint64 micros = unsignedValue(object.value(QLatin1String("create_time")));
    info.createTime = QDateTime::fromMSecsSinceEpoch(qint64(micros / 1000));
    return info;
}

QString LLtoString(quint64 bytes)
{
    if (bytes <= 1024)
        return QString::number(bytes) + QLatin1Char('B');
    static const char units[] = {'K', 'M', 'G', 'T'};
    double value = double(bytes) / 1024;
    int unit = 0;
    // The comparison is strict, so exactly 1048576 bytes stays at 1024 in K. The limit on unit
    // keeps the index inside units, so larger counts stay in T.
    while (value > 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    QString number = QString::number(value, 'f', 2);
    // Six characters means at least "100.00": the point and both decimals are cut without
    // rounding, so 100.75 shows as 100, while "99.99" keeps its decimals.
    if (number.size() >= 6)
        number.chop(3);
    return number + QLatin1Char(units[unit]);
}
