#ifndef MESSAGEVIEWCONTEXT_H
#define MESSAGEVIEWCONTEXT_H

#include "Network/newuuid.h"

#include <QImage>
#include <QMap>
#include <QPair>
#include <QString>

#include <functional>

class AppSettings;
class ChatTransferKeeper;
class DataManager;
class MediaModule;
class QNetworkAccessManager;
class QObject;
class QUrl;
class QWidget;

typedef QMap<QString, QPair<QString, QString>> EmoticonMap;

// The stored rows a message view reads and changes. The chat engine's store
// answers; the view knows no table.
class MessageViewStore
{
public:
    virtual ~MessageViewStore() = default;
    // The body of a stored one-to-one message; false when there is none.
    virtual bool messageBody(const QString &userId, const QString &msgId, QString *body) = 0;
    // The stored state of a one-to-one message; fallback when there is none.
    virtual int messageState(const QString &msgId, int fallback) = 0;
    // A must-sign message the user opened.
    virtual void markSigned(const QString &msgId) = 0;
    // Local_Path of the message's attachment rows (of that name, when one
    // is given); empty when there is none.
    virtual QString attachmentPath(const QString &msgId, const QString &fileName = QString()) = 0;
    // A received file becomes an attachment of its message.
    virtual void recordReceived(const QString &fileName, quint64 size, const QString &msgId,
                                const QString &localPath) = 0;
    // Where a favourite's clip or file was saved.
    virtual QString favouritePath(const QString &favouriteId) = 0;
    virtual void setFavouritePath(const QString &favouriteId, const QString &path) = 0;
};

// A picture of a view as the picture viewer shows it: what the view holds,
// its name there and the stored original it was made from, if any.
struct ShownPicture
{
    QImage image;
    QString name;
    QString file;
};

// Answers the picture viewer's previous and next: the picture beside name in
// that direction, or a null one when the view has none there.
using PicturePager = std::function<ShownPicture(const QString &name, bool next)>;

// The windows a message view opens over itself, which live above it. What is
// left empty the view goes without: no box, no viewer, no web window, and a
// message that must be signed for stays closed.
struct MessageViewWindows
{
    // A warning that returns at once.
    std::function<void(QWidget *parent, const QString &text)> warn;
    // Asks for the login password again; true once it was given.
    std::function<bool(QWidget *parent)> confirmSign;
    // Shows a picture in the one viewer; pager, while context lives, answers
    // its previous and next.
    std::function<void(const ShownPicture &picture, QObject *context, PicturePager pager)> showPicture;
    // Opens a web page in the client's own window.
    std::function<void(const QString &title, const QUrl &url, int width, int height)> openWebPage;
    // Tells that a favourite could not be added.
    std::function<void()> collectFailed;
};

// What a message view reaches outside itself, handed in by its owner. Each
// may be left empty: a view over a store alone, without an engine, and the
// input box until its page hands it a context go without them: no font of
// the user's, no icons of link cards, no names or upload rules from the
// directory, no file transfers, nothing stored.
struct MessageViewContext
{
    const EmoticonMap *emoticons = nullptr;
    AppSettings *settings = nullptr;
    // The person registry and the upload rules.
    DataManager *directory = nullptr;
    QNetworkAccessManager *network = nullptr;
    // Whether an address is at the company's web server (scheme, host and
    // port), the only place link cards fetch their icons from: a request to
    // another would tell its owner who opened the message, and when. Empty:
    // none is.
    std::function<bool(const QUrl &url)> companyOrigin;
    // The file server, and the transfers a closing view leaves behind.
    ChatTransferKeeper *transfers = nullptr;
    MessageViewStore *store = nullptr;
    // The media module, loaded by its first use (the first clip shown).
    std::function<MediaModule *()> media;
    QString ownUserId;
    // The user's presence: offline, nothing goes to the server.
    std::function<bool()> offline;
    MessageViewWindows windows;
};

// A new id for a file the views send, in the form the file server keeps.
inline QString newMessageFileId()
{
    return newUuid();
}

#endif // MESSAGEVIEWCONTEXT_H
