#ifndef LINKANCHOR_H
#define LINKANCHOR_H

#include <QDateTime>
#include <QString>

class QJsonObject;
class QUrl;
struct struct_DownInfo;

// Actions that the message view's own anchors name: "link<action>:<data>".
enum LinkAction {
    LinkNone = 0,
    LinkDownload = 1, // data: FileLinkData
    LinkCancel = 2,   // data: message id
    LinkResend = 3,   // data: message id ";" local path
    LinkWebPage = 4   // data: WebLinkData
};

// A download link of a file card: where the file is and how to save it.
struct FileLinkData
{
    enum SaveMode { SaveToDownloads = 0, AskWhereToSave = 1 };

    QString ip;
    int port = 0;
    QString msgId;
    QString guid;
    QString file;
    quint64 size = 0;
    QString senderId;
    QDateTime time;
    bool folder = false;
    int path = SaveToDownloads;

    // The link of a received file's card, and the download it asks for.
    static FileLinkData of(const struct_DownInfo &info);
    struct_DownInfo downInfo() const;

    QJsonObject toJson() const;
    // A missing key reads as empty, zero or false; text that is no JSON
    // object gives an empty record.
    static FileLinkData fromJson(const QByteArray &json);
};

// The page a link card opens in the application's web window.
struct WebLinkData
{
    QString url;
    QString title;
    int width = 0;
    int height = 0;

    QJsonObject toJson() const;
    static WebLinkData fromJson(const QByteArray &json);
};

// An href of the view's own form, read back from a clicked anchor.
struct LinkAnchor
{
    int action = LinkNone; // any number; only LinkAction values act
    QString data;          // percent-decoded text after the first ':'
    QString msgId;         // LinkResend: the part before ';'
    QString path;          // LinkResend: the local path after ';'

    // "link<action>:<data>", the data's own '%' escaped so that it reads back whole.
    static QString href(int action, const QString &data);
    static QString downloadHref(const FileLinkData &data);
    static QString cancelHref(const QString &msgId);
    static QString resendHref(const QString &msgId, const QString &localPath);
    static QString webPageHref(const WebLinkData &data);

    // False when the url is not of the view's own form ("link" + number + ':').
    static bool parse(const QUrl &url, LinkAnchor *anchor);

    FileLinkData fileLink() const { return FileLinkData::fromJson(data.toUtf8()); }
    WebLinkData webLink() const { return WebLinkData::fromJson(data.toUtf8()); }
};

#endif // LINKANCHOR_H
