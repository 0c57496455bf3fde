/*
 * Turns a JSON reply into a bounded listing: a refusal ends the read early, otherwise the newest
 * entries are picked by time and index, and just those become records before the storage figures
 * are read.
 */
#include "groupfilelisting.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <utility>
#include <vector>

GroupFileListing GroupFileListing::read(const QByteArray &reply, int most)
{
    GroupFileListing listing;
    const QJsonDocument document = QJsonDocument::fromJson(reply);
    const QJsonObject object = document.object();
    const QJsonValue code = object.value(QLatin1String("err_code"));
    // A reply without err_code passes as a success. One that is not a JSON object fails, and its
    // error stays empty.
    if (!document.isObject() || (!code.isUndefined() && code.toInt() != 0)) {
        listing.error = FieldBounds::line(object.value(QLatin1String("err_msg")).toString(), FieldBounds::Subject);
        return listing;
    }
    listing.ok = true;
    const QJsonObject data = object.value(QLatin1String("data")).toObject();
    const QJsonArray list = data.value(QLatin1String("list")).toArray();
    listing.listed = list.size();

    // Only the times are read of every file; records are made of the newest.
    std::vector<std::pair<quint64, int>> newest;
    newest.reserve(size_t(list.size()));
    for (int i = 0; i < list.size(); ++i)
        newest.emplace_back(cloudFileInfo::unsignedValue(list.at(i).toObject().value(QLatin1String("create_time"))), i);
    // A negative most keeps none. With 5 files and a most of 3, nth_element moves the 3 latest
    // times to the front in no set order, and the resize drops the other 2.
    const size_t kept = size_t(qBound(0, most, list.size()));
    if (kept < newest.size()) {
        std::nth_element(newest.begin(), newest.begin() + kept, newest.end(),
                         [](const auto &a, const auto &b) { return a.first > b.first; });
        newest.resize(kept);
    }
    // The kept in the server's order.
    std::sort(newest.begin(), newest.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    listing.files.reserve(int(kept));
    for (const auto &file : newest)
        listing.files.append(cloudFileInfo::fromJson(list.at(file.second).toObject()));

    const QJsonObject info = data.value(QLatin1String("info")).toObject();
    listing.totalSize = cloudFileInfo::unsignedValue(info.value(QLatin1String("root_size")));
    listing.usedSize = cloudFileInfo::unsignedValue(info.value(QLatin1String("use_size")));
    listing.uploadCountLimit = quint32(cloudFileInfo::unsignedValue(info.value(QLatin1String("upload_count_limit"))));
    // The figure counts units of 1048576 bytes. It is widened to 64 bits before multiplying, so
    // 4096 gives 4294967296 instead of wrapping to 0.
    listing.uploadSizeLimit =
        quint64(quint32(cloudFileInfo::unsignedValue(info.value(QLatin1String("upload_size_limit"))))) * 1048576;
    return listing;
}
