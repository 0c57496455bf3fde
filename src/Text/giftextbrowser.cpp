/*
 * Puts emoticons and pictures into a text document as single object characters and keeps each
 * animated emoticon's movie tied to the place of its character. A new movie waits in
 * m_insertedMovies until the document reports the change; onContentsChange() then shifts the
 * movies known so far and files the new ones in two maps, by movie and by position, which must
 * hold the same pairs. A frame update looks up its movie there to repaint one object. Picture
 * files and spinners go to the scheduler. Paste reads VMF items or plain text and scans the text
 * for emoticon codes.
 */
#include "giftextbrowser.h"

#include "Text/reportedobjects.h"

#include "guitextobject.h"
#include "imageobjecthandler.h"
#include "messageframeproperty.h"
#include "movieregistry.h"
#include "vmfclipboard.h"

#include "Data/picturedecodeservice.h"
#include "Data/picturedecoder.h"
#include "Text/picturescheduler.h"
#include "Network/chattransferkeeper.h"
#include "View/viewlog.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QMovie>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTimer>
#include <QUrl>

#include <vector>

GIFTextBrowser::GIFTextBrowser(PictureDecodeService &pictures, QWidget *parent, const MessageViewContext &context)
    : QTextBrowser(parent)
    , m_context(context)
{
    // The lambda asks for the budget only when the scheduler needs one, so a derived class's
    // pictureBudget() is reached; a call made here in the constructor would get the base version.
    m_scheduler = std::make_unique<PictureScheduler>(
        *this, pictures, [this](const QString &budgetKey) { return pictureBudget(budgetKey); });
    // A click on a link then only emits anchorClicked(); the browser does not load the target in
    // place of the messages.
    setOpenLinks(false);
    // Undo could bring back characters of deleted movies; read-only views
    // never need it.
    document()->setUndoRedoEnabled(!isReadOnly());
}

GIFTextBrowser::~GIFTextBrowser()
{
    // Comes first because it still uses the scheduler, through forgetPictures().
    clearGif();
    // Before the document it watches.
    m_scheduler.reset();
}

QString GIFTextBrowser::fileServerHost() const
{
    return m_context.transfers ? m_context.transfers->host() : QString();
}

quint16 GIFTextBrowser::fileServerPort() const
{
    return m_context.transfers ? m_context.transfers->port() : 0;
}

QString GIFTextBrowser::fileServerSite() const
{
    return m_context.transfers ? m_context.transfers->siteId() : QString();
}

MessageFileServer GIFTextBrowser::fileServerFor(const QString &fshost) const
{
    return m_context.transfers ? m_context.transfers->serverFor(fshost) : MessageFileServer();
}

const EmoticonMap *GIFTextBrowser::emoticonMap() const
{
    if (m_context.emoticons)
        return m_context.emoticons;
    // Callers may dereference the result and compare iterators with its end without a null check;
    // one empty table serves all views without a map.
    static const EmoticonMap empty;
    return &empty;
}

EmoticonMap::const_iterator GIFTextBrowser::emoticonAt(const QString &text, int position) const
{
    const EmoticonMap *map = emoticonMap();
    // The longest code is measured again only when the map's address or its size differs from the
    // last call.
    if (map != m_measuredMap || map->size() != m_measuredSize) {
        m_longestCode = 0;
        for (auto it = map->constBegin(); it != map->constEnd(); ++it)
            m_longestCode = qMax(m_longestCode, int(it.key().size()));
        m_measuredMap = map;
        m_measuredSize = map->size();
    }
    // A few lookups per place instead of a walk over the table.
    const int longest = qMin(m_longestCode, int(text.size()) - position);
    // Shortest first: with the codes "/:a" and "/:ab", the text "/:ab" gives "/:a". The bound
    // taken above keeps the lookups within the text that is left.
    for (int length = 1; length <= longest; ++length) {
        const auto it = map->constFind(text.mid(position, length));
        if (it != map->constEnd())
            return it;
    }
    return map->constEnd();
}

