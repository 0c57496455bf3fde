#ifndef AVATARPAINTER_H
#define AVATARPAINTER_H

#include "persondata.h"

#include <QCache>
#include <QIcon>
#include <QImage>

#include <memory>

// Draws the small square pictures of people and groups: avatars (grey when
// offline) with a presence badge, and the default pictures. Icons are kept
// per picture, state, size and pixel ratio; a record that changes its avatar
// has a new picture and so a new icon. The owner hands it to the item models
// and whoever else draws these icons; it outlives them.
class AvatarPainter
{
public:
    AvatarPainter();
    ~AvatarPainter();
    AvatarPainter(const AvatarPainter &) = delete;
    AvatarPainter &operator=(const AvatarPainter &) = delete;

    enum UserIconSize {
        Small = 0,  // 20 points
        Medium = 1, // 40 points
        Large = 2   // 65 points
    };

    // A person's icon is drawn for any kind that is not a group's or a
    // discussion's (GroupKind).
    enum { PersonKind = 5 };
    QIcon defaultIcon(PersonData::PersonState state, AvatarPainter::UserIconSize size, int kind);
    QIcon icon(const QImage &image, PersonData::PersonState state, AvatarPainter::UserIconSize size);

    static QImage toGray(const QImage &image);
    // Corner radii of a twelfth of the width and height.
    static QImage toRounded(const QImage &image);
    static QImage toRounded(const QImage &image, int radiusX, int radiusY);

    // Side in pixels of an icon of the size at the current pixel ratio.
    static int iconSide(AvatarPainter::UserIconSize size);

private:
    struct CacheKey
    {
        qint64 image;
        int kind;
        int state;
        int size;
        qreal ratio;
        bool operator==(const CacheKey &other) const
        {
            return image == other.image && kind == other.kind && state == other.state
                && size == other.size && qFuzzyCompare(ratio, other.ratio);
        }
    };
    friend uint qHash(const CacheKey &key, uint seed);

    QIcon draw(const QImage &picture, PersonData::PersonState state,
               AvatarPainter::UserIconSize size, bool grey);
    const QImage *badge(PersonData::PersonState state, AvatarPainter::UserIconSize size) const;
    QIcon cached(const CacheKey &key) const;
    void remember(const CacheKey &key, const QIcon &icon, int side);

    // The badges and default pictures, decoded when first drawn rather than
    // while the application starts.
    struct Pictures
    {
        QImage largeBadges[4];
        QImage smallBadges[4];
        QImage smallPerson;
        QImage largePerson;
        QImage group;
        QImage discussion;
    };
    const Pictures &pictures() const;

    mutable std::unique_ptr<Pictures> m_pictures;
    QCache<CacheKey, QIcon> m_cache;
};

#endif // AVATARPAINTER_H
