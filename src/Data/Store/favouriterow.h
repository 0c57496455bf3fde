#ifndef FAVOURITEROW_H
#define FAVOURITEROW_H

#include <QDateTime>
#include <QString>

// A favourite as its list shows it: what the store keeps and the window reads.
struct FavouriteRow
{
    QString id;
    QString senderId;
    QString senderName;
    QString source;
    QDateTime created;
    QString content;
};

#endif // FAVOURITEROW_H