void GIFTextBrowser::setupTextObject()
{
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    layout->registerHandler(GifObjectType, new GuiTextObject(this));
    // Pictures named by a file or given as bytes are decoded on the worker.
    layout->registerHandler(QTextFormat::ImageObject, new ImageObjectHandler(pictureDecoder(), layout));
    // Unique, since this may run again for a new layout: a second connection would shift each
    // tracked position twice per edit.
    connect(document(), &QTextDocument::contentsChange, this, &GIFTextBrowser::onContentsChange,
            Qt::UniqueConnection);
}

QMovie *GIFTextBrowser::insertGif(const QString &name, const QString &fileName)
{
    QTextCursor cursor = textCursor();
    return insertGif(cursor, name, fileName);
}

QTextImageFormat GIFTextBrowser::gifFormat(QMovie *movie, const QString &name) const
{
    // The size is that of the movie's present image, so callers start the movie or jump to a frame
    // before asking for the format.
    return gifFormat(movie, name, movie->currentImage().size());
}

QTextImageFormat GIFTextBrowser::gifFormat(QMovie *movie, const QString &name, const QSize &size) const
{
    QTextImageFormat format;
    format.setObjectType(GifObjectType);
    format.setName(name);
    format.setProperty(QTextFormat::ImageWidth, size.width());
    format.setProperty(QTextFormat::ImageHeight, size.height());
    format.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    // The character carries its movie's pointer in its format. trackInserted() and
    // moveTrackedMovies() read it back to tell whose character they have found.
    format.setProperty(QTextFormat::UserProperty, MovieRegistry::toVariant(movie));
    return format;
}

QMovie *GIFTextBrowser::insertGif(QTextCursor &cursor, const QString &name, const QString &fileName)
{
    auto *movie = new QMovie(fileName, QByteArray(), this);
    movie->setCacheMode(QMovie::CacheNone);
    movie->start();
    MovieRegistry::track(movie);
    const QTextImageFormat format = gifFormat(movie, name);

    // Tracked once the document reports the character, which within an edit
    // block is at its end.
    m_insertedMovies.insert(movie, cursor.selectionStart());
    // Outside an edit block the document reports the change within this call, so the movie has to
    // be in m_insertedMovies before it. A selection is replaced by the character, which is why its
    // start was noted as the position.
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    connect(movie, &QMovie::updated, this, &GIFTextBrowser::onMovieUpdated, Qt::QueuedConnection);
    return movie;
}

// These movies stay out of the position maps on purpose: moveTrackedMovies() deletes a movie along
// with its character, and here many characters share one.
void GIFTextBrowser::insertStillGif(QTextCursor &cursor, const QString &name, const QString &fileName)
{
    // A reference into the hash: a file not seen before gives null, and assigning the new movie
    // below stores it there.
    QMovie *&movie = m_stillMovies[fileName];
    if (!movie) {
        movie = new QMovie(fileName, QByteArray(), this);
        movie->setCacheMode(QMovie::CacheNone);
        // Reads the first frame without starting the movie, so it has a size and a picture but
        // runs no timer.
        movie->jumpToFrame(0);
        MovieRegistry::track(movie);
    }
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), gifFormat(movie, name));
}

void GIFTextBrowser::insertEmoticon(QTextCursor &cursor, const QString &code, const QString &fileName, int *animated)
{
    // The caller's counter starts at 0, so emoticons 1 to 32 move and the 33rd is drawn still.
    if (*animated < AnimatedEmoticonsPerInsert) {
        ++*animated;
        insertGif(cursor, code, fileName);
    } else {
        insertStillGif(cursor, code, fileName);
    }
}

