#include "linkcard.h"

#include <QBuffer>
#include <QDomElement>
#include <QFontMetricsF>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QTextLayout>
#include <QUrl>

namespace LinkCard {

Fields readFields(const QDomElement &card, QLatin1String addressTag)
{
    Fields fields;
    for (QDomElement child = card.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        if (tag == QLatin1String("icon"))
            fields.icon = child.text();
        else if (tag == QLatin1String("title"))
            fields.title = child.text();
        else if (tag == QLatin1String("desc"))
            fields.desc = child.text();
        else if (tag == addressTag)
            fields.address = child.text();
        else if (tag == QLatin1String("ext"))
            fields.ext = child.text();
    }
    return fields;
}

bool isWebUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QUrl openableLink(const QUrl &url)
{
    const QUrl link = url.scheme().isEmpty() ? QUrl::fromUserInput(url.toString()) : url;
    const QString scheme = link.scheme().toLower();
    if (link.isValid()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")))
        return link;
    return QUrl();
}

QNetworkReply *requestIcon(QNetworkAccessManager *network, const QUrl &url, qint64 maxBytes)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network->get(request);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, maxBytes](qint64 received, qint64 total) {
                         if (received > maxBytes || total > maxBytes)
                             reply->abort();
                     });
    return reply;
}

QImage readIcon(QNetworkReply *reply, qint64 maxBytes)
{
    if (reply->error() != QNetworkReply::NoError || reply->bytesAvailable() > maxBytes)
        return QImage();
    QByteArray data = reply->read(maxBytes + 1);
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (data.size() > maxBytes || !size.isValid() || size.width() > MaxIconSide || size.height() > MaxIconSide)
        return QImage();
    return reader.read();
}

void drawDescription(QPainter *painter, QPaintDevice *device, const QString &text, const QFont &font,
                     qreal lineWidth, const QRect &area)
{
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    const qreal leading = QFontMetricsF(font).leading();
    qreal bottom = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        if (leading + bottom + line.height() > area.height()) {
            // Past the card's room: not shown.
            line.setPosition(QPointF(0, 1000));
            break;
        }
        line.setPosition(QPointF(0, bottom + leading));
        bottom = line.rect().bottom();
    }
    layout.endLayout();
    painter->save();
    painter->setClipRect(area);
    layout.draw(painter, area.topLeft());
    painter->restore();
}

} // namespace LinkCard
