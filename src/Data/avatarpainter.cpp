/*
 * Composes square icons from a picture and a presence badge, and caches them by cost in bytes.
 * defaultIcon() and icon() both build a key, look it up, and on a miss call draw() and remember
 * the result. The built-in pictures and badges are loaded once, by the first call that needs them.
 * Sizes follow the application's pixel ratio, which is part of the key, so a changed ratio leads
 * to newly drawn icons.
 */
#include "avatarpainter.h"

#include "Network/groupkind.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

#include <cstring>

namespace {

// Enough for several screens of rows in every size and state.
constexpr int cacheBytes = 16 * 1024 * 1024;

// Without an application object the ratio is taken as 1.
qreal devicePixelRatio()
{
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

} // namespace

// The ratio is hashed in hundredths (1.25 as 125) because equality compares it fuzzily, and raw
// bits could differ for equal keys. Kind 5, state 2 and size 1 pack to 337; a collision costs only
// a comparison.
uint qHash(const AvatarPainter::CacheKey &key, uint seed)
{
    return qHash(key.image, seed) ^ qHash(key.kind * 64 + key.state * 8 + key.size, seed)
        ^ qHash(qRound(key.ratio * 100), seed);
}

AvatarPainter::AvatarPainter()
{
    m_cache.setMaxCost(cacheBytes);
}

AvatarPainter::~AvatarPainter() = default;

// Const for callers although it fills m_pictures on the first call. The reference stays good for
// the painter's life.
const AvatarPainter::Pictures &AvatarPainter::pictures() const
{
    if (m_pictures)
        return *m_pictures;
    m_pictures = std::make_unique<Pictures>();
    Pictures &p = *m_pictures;
    const int d = devicePixelRatio() < 2.0 ? 1 : 2;

    // Each strip holds the badges side by side after an empty first square.
    const QImage large(d == 1 ? QStringLiteral(":/images/Main/tree_state_large.png")
                              : QStringLiteral(":/images/Main/tree_state_large2.png"));
    // At double density l is 32, so badge 0 is cut from x = 32 and badge 3 from x = 128.
    const int l = 16 * d;
    const QImage small(d == 1 ? QStringLiteral(":/images/Main/tree_state_small.png")
                              : QStringLiteral(":/images/Main/tree_state_small2.png"));
    const int s = 10 * d;
    for (int i = 0; i < 4; ++i) {
        p.largeBadges[i] = large.copy((i + 1) * l, 0, l, l);
        p.smallBadges[i] = small.copy((i + 1) * s, 0, s, s);
    }

    p.smallPerson = QImage(QStringLiteral(":/images/Main/tree_small_icon.png"));
    p.largePerson = QImage(QStringLiteral(":/images/Main/tree_big_icon.png"));

    // This uses the exact ratio, not d: at 1.5 the side is 60 pixels while the badges come from
    // the single-density strips.
    const int k = int(40 * devicePixelRatio());
    const QImage group(QStringLiteral(":/images/Main/img_group.png"));
    if (!group.isNull())
        p.group = toRounded(group.scaled(k, k, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    const QImage discussion(QStringLiteral(":/images/Main/search_talk.png"));
    if (!discussion.isNull())
        p.discussion = toRounded(discussion.scaled(k, k, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return p;
}

// Fractions are cut off: a large icon at ratio 1.5 is 97 pixels, not 97.5.
int AvatarPainter::iconSide(AvatarPainter::UserIconSize size)
{
    int base = 20;
    if (size == Medium)
        base = 40;
    else if (size == Large)
        base = 65;
    return int(base * devicePixelRatio());
}

QIcon AvatarPainter::defaultIcon(PersonData::PersonState state, AvatarPainter::UserIconSize size,
                                 int kind)
{
    // No image key is involved, so -1 takes its place and the kind tells the defaults apart.
    // icon() does the reverse, with the image's key and kind -1.
    const CacheKey key{-1, kind, int(state), int(size), devicePixelRatio()};
    QIcon result = cached(key);
    if (!result.isNull())
        return result;

    const Pictures &p = pictures();
    const QImage &person = size == Small ? p.smallPerson : p.largePerson;
    // Offline ignores the kind: the result is the grey person picture, even for a group.
    if (state == PersonData::Offline) {
        result = draw(person, state, size, true);
    } else {
        const QImage *picture = &person;
        if (kind == GroupKind::Group)
            picture = &p.group;
        else if (kind == GroupKind::Discussion)
            picture = &p.discussion;
        result = draw(*picture, state, size, false);
    }
    remember(key, result, iconSide(size));
    return result;
}

QIcon AvatarPainter::icon(const QImage &image, PersonData::PersonState state,
                          AvatarPainter::UserIconSize size)
{
    // cacheKey() changes when an image's contents are modified, so an altered avatar misses the
    // old entry, which ages out of the cache.
    const CacheKey key{image.cacheKey(), -1, int(state), int(size), devicePixelRatio()};
    QIcon result = cached(key);
    if (!result.isNull())
        return result;
    const int px = iconSide(size);
    const QImage scaled = image.scaled(px, px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    result = draw(scaled, state, size, state == PersonData::Offline);
    remember(key, result, px);
    return result;
}

QIcon AvatarPainter::draw(const QImage &picture, PersonData::PersonState state,
                          AvatarPainter::UserIconSize size, bool grey)
{
    const int px = iconSide(size);
    QPixmap canvas(px, px);
    // A new pixmap's contents are undefined, so it is cleared to transparent first; a null picture
    // then leaves only the badge, if there is one.
    canvas.fill(QColor(255, 255, 255, 0));
    QPainter painter(&canvas);
    const QRect target(0, 0, px, px);
    if (!picture.isNull())
        painter.drawImage(target, grey ? toGray(picture) : picture);
    if (const QImage *mark = badge(state, size)) {
        // The badge sits in the bottom right corner. A medium icon at ratio 2 is 80 pixels wide
        // with a 32-pixel badge, drawn from (48, 48).
        const int b = int((size == Small ? 10 : 16) * devicePixelRatio());
        painter.drawImage(QRect(px - b, px - b, b, b), *mark);
    }
    // The painter has to let go of the canvas before the icon takes a copy of it.
    painter.end();
    return QIcon(canvas);
}

const QImage *AvatarPainter::badge(PersonData::PersonState state,
                                   AvatarPainter::UserIconSize size) const
{
    // The returned pointer leads into m_pictures, so the caller must not free it. States outside
    // the switch, Offline among them, have no badge.
    const QImage *badges = size == Small ? pictures().smallBadges : pictures().largeBadges;
    switch (state) {
    case PersonData::Away:
        return &badges[0];
    case PersonData::Busy:
        return &badges[1];
    case PersonData::DoNotDisturb:
        return &badges[2];
    case PersonData::OtherTerminalOnline:
        return &badges[3];
    default:
        return nullptr;
    }
}

// Returns a copy, since the cache owns its icons and may delete them at the next insert. A null
// icon means a miss.
QIcon AvatarPainter::cached(const CacheKey &key) const
{
    const QIcon *icon = m_cache.object(key);
    return icon ? *icon : QIcon();
}

void AvatarPainter::remember(const CacheKey &key, const QIcon &icon, int side)
{
    // The cost is the pixel bytes at four per pixel. A medium icon at ratio 1 costs 6400, so about
    // 2600 of them fit before the least recently used are dropped. The cache takes ownership of
    // the new icon.
    m_cache.insert(key, new QIcon(icon), qMax(1, side * side * 4));
}

QImage AvatarPainter::toGray(const QImage &image)
{
    const int w = image.width();
    const int h = image.height();
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: {
        QImage grey(w, h, image.format());
        for (int y = 0; y < h; ++y) {
            const QRgb *src = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            QRgb *dst = reinterpret_cast<QRgb *>(grey.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const QRgb p = src[x];
                // The weights add up to 32, so white stays 255 and pure red becomes 87. An average
                // of channels no greater than alpha is itself no greater, which keeps
                // premultiplied pixels valid.
                const int g = (11 * qRed(p) + 16 * qGreen(p) + 5 * qBlue(p)) / 32;
                dst[x] = qRgba(g, g, g, qAlpha(p));
            }
        }
        return grey;
    }
    case QImage::Format_Indexed8: {
        QImage grey(w, h, QImage::Format_Indexed8);
        // Each colour of the source table turns grey, so the indices can stay.
        const QVector<QRgb> source = image.colorTable();
        // The table is filled to 256 entries, so an index past the end of a shorter source table
        // still finds a grey.
        QVector<QRgb> table(256);
        for (int i = 0; i < 256; ++i) {
            if (i < source.size()) {
                const QRgb p = source.at(i);
                const int g = (11 * qRed(p) + 16 * qGreen(p) + 5 * qBlue(p)) / 32;
                table[i] = qRgba(g, g, g, qAlpha(p));
            } else {
                table[i] = qRgb(i, i, i);
            }
        }
        grey.setColorTable(table);
        // Copied row by row, one byte per pixel, because scan lines may carry padding after the
        // width.
        for (int y = 0; y < h; ++y)
            std::memcpy(grey.scanLine(y), image.constScanLine(y), size_t(w));
        return grey;
    }
    default:
        // A null image has no format to convert, so it must stop here or the call below would
        // repeat without end. Any other image recurses once, as ARGB32 is handled above.
        if (image.isNull())
            return QImage();
        return toGray(image.convertToFormat(QImage::Format_ARGB32));
    }
}

QImage AvatarPainter::toRounded(const QImage &image)
{
    // Integer division: a 60-pixel side gets a radius of 5, and a side under 12 pixels keeps
    // square corners.
    return toRounded(image, image.width() / 12, image.height() / 12);
}

QImage AvatarPainter::toRounded(const QImage &image, int radiusX, int radiusY)
{
    QImage rounded(image.width(), image.height(), QImage::Format_ARGB32);
    rounded.fill(QColor(255, 255, 255, 0));
    if (image.isNull())
        return rounded;
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    // The image serves as the brush, so filling the rounded shape paints the picture with smooth
    // corners. The transparent pen keeps an outline from showing.
    painter.setBrush(QBrush(image));
    painter.setPen(QPen(QColor(255, 255, 255, 0), 0));
    painter.drawRoundedRect(QRect(0, 0, image.width(), image.height()), radiusX, radiusY,
                            Qt::AbsoluteSize);
    painter.end();
    // A painted image keeps its paint engine for its life; the copy has none.
    return rounded.copy();
}