bool GIFTextBrowser::insertEmoticon(QTextCursor &cursor, const QString &code, const QString &fileName,
                                    EmoticonCount *count)
{
    // With most at 2 the third code goes in as text, and neither counter rises for it.
    if (count->shown >= count->most) {
        cursor.insertText(code);
        return false;
    }
    ++count->shown;
    insertEmoticon(cursor, code, fileName, &count->animated);
    return true;
}

// Never enlarges. In bounds of 250 by 200, a logical size of 1000 by 500 becomes 250 by 125, 400
// by 400 becomes 200 by 200, and 100 by 400 becomes 50 by 200.
QSize GIFTextBrowser::scaledSize(const QSize &logical, int maxWidth, int maxHeight)
{
    const int w = logical.width();
    const int h = logical.height();
    // Keeps the divisions below from dividing by zero; a negative side becomes 0.
    if (w <= 0 || h <= 0)
        return QSize(qMax(w, 0), qMax(h, 0));
    // A portrait picture is checked by height alone. Its width is smaller still, so it fits as
    // long as the bounds are at least as wide as high, as the view and paste bounds are.
    if (w < h)
        return h > maxHeight ? QSize(w * maxHeight / h, maxHeight) : QSize(w, h);
    // Landscape and square: m is the widest it may be. When the full width would make it too high,
    // the width follows from the height instead, as for 400 by 400, where 250 gives way to 200.
    int m = maxWidth;
    if (h * maxWidth / w > maxHeight)
        m = maxHeight * w / h;
    return w > m ? QSize(m, h * m / w) : QSize(w, h);
}

QSize GIFTextBrowser::decodeBounds(int maxWidth, int maxHeight)
{
    return PictureScheduler::decodeBounds(maxWidth, maxHeight);
}

void GIFTextBrowser::insertScaledImage(QTextCursor &cursor, const QImage &image, int maxWidth, int maxHeight,
                                       QString name)
{
    if (image.isNull())
        return;
    QTextDocument *doc = document();
    // A name given by the caller is used as it is, and a resource already under that name is
    // replaced.
    if (name.isEmpty()) {
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
        name = stamp + QStringLiteral(".png");
        // Two pictures of the same millisecond keep their own resources.
        for (int n = 1; doc->resource(QTextDocument::ImageResource, QUrl(name)).isValid(); ++n)
            name = QStringLiteral("%1_%2.png").arg(stamp).arg(n);
    }
    // Layout sizes are logical: at a ratio of 2, an image 500 pixels wide counts as 250.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const QSize logical(qRound(image.width() / ratio), qRound(image.height() / ratio));
    const QSize shown = scaledSize(logical, maxWidth, maxHeight);

    // The document keeps a display-size copy; the original stays in its file.
    // The same bounds as decoding, so a picture decoded for them stays as is.
    QImage kept = image;
    const QSize limit = decodeBounds(maxWidth, maxHeight);
    // An empty limit leaves the picture as it is.
    if (!limit.isEmpty() && (image.width() > limit.width() || image.height() > limit.height()))
        kept = image.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Added before the character goes in, because the format refers to the picture by name only.
    doc->addResource(QTextDocument::ImageResource, QUrl(name), kept);

    QTextImageFormat format;
    format.setName(name);
    format.setWidth(shown.width());
    format.setHeight(shown.height());
    cursor.insertImage(format);
}

void GIFTextBrowser::insertLoading(QTextCursor &cursor, const QString &name)
{
    m_scheduler->insertLoading(cursor, name);
}

void GIFTextBrowser::stopLoading(const QString &name, const QString &path, const QString &budgetKey)
{
    // The place is filled within the view's bounds, 250 by 200, whatever the caller shows
    // elsewhere.
    m_scheduler->stopLoading(name, path, ViewPictureWidth, ViewPictureHeight, budgetKey);
}

void GIFTextBrowser::insertWhenRead(QTextCursor &cursor, const QString &path, const QSize &bounds, PictureRead done)
{
    m_scheduler->insertWhenRead(cursor, path, bounds, std::move(done));
}

