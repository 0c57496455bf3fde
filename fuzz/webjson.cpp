// JSON from the web server and from the view's own anchors: the shared-file
// list and upload replies, and the file and web link records an anchor
// carries, which must come back from an href as they went in.
#include "fuzzsupport.h"

#include "Data/cloudfileinfo.h"
#include "Text/linkanchor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApplication();
    const QByteArray json = Fuzz::bytes(data, size);

    QJsonObject reply;
    FileLinkData file;
    WebLinkData web;
    {
        // Each of these parses the input.
        const Fuzz::QtJsonLeaksIgnored qtLeak;
        reply = QJsonDocument::fromJson(json).object();
        file = FileLinkData::fromJson(json);
        web = WebLinkData::fromJson(json);
    }
    const QJsonObject replyData = reply.value(QStringLiteral("data")).toObject();
    const cloudFileInfo uploaded = cloudFileInfo::fromJson(replyData, cloudFileInfo::Reply::Upload);
    LLtoString(uploaded.fileSize);
    for (const QJsonValue &item : replyData.value(QStringLiteral("list")).toArray()) {
        const cloudFileInfo listed = cloudFileInfo::fromJson(item.toObject());
        FUZZ_CHECK(!listed.url.contains(QLatin1Char('/'))
                   || item.toObject().value(QStringLiteral("url_address")).toString().contains(QLatin1Char('/')));
        LLtoString(listed.fileSize);
    }

    // What an anchor is made from comes back from its href.
    LinkAnchor anchor;
    FUZZ_CHECK(LinkAnchor::parse(QUrl(LinkAnchor::downloadHref(file)), &anchor));
    FUZZ_CHECK(anchor.action == LinkDownload);
    const FileLinkData back = anchor.fileLink();
    FUZZ_CHECK(back.ip == file.ip && back.port == file.port && back.msgId == file.msgId);
    FUZZ_CHECK(back.guid == file.guid && back.file == file.file && back.senderId == file.senderId);
    FUZZ_CHECK(back.folder == file.folder && back.path == file.path);
    // Sizes travel as JSON numbers: exact up to 2^53, far past any file.
    if (file.size < (quint64(1) << 53))
        FUZZ_CHECK(back.size == file.size);

    FUZZ_CHECK(LinkAnchor::parse(QUrl(LinkAnchor::webPageHref(web)), &anchor));
    const WebLinkData webBack = anchor.webLink();
    FUZZ_CHECK(webBack.url == web.url && webBack.title == web.title);
    FUZZ_CHECK(webBack.width == web.width && webBack.height == web.height);

    // Any clicked url: only the view's own form is taken.
    if (LinkAnchor::parse(QUrl(QString::fromUtf8(json)), &anchor))
        FUZZ_CHECK(QUrl(QString::fromUtf8(json)).toEncoded().startsWith("link"));
    return 0;
}
