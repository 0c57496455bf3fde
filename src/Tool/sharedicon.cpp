/*
 * Builds an icon on the first request for its three file names and returns the stored one
 * afterwards.
 */
#include "sharedicon.h"

#include <QHash>

QIcon SharedIcon::of(const QString &normal, const QString &hovered, const QString &pressed)
{
    // Keyed by the program's own resource names, so it holds a fixed few.
    static QHash<QString, QIcon> icons;
    // The separators keep the positions apart: a picture given as hovered and the same one given
    // as pressed make different keys.
    const QString key = normal + QLatin1Char('\n') + hovered + QLatin1Char('\n') + pressed;
    auto it = icons.constFind(key);
    if (it != icons.constEnd())
        return it.value();
    QIcon icon;
    icon.addFile(normal, QSize(), QIcon::Normal, QIcon::Off);
    if (!hovered.isEmpty())
        icon.addFile(hovered, QSize(), QIcon::Active, QIcon::Off);
    if (!pressed.isEmpty())
        icon.addFile(pressed, QSize(), QIcon::Normal, QIcon::On);
    icons.insert(key, icon);
    return icon;
}