GIFTextBrowser::PictureInsert GIFTextBrowser::insertPictureFile(QTextCursor &cursor, const QString &path,
                                                                const QString &name, int maxWidth, int maxHeight,
                                                                const QString &budgetKey, int *animated)
{
    // The scheduler's result is cast by value, so its numbering has to match the order of
    // PictureInsert.
    return PictureInsert(m_scheduler->insertPictureFile(cursor, path, name, maxWidth, maxHeight, budgetKey, animated));
}

qint64 GIFTextBrowser::pictureBudget(const QString &) const
{
    return -1;
}

bool GIFTextBrowser::showHeldPicture(const QString &name)
{
    return m_scheduler->showHeldPicture(name);
}

bool GIFTextBrowser::isHeldPicture(const QString &name) const
{
    return m_scheduler->isHeldPicture(name);
}

int GIFTextBrowser::pendingPictures() const
{
    return m_scheduler->pendingPictures();
}

int GIFTextBrowser::waitingMovies() const
{
    return m_scheduler->waitingMovies();
}

PictureDecodeService &GIFTextBrowser::pictureDecoder() const
{
    return m_scheduler->service();
}

void GIFTextBrowser::showEvent(QShowEvent *event)
{
    QTextBrowser::showEvent(event);
    m_scheduler->viewShown();
}

void GIFTextBrowser::forgetPictures()
{
    m_scheduler->forget();
}

void GIFTextBrowser::clearGif()
{
    // The list is taken and the maps emptied before anything is deleted: document()->clear() below
    // reports a change, and onContentsChange() must find no entry of a deleted movie. The shared
    // still movies are kept for later texts.
    const QList<QMovie *> movies = m_moviePositions.keys() + m_insertedMovies.keys();
    m_moviePositions.clear();
    m_insertedMovies.clear();
    m_moviesByPosition.clear();
    forgetPictures();
    for (QMovie *movie : movies) {
        movie->stop();
        delete movie;
    }
    // Clearing makes a new root frame and first block: their spacing and
    // line distance are set again.
    const QTextFrameFormat rootFormat = document()->rootFrame()->frameFormat();
    const QTextBlockFormat lineFormat = document()->begin().blockFormat();
    document()->clear();
    document()->rootFrame()->setFrameFormat(rootFormat);
    QTextCursor(document()).setBlockFormat(lineFormat);
}

QMovie *GIFTextBrowser::getMovieByUrl(const QString &name) const
{
    // Each name still loading gets the same shared spinner; any other name gets null.
    return m_scheduler->isLoading(name) ? m_scheduler->spinner() : nullptr;
}

void GIFTextBrowser::deleteSelection()
{
    QTextCursor cursor = textCursor();
    cursor.removeSelectedText();
    // textCursor() returns a copy, so the view takes over the new position only here.
    setTextCursor(cursor);
}

void GIFTextBrowser::trackMovie(QMovie *movie, int position)
{
    m_moviePositions.insert(movie, position);
    m_moviesByPosition.emplace(position, movie);
}

void GIFTextBrowser::trackInserted(int position, int charsAdded)
{
    takeReported(
        document(), m_insertedMovies, position, charsAdded,
        [](const QTextCharFormat &format) {
            // Other objects, such as plain images, give null here and so match no waiting movie.
            return format.objectType() == GifObjectType
                ? MovieRegistry::storedPointer(format.property(QTextFormat::UserProperty))
                : nullptr;
        },
        [this](QMovie *movie, int at) { trackMovie(movie, at); });
    // Inserted and removed again before the document reported it.
    const QList<QMovie *> gone = m_insertedMovies.keys();
    // Emptied before the movies are deleted, so no dangling key stays behind.
    m_insertedMovies.clear();
    for (QMovie *movie : gone) {
        movie->stop();
        delete movie;
    }
}

