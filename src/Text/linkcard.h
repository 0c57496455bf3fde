#ifndef LINKCARD_H
#define LINKCARD_H

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QUrl>

#include <functional>

class QDomElement;
class QFont;
class QNetworkAccessManager;
class QNetworkReply;
class QPaintDevice;
struct LoginValues;

// What the message view and the favourites viewer share for link cards: the
// icon fetched from the web, and the description drawn on the card picture.
namespace LinkCard {

// Longest side of an icon that is decoded at all.
constexpr int MaxIconSide = 4096;

// The texts of an application card, from its element's children. The stored
// message names the address "target", a favourite's body "url".
struct Fields
{
    QString icon;
    QString title;
    QString desc;
    QString address;
    QString ext;
};
Fields readFields(const QDomElement &card, QLatin1String addressTag);

bool isWebUrl(const QUrl &url);
// Whether an address is at the company's web server: its scheme, host and
// port, as the login names it at each call (a new login may name another).
std::function<bool(const QUrl &url)> companyOrigin(const LoginValues &login);
// What a message's link opens outside the client: a web or ftp address,
// "www." taken as a web one; an empty address for anything else.
QUrl openableLink(const QUrl &url);
// Starts fetching an icon; the reply aborts itself once it grows past maxBytes.
QNetworkReply *requestIcon(QNetworkAccessManager *network, const QUrl &url, qint64 maxBytes);
// The encoded icon of a finished reply, for a worker to decode (within
// MaxIconSide); empty when the reply failed or the icon is larger than
// maxBytes.
QByteArray readIcon(QNetworkReply *reply, qint64 maxBytes);
// Draws text wrapped anywhere in lines of lineWidth from area's top left;
// the lines that do not fit area's height are left out.
void drawDescription(QPainter *painter, QPaintDevice *device, const QString &text, const QFont &font,
                     qreal lineWidth, const QRect &area);

// Where a card picture puts its parts, in logical pixels. The title is in
// the application's font raised by titleSevenths sevenths of its size.
struct CardLook
{
    QSize size;
    QRect icon;
    int titleSevenths = 0;
    QRect title;
    QRect description;
    qreal lineWidth = 0;
};
// A card picture at the screen's whole pixel ratio, transparent but for the
// icon (none when null), the title on one line and the description.
QImage drawCard(const CardLook &look, const QImage &icon, const QString &title, const QString &desc,
                QPainter::RenderHint hint);

} // namespace LinkCard

#endif // LINKCARD_H
