/*
 * Reads the texts of a link card, decides which addresses may be asked or opened, fetches the
 * icon's bytes and paints the finished card. For an icon the caller first tests the address with
 * isWebUrl() and companyOrigin(), then calls requestIcon(), and readIcon() once the reply has
 * finished; the decoded image goes to drawCard(), which leaves the lower text to
 * drawDescription(). requestIcon() does not test the address itself, so those checks have to come
 * before it.
 */
#include "linkcard.h"

#include "Network/boundedreply.h"
#include "Network/loginvalues.h"

#include <QBuffer>
#include <QDomElement>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QTextLayout>
#include <QUrl>

namespace LinkCard {

// Only direct children count. A missing tag leaves its field empty, and of a repeated tag the last
// one wins. With addressTag "url" a "target" child is passed over.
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

std::function<bool(const QUrl &url)> companyOrigin(const LoginValues &login)
{
    // login is held by reference, so it has to outlive the returned function.
    return [&login](const QUrl &url) {
        // Scheme, host and port alike: any other port of the same host is
        // another server, which would learn who read the message and when.
        const QUrl server(login.webServer);
        // Without the test for an empty host, an address with no host would match a login whose
        // server has none either.
        if (!isWebUrl(url) || !isWebUrl(server) || url.host().isEmpty())
            return false;
        const QString scheme = url.scheme().toLower();
        const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
        return scheme == server.scheme().toLower() && url.host().compare(server.host(), Qt::CaseInsensitive) == 0
            && url.port(defaultPort) == server.port(defaultPort) && url.userInfo().isEmpty();
    };
}

QNetworkReply *requestIcon(QNetworkAccessManager *network, const QUrl &url, qint64 maxBytes)
{
    QNetworkRequest request(url);
    // Nowhere but where it was asked: a company server's answer cannot send
    // the request on to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return BoundedReply::cap(network->get(request), maxBytes);
}

// To be called after the reply has finished and before anything else has read from it, as the size
// is judged by the bytes still waiting.
QByteArray readIcon(QNetworkReply *reply, qint64 maxBytes)
{
    if (reply->error() != QNetworkReply::NoError || reply->bytesAvailable() > maxBytes)
        return QByteArray();
    // Not even its header is read here: a compressed drawing's header is the
    // whole drawing. Its size is the worker's to check.
    QByteArray data = reply->read(maxBytes + 1);
    // One byte more than allowed was asked for, so that a longer body shows itself here instead of
    // passing as a cut-off icon: with a limit of 100, 101 bytes mean too large.
    if (data.size() > maxBytes)
        return QByteArray();
    return data;
}

void drawDescription(QPainter *painter, QPaintDevice *device, const QString &text, const QFont &font,
                     qreal lineWidth, const QRect &area)
{
    QTextLayout layout(text, font, device);
    QTextOption option;
    // Breaks inside words too, so a long address without spaces still keeps to the line width.
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    const qreal leading = QFontMetricsF(font).leading();
    qreal bottom = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides how much text the line takes, so it has to be set before the height is
        // used or the next line is created.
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
    // The line that did not fit still belongs to the layout and is drawn with it; the clip is what
    // hides it at its place far below. save() and restore() keep the clip from later painting.
    painter->setClipRect(area);
    layout.draw(painter, area.topLeft());
    painter->restore();
}

QImage drawCard(const CardLook &look, const QImage &icon, const QString &title, const QString &desc,
                QPainter::RenderHint hint)
{
    // Cut to a whole number and at least 1: a screen ratio of 1.5 gives 1. At 2, a card of 200 by
    // 80 gets 400 by 160 pixels, while the painter goes on in logical ones.
    const int r = qMax(1, qGuiApp ? int(qGuiApp->devicePixelRatio()) : 1);
    QImage image(look.size * r, QImage::Format_ARGB32);
    image.setDevicePixelRatio(r);
    // A new QImage holds undefined pixels, so it has to be filled before painting.
    image.fill(QColor(255, 255, 255, 0));
    QPainter painter(&image);
    painter.setRenderHint(hint);
    if (!icon.isNull())
        painter.drawImage(look.icon, icon.scaled(look.icon.size() * r, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QFont font = QGuiApplication::font();
    const int p = qMax(1, font.pointSize());
    // The division is a whole one: 9 points with titleSevenths 2 give 9 + 1 * 2 = 11, and 14
    // points give 14 + 2 * 2 = 18. Below 7 points the title is not raised.
    font.setPointSize(p + (p / 7) * look.titleSevenths);
    font.setWeight(63);
    painter.setFont(font);
    painter.setPen(QColor(51, 51, 51));
    // The text is shortened by the painter's own metrics, so the title font has to be set on it
    // before this.
    painter.drawText(look.title, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(title, Qt::ElideRight, look.title.width()));
    // The description goes back to the plain size through the font handed over; the pen stays that
    // of the title.
    font.setPointSize(p);
    font.setWeight(50);
    drawDescription(&painter, &image, desc, font, look.lineWidth, look.description);
    return image;
}

} // namespace LinkCard
