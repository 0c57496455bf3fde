#ifndef SHAREDICON_H
#define SHAREDICON_H

#include <QIcon>
#include <QString>

// The program's own button pictures as icons made once. An icon made anew
// from a file draws its sizes into the pixmap cache under a key of its own,
// so pages built again and again would fill the cache with copies and push
// out what is worth keeping there; copies of one icon share its entries.
class SharedIcon
{
public:
    // The picture for the normal state; hovered and pressed ones when given.
    static QIcon of(const QString &normal, const QString &hovered = QString(), const QString &pressed = QString());
};

#endif // SHAREDICON_H
