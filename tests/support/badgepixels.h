#ifndef BADGEPIXELS_H
#define BADGEPIXELS_H

#include <QColor>
#include <QImage>

// The orange of a count badge, with room for antialiasing and scaling.
inline bool isBadgeOrange(const QColor &c)
{
    return c.red() > 200 && c.green() > 80 && c.green() < 130 && c.blue() < 60;
}

inline int orangePixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += isBadgeOrange(image.pixelColor(x, y));
    }
    return n;
}

#endif // BADGEPIXELS_H