void GIFTextBrowser::onContentsChange(int position, int charsRemoved, int charsAdded)
{
    // Shift first, then add: the new movies are filed at their places after this edit and would
    // otherwise be moved by it a second time.
    moveTrackedMovies(position, charsRemoved, charsAdded);
    if (!m_insertedMovies.isEmpty())
        trackInserted(position, charsAdded);
}

// Follows one edit. With 4 characters removed and 1 added at 10, a movie at 8 stays, one at 20
// goes to 20 - 4 + 1 = 17, and one at 12 lay in the removed range and is searched for among the
// added characters.
void GIFTextBrowser::moveTrackedMovies(int position, int charsRemoved, int charsAdded)
{
    // Entries in front of the change stay as they are.
    std::vector<std::pair<int, QMovie *>> affected(m_moviesByPosition.lower_bound(position),
                                                   m_moviesByPosition.end());
    if (affected.empty())
        return;
    // Keys of the multimap cannot change in place, so the entries are taken out together and put
    // back with their new positions. A movie that is gone is simply not put back.
    m_moviesByPosition.erase(m_moviesByPosition.lower_bound(position), m_moviesByPosition.end());
    QList<QMovie *> gone;
    for (const auto &entry : affected) {
        int p = entry.first;
        QMovie *movie = entry.second;
        if (charsRemoved > 0 && p < position + charsRemoved) {
            // Formatting, undo and redo arrive as the same range removed and
            // inserted: the character may still be there.
            const int found = findAdded(document(), position, charsAdded, [movie](const QTextCharFormat &format) {
                // The pointer is compared as well as the type: the added range may hold several
                // emoticons.
                return format.objectType() == GifObjectType
                    && MovieRegistry::storedPointer(format.property(QTextFormat::UserProperty)) == movie;
            });
            if (found >= 0) {
                p = found;
            } else {
                m_moviePositions.remove(movie);
                gone.append(movie);
                continue;
            }
        } else {
            if (charsRemoved > 0)
                p -= charsRemoved;
            if (charsAdded > 0)
                p += charsAdded;
        }
        m_moviePositions.insert(movie, p);
        m_moviesByPosition.emplace(p, movie);
    }
    // Deleted only now that both maps are complete again and name none of these movies.
    for (QMovie *movie : gone) {
        movie->stop();
        delete movie;
    }
}

void GIFTextBrowser::onMovieUpdated(const QRect &)
{
    // Updates are queued, so one may arrive after its movie's character was removed; with no
    // position on record, nothing is repainted.
    auto *movie = qobject_cast<QMovie *>(sender());
    const auto at = m_moviePositions.constFind(movie);
    if (movie && at != m_moviePositions.constEnd())
        repaintObject(document(), at.value());
}

QMenu *GIFTextBrowser::createEditMenu()
{
    // The view is the parent, so a menu its caller never deletes goes with the view at the latest.
    auto *menu = new QMenu(this);
    const bool selection = textCursor().hasSelection();
    const bool editable = !isReadOnly();
    if (editable) {
        QAction *cutAction = menu->addAction(tr("Cut"), this, &QTextEdit::cut);
        cutAction->setEnabled(selection);
    }
    QAction *copyAction = menu->addAction(tr("Copy"), this, &QTextEdit::copy);
    copyAction->setEnabled(selection);
    if (editable) {
        QAction *pasteAction = menu->addAction(tr("Paste"), this, &QTextEdit::paste);
        pasteAction->setEnabled(canPaste());
        QAction *deleteAction = menu->addAction(tr("Delete"), this, &GIFTextBrowser::deleteSelection);
        deleteAction->setEnabled(selection);
    }
    menu->addSeparator();
    QAction *selectAllAction = menu->addAction(tr("Select All"), this, &QTextEdit::selectAll);
    // A document with only a picture still counts as filled, since the object character is part of
    // the plain text.
    selectAllAction->setEnabled(!document()->toPlainText().isEmpty());
    return menu;
}

