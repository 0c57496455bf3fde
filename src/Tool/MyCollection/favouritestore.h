#ifndef FAVOURITESTORE_H
#define FAVOURITESTORE_H

#include "Data/Store/favouriterow.h"
#include "Text/messageviewcontext.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

// What the favourites window reads its favourites from and forwards them
// through: the stored list, the pictures saved for them, the message view's
// services and the sending of a message. The chat side implements it.
class FavouriteStore : public QObject
{
    Q_OBJECT

public:
    using Row = FavouriteRow;

    using QObject::QObject;

    // The list derives a favourite's kind and summary from the start of its
    // body: a body of megabytes is read no further than this.
    static constexpr int ListedBodyChars = 16 * 1024;

    // Every favourite, oldest first, each body cut to ListedBodyChars.
    virtual QList<Row> favourites() = 0;
    // The viewer shows the start of a body (LogTextBrowser cuts a long one):
    // the rest of a body of megabytes is not read, and what is read is
    // converted in the click that opens it, so no more than the viewer can
    // use is read.
    static constexpr int ShownBodyChars = 80 * 1024;

    // False when no favourite has that id; the body cut to ShownBodyChars.
    virtual bool favouriteBody(const QString &id, QString *body) = 0;
    virtual QString savedPicture(const QString &id) = 0;
    virtual void setSavedPicture(const QString &id, const QString &path) = 0;
    virtual MessageViewContext viewContext() const = 0;
    virtual QDateTime now() const = 0;
    // Sends body to a person as the user's message and keeps it as sending.
    virtual void sendMessage(const QString &userId, const QString &userName, const QString &msgId,
                             const QDateTime &time, const QString &subject, const QString &body) = 0;

signals:
    // The server's list replaced the stored one.
    void listReplaced();
    void removed(const QString &id);
};

#endif // FAVOURITESTORE_H