void GIFTextBrowser::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createEditMenu();
    // popup() returns at once, so nobody here can delete the menu; without this, each right click
    // would leave one more child on the view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void GIFTextBrowser::changeEvent(QEvent *event)
{
    // Applies the constructor's undo rule again when the view turns editable or read-only later.
    if (event->type() == QEvent::ReadOnlyChange)
        document()->setUndoRedoEnabled(!isReadOnly());
    QTextBrowser::changeEvent(event);
}

QMimeData *GIFTextBrowser::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    // Copy, cut and drag all reach this method, so each of them carries what VmfWriter makes of
    // the selection.
    VmfWriter writer(document(), *emoticonMap(), cursor.selectionStart(), cursor.selectionEnd());
    writer.writeBlocks();
    return writer.finish();
}

bool GIFTextBrowser::canInsertFromMimeData(const QMimeData *source) const
{
    // QTextEdit alone does not accept bare images. canPaste() asks here too, so an image on the
    // clipboard enables "Paste" in the menu.
    return source->hasImage() || QTextBrowser::canInsertFromMimeData(source);
}

void GIFTextBrowser::insertFromMimeData(const QMimeData *source)
{
    // An image wins over any text the source offers as well; if it converts to a null image,
    // nothing is pasted.
    if (source->hasImage()) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        if (image.isNull())
            return;
        QTextCursor cursor = textCursor();
        insertScaledImage(cursor, image, PastePictureWidth, PastePictureHeight,
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")));
        setTextCursor(cursor);
        return;
    }
    // One edit however long the paste: the layout runs once.
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    // One count for the whole paste, shared by its texts and picture files, so the limit on
    // animation is not renewed with each item.
    int animated = 0;
    if (source->hasFormat(VmfWriter::MimeType)) {
        VmfReader reader(source->data(VmfWriter::MimeType));
        for (const VmfReader::Item &item : reader.items()) {
            if (!item.picture) {
                insertTextWithEmoticons(cursor, item.text, item.format, &animated);
                continue;
            }
            // For a picture item the text is the file's path, which also serves as its name.
            const QString path = item.text;
            // The path comes from the clipboard data; one refused here is skipped and the
            // remaining items still go in.
            if (!VmfReader::isTrustedPath(path, m_context.settings))
                continue;
            // Read by a worker like any picture: movies count with the
            // emoticons; past the picture cap the fallback.
            insertPictureFile(cursor, path, path, PastePictureWidth, PastePictureHeight, QString(), &animated);
        }
    } else if (source->hasText()) {
        // Plain text brings no format, so it takes the one at the cursor.
        insertTextWithEmoticons(cursor, source->text(), cursor.charFormat(), &animated);
    }
    cursor.endEditBlock();
    setTextCursor(cursor);
}

void GIFTextBrowser::insertTextWithEmoticons(QTextCursor &cursor, const QString &text, const QTextCharFormat &format,
                                             int *animated)
{
    // With the code "/:a", the text "hi /:a!" has its marker at 3: "hi " goes in, then the
    // emoticon, at and done become 6, and "!" follows after the loop.
    const QString marker = QStringLiteral("/:");
    int done = 0; // text before it is inserted
    for (int at = text.indexOf(marker); at >= 0; at = text.indexOf(marker, at)) {
        const auto code = emoticonAt(text, at);
        if (code == emoticonMap()->constEnd()) {
            // Not a code: the search goes on behind the marker, while done stays, so these
            // characters go in with the next stretch of text.
            at += marker.size();
            continue;
        }
        if (at > done)
            cursor.insertText(text.mid(done, at - done), format);
        insertEmoticon(cursor, code.key(), code.value().first, animated);
        // emoticonAt() finds no code shorter than one character, so at moves on each time and the
        // loop ends.
        at += code.key().size();
        done = at;
    }
    if (done < text.size())
        cursor.insertText(text.mid(done), format);
}
