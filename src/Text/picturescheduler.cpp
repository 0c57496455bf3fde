/*
 * Puts pictures and movies into the view's text document as placeholders and swaps in the real
 * content as background reads answer: first the header for size and kind, then the pixels, then a
 * movie's frames when its turn comes. Places are characters with an id, and contentsChange keeps
 * their positions current, so an answer finds its character however the text has moved. An insert
 * notes its place in m_insertedPlaces before editing the document, since the change report is what
 * turns it into a tracked one. Requests remember m_generation, which forget() raises, so late
 * answers for a cleared document are dropped.
 */
#include "picturescheduler.h"

#include "giftextbrowser.h"
#include "Text/reportedobjects.h"
#include "messageframeproperty.h"
#include "movieregistry.h"

#include "Data/picturedecodeservice.h"
#include "Data/picturedecoder.h"
#include "View/viewlog.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QGuiApplication>
#include <QMovie>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace {

const char loadingSpinner[] = ":/images/Chat/Loading_image.gif";
const char pictureFallback[] = ":/images/Tool/delete.png";

// One picture for one set of bounds.
QString pictureKey(const QString &path, int maxWidth, int maxHeight)
{
    // The path is appended after the arg() calls, so a %1 inside it is not taken for a
    // placeholder. Bounds of 400 by 300 and /a.png give 400x300:/a.png; the same file in other
    // bounds is a separate entry.
    return QStringLiteral("%1x%2:").arg(maxWidth).arg(maxHeight) + path;
}

const QImage &fallbackPicture()
{
    // Loaded on the first call and kept from then on, so failed pictures share one copy.
    static const QImage fallback(QString::fromLatin1(pictureFallback));
    return fallback;
}

qreal pixelRatio()
{
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

// One movie's frames for one set of bounds.
QString movieKey(const QString &path, const QSize &bounds)
{
    // Bounds here are device pixels, unlike pictureKey()'s: at a ratio of 2, a picture allowed 400
    // by 300 has a movie key starting 800x600.
    return QStringLiteral("%1x%2:").arg(bounds.width()).arg(bounds.height()) + path;
}

// Frame pixels a second a movie repaints at its own pace.
qint64 pixelRate(qint64 pixels, int frameDelay)
{
    // A frame of 10,000 pixels every 100 ms costs 100,000 a second. Delays under ShortestDelayMs
    // count as that delay, so a tiny one in the file does not inflate the rate.
    return pixels * 1000 / qMax(frameDelay, FrameClock::ShortestDelayMs);
}

} // namespace

PictureScheduler::PictureScheduler(GIFTextBrowser &view, PictureDecodeService &pictures, Budget budget)
    : m_view(view)
    , m_pictures(pictures)
    , m_budget(std::move(budget))
    , m_clock([this] { return m_view.isVisible(); })
{
    // A queued connection can carry a PictureHeader only once its type is registered.
    qRegisterMetaType<PictureHeader>();
    // Place positions stay right only while each edit of this document is reported here.
    connect(view.document(), &QTextDocument::contentsChange, this, &PictureScheduler::onContentsChange);
}

PictureScheduler::~PictureScheduler() = default;

QSize PictureScheduler::decodeBounds(int maxWidth, int maxHeight)
{
    // Workers decode for the screen's real pixels: 400 by 300 at a ratio of 1.5 becomes 600 by
    // 450.
    return QSize(maxWidth, maxHeight) * pixelRatio();
}

// One QMovie serves all the spinners of this view. It is made at the first request and kept, even
// by forget(), which merely stops it.
void PictureScheduler::insertLoading(QTextCursor &cursor, const QString &name)
{
    if (!m_spinner) {
        m_spinner = new QMovie(QString::fromLatin1(loadingSpinner), QByteArray(), this);
        m_spinner->setCacheMode(QMovie::CacheAll);
        // Reads the first frame now; until one is read currentImage() is null, and the size taken
        // below would be empty.
        m_spinner->jumpToFrame(0);
        MovieRegistry::track(m_spinner);
        connect(m_spinner, &QMovie::frameChanged, this, &PictureScheduler::repaintVisibleSpinners);
    }
    const QSize size = m_spinner->currentImage().size();
    QTextImageFormat format;
    format.setObjectType(GifObjectType);
    format.setName(name);
    format.setProperty(QTextFormat::ImageWidth, size.width());
    format.setProperty(QTextFormat::ImageHeight, size.height());
    format.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    format.setProperty(QTextFormat::UserProperty, MovieRegistry::toVariant(m_spinner));
    format.setProperty(PlaceProperty, spinnerPlace(name));
    // Has to come before insertText(), which may report the change before it returns. The
    // selection's start is used because inserting replaces the selection, so that is where the new
    // character lands.
    m_insertedPlaces.insert(spinnerPlace(name), cursor.selectionStart());
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    // In a hidden view the spinner stays still until viewShown() starts it.
    if (m_spinner->state() != QMovie::Running && m_view.isVisible())
        m_spinner->start();
}

// Returns whether a spinner of this name was waiting, not whether the picture is in yet: true also
// covers a spinner that stays up until its header is read.
bool PictureScheduler::stopLoading(const QString &name, const QString &path, int maxWidth, int maxHeight,
                                   const QString &budgetKey)
{
    if (!isLoading(name))
        return false;
    const Waiting waiting{name, spinnerPlace(name), budgetKey, true};
    m_files.insert(name, path);
    const QString key = pictureKey(path, maxWidth, maxHeight);
    const auto decoded = m_decodedPictures.constFind(key);
    const auto header = m_headers.constFind(key);
    QTextCursor cursor(m_view.document());
    // Replaced at once when there is nothing to wait for: an empty path gives the fallback, and a
    // known header or decoded image gives the size. A spinner the document has not reported yet
    // has no position in m_placeAt, so it takes the slower way through probe().
    if (m_placeAt.contains(waiting.place)
        && (path.isEmpty() || decoded != m_decodedPictures.constEnd() || header != m_headers.constEnd())) {
        if (takePlace(waiting.place, &cursor))
            insertPictureFile(cursor, path, name, maxWidth, maxHeight, budgetKey, nullptr);
        return true;
    }
    // The spinner stays the placeholder until a worker read the header.
    probe(path, maxWidth, maxHeight, waiting);
    return true;
}

// Shows a spinner at the cursor, reads the file on the worker and then calls done with a cursor
// that selects the spinner, so whatever done inserts replaces it. If the spinner was deleted or
// the document cleared meanwhile, done is not called.
void PictureScheduler::insertWhenRead(QTextCursor &cursor, const QString &path, const QSize &bounds,
                                      PictureRead done)
{
    // The counter gives each reading its own name, so two readings of one file do not take each
    // other's spinner.
    const QString name = QStringLiteral("velmor-reading:%1").arg(++m_readings);
    insertLoading(cursor, name);
    const int generation = m_generation;
    // The user's own file: read on this process's worker.
    m_pictures.run(
        [path, bounds] {
            // Runs on the worker, so it works on its own copies of path and bounds and touches
            // neither the view nor this object.
            QFile file(path);
            const PictureHeader header = file.open(QIODevice::ReadOnly) ? PictureDecoder::header(&file, bounds)
                                                                         : PictureHeader();
            // A playable file is not decoded here: done gets true and a null image. An unreadable
            // one gives false and a null image, which is how the caller tells them apart.
            const bool decode = !header.size.isEmpty() && !header.playable;
            return QVariant(QVariantList{header.playable, decode ? PictureDecoder::read(path, bounds) : QImage()});
        },
        this,
        [this, name, generation, done](const QVariant &result) {
            QTextCursor place(m_view.document());
            if (generation != m_generation || !takePlace(spinnerPlace(name), &place))
                return;
            const QVariantList read = result.toList();
            if (read.size() == 2)
                done(place, read.at(0).toBool(), read.at(1).value<QImage>());
        });
}

// Takes the shortest way the caches allow: a decoded image goes in directly, a known header goes
// to place(), and otherwise a placeholder goes in and probe() asks for the header.
PictureScheduler::Insert PictureScheduler::insertPictureFile(QTextCursor &cursor, const QString &path,
                                                             const QString &name, int maxWidth, int maxHeight,
                                                             const QString &budgetKey, int *animated)
{
    const QString key = pictureKey(path, maxWidth, maxHeight);
    if (!path.isEmpty())
        m_files.insert(name, path);
    const auto decoded = m_decodedPictures.constFind(key);
    if (decoded != m_decodedPictures.constEnd()) {
        m_view.insertScaledImage(cursor, *decoded, maxWidth, maxHeight, name);
        return Insert::Later;
    }
    // Without a counter there is no cap. Once the cap is reached the picture still goes in, but
    // place() treats even a playable file as a still one.
    Waiting waiting{name, QString(), budgetKey,
                    !animated || *animated < GIFTextBrowser::AnimatedEmoticonsPerInsert};
    // Whether it plays is known only once its header is read: a place is
    // kept for a movie either way, so no insert starts more than the cap.
    if (animated && waiting.allowMovie)
        ++*animated;
    const auto header = m_headers.constFind(key);
    if (path.isEmpty() || header != m_headers.constEnd())
        return place(cursor, path, waiting, path.isEmpty() ? PictureHeader() : *header, maxWidth, maxHeight);
    // A picture of the bounds' size until the header tells its own.
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(maxWidth);
    format.setHeight(maxHeight);
    // Numbered rather than named after the picture, because the same name can be inserted twice
    // and each place has to be found alone.
    waiting.place = QStringLiteral("p:%1").arg(++m_pictureCount);
    format.setProperty(PlaceProperty, waiting.place);
    // Set before the image goes in, so the document finds something under this name when it lays
    // the line out.
    m_view.document()->addResource(QTextDocument::ImageResource, QUrl(name), placeholder(QSize(), QString()));
    // Marks the place as a plain picture waiting for its header, which keeps
    // repaintVisibleSpinners() from redrawing it with each spinner frame.
    m_headerPlaces.insert(waiting.place);
    m_insertedPlaces.insert(waiting.place, cursor.selectionStart());
    cursor.insertImage(format);
    probe(path, maxWidth, maxHeight, waiting);
    return Insert::Later;
}

// Joins requests for the same file and bounds: three inserts of one picture put three entries in
// the list but ask for one header, and headerRead() then serves all three.
void PictureScheduler::probe(const QString &path, int maxWidth, int maxHeight, const Waiting &waiting)
{
    const QString key = pictureKey(path, maxWidth, maxHeight);
    QVector<Waiting> &places = m_probing[key];
    places.append(waiting);
    if (places.size() > 1)
        return;
    m_headersToAsk.append(HeaderAsk{path, maxWidth, maxHeight});
    askHeaders();
}

void PictureScheduler::askHeaders()
{
    // A few at a time: a page of many pictures would otherwise fill the
    // helper's queue with headers, and its oldest would hear none. Each
    // header that comes back queues its picture's decode before the next
    // header is asked.
    while (m_headersAsked < HeadersAtOnce && !m_headersToAsk.isEmpty()) {
        const HeaderAsk next = m_headersToAsk.takeFirst();
        ++m_headersAsked;
        const int generation = m_generation;
        // Read in the helper like the pixels: a header is outside bytes too.
        m_pictures.readHeader(next.path, decodeBounds(next.maxWidth, next.maxHeight), this,
                              [this, next, generation](const PictureHeader &header) {
                                  headerRead(next.path, next.maxWidth, next.maxHeight, header, generation);
                              });
    }
}

void PictureScheduler::headerRead(const QString &path, int maxWidth, int maxHeight, const PictureHeader &header,
                                  int generation)
{
    // Returns before the count is lowered: forget() has already set it to 0, and lowering it again
    // would let more than HeadersAtOnce run together.
    if (generation != m_generation)
        return;
    --m_headersAsked;
    askHeaders();
    const QString key = pictureKey(path, maxWidth, maxHeight);
    // One that could not be read is read again when asked again: its file
    // may have arrived since.
    if (!header.size.isEmpty())
        m_headers.insert(key, header);
    // Emptying the entry also lets a later probe() of this key ask again instead of joining a list
    // nobody will serve.
    const QVector<Waiting> places = m_probing.take(key);
    for (const Waiting &waiting : places)
        m_toPlace.append(Placing{path, maxWidth, maxHeight, waiting, header});
    // One timer is enough however many headers arrive before it fires; placeSome() works through
    // the shared list.
    if (!m_placingQueued && !m_toPlace.isEmpty()) {
        m_placingQueued = true;
        QTimer::singleShot(0, this, &PictureScheduler::placeSome);
    }
}

void PictureScheduler::placeSome()
{
    m_placingQueued = false;
    QScrollBar *bar = m_view.verticalScrollBar();
    // Measured before anything is placed, since growing places move the maximum. A view with
    // nothing to scroll does not count as being at its end.
    const bool follow = bar->maximum() > bar->minimum() && bar->value() == bar->maximum();
    // Each place laid out again costs the layout a pass: a budget a turn,
    // however many headers the worker handed back at once.
    for (int placed = 0; placed < PlacesPerTurn && !m_toPlace.isEmpty(); ++placed) {
        const Placing next = m_toPlace.takeFirst();
        QTextCursor cursor(m_view.document());
        // A place deleted while its header was read is skipped, though it still uses up one of
        // this turn's steps.
        if (takePlace(next.waiting.place, &cursor))
            place(cursor, next.path, next.waiting, next.header, next.maxWidth, next.maxHeight);
    }
    // A view at its end stays there as the spinners grow into pictures.
    if (follow)
        bar->setValue(bar->maximum());
    if (!m_toPlace.isEmpty()) {
        m_placingQueued = true;
        QTimer::singleShot(0, this, &PictureScheduler::placeSome);
    }
}

// Decides what a place becomes once its header is known: the fallback for an empty size, a movie
// if it plays and the cap allows it, otherwise a still picture, decoded now or held back by the
// budget.
PictureScheduler::Insert PictureScheduler::place(QTextCursor &cursor, const QString &path, const Waiting &waiting,
                                                 const PictureHeader &header, int maxWidth, int maxHeight)
{
    const QString &name = waiting.name;
    if (header.size.isEmpty()) {
        m_view.insertScaledImage(cursor, fallbackPicture(), maxWidth, maxHeight, name);
        return Insert::Fallback;
    }
    const qreal ratio = pixelRatio();
    // The header counts file pixels, the layout counts logical ones: 800 by 600 at a ratio of 2 is
    // offered to scaledSize() as 400 by 300.
    const QSize shown = GIFTextBrowser::scaledSize(
        QSize(qRound(header.size.width() / ratio), qRound(header.size.height() / ratio)), maxWidth, maxHeight);
    QTextDocument *document = m_view.document();
    if (waiting.allowMovie && header.playable) {
        insertMovie(cursor, path, name, shown, header, maxWidth, maxHeight);
        return Insert::Movie;
    }
    // Carries no PlaceProperty: the size is final, and the pixels arrive through the resource of
    // this name, so the position need not be followed any more.
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(shown.width());
    format.setHeight(shown.height());
    Insert how = Insert::Later;
    const QString key = pictureKey(path, maxWidth, maxHeight);
    // The same file on its way already costs nothing more.
    if (!m_decoding.contains(key) && !admitPicture(waiting.budgetKey, header.pixels)) {
        // Keeps the original bounds as well as the shown size, so that showHeldPicture() asks for
        // the decode under the same key.
        m_heldPictures.insert(name, HeldPicture{path, shown, QSize(maxWidth, maxHeight)});
        document->addResource(QTextDocument::ImageResource, QUrl(name),
                              placeholder(shown, GIFTextBrowser::tr("Double-click to show the picture")));
        how = Insert::Held;
    } else {
        document->addResource(QTextDocument::ImageResource, QUrl(name), placeholder(shown, QString()));
        decodeLater(path, PicturePlace{name, shown, {}}, maxWidth, maxHeight);
    }
    cursor.insertImage(format);
    return how;
}

// A movie is a single object character tied to a FramePlayer. Its first frame goes through
// decodeLater() like a still picture, and the movie joins m_moviesToStart once that frame has
// arrived.
void PictureScheduler::insertMovie(QTextCursor &cursor, const QString &path, const QString &name,
                                   const QSize &shown, const PictureHeader &header, int maxWidth, int maxHeight)
{
    // Its first frame comes from the helper like any picture's, and the
    // rest when its turn to play comes; nothing is decoded here.
    m_view.document()->addResource(QTextDocument::ImageResource, QUrl(name), placeholder(shown, QString()));
    auto *player = new FramePlayer(this);
    MovieRegistry::track(player);
    const QString place = QStringLiteral("m:%1").arg(++m_pictureCount);
    // Captures the place's id, not its position, because text in front of it may change between
    // frames.
    connect(player, &FramePlayer::frameChanged, this, [this, place] { repaintPlace(place); });
    QTextImageFormat format;
    format.setObjectType(GifObjectType);
    format.setName(name);
    format.setProperty(QTextFormat::ImageWidth, shown.width());
    format.setProperty(QTextFormat::ImageHeight, shown.height());
    format.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    format.setProperty(QTextFormat::UserProperty, MovieRegistry::toVariant(player));
    format.setProperty(PlaceProperty, place);
    // Both maps are filled before the character goes in, so that the change report finds the place
    // and can delete the player if the character never arrives.
    m_moviePlaces.insert(place, player);
    m_insertedPlaces.insert(place, cursor.selectionStart());
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    const QSize bounds = decodeBounds(maxWidth, maxHeight);
    // The frame's size in device pixels, held within the decode bounds: 200 by 100 shown at a
    // ratio of 2 counts as 400 by 200, or 80,000 pixels. The final 0 in the movie below is its
    // rate, which play() fills in.
    const QSize frame = (QSizeF(shown) * pixelRatio()).toSize().boundedTo(bounds);
    const PlayingMovie movie{player, path, bounds, qint64(frame.width()) * frame.height(), header.frameDelay, 0};
    decodeLater(path, PicturePlace{name, shown, movie}, maxWidth, maxHeight);
}

bool PictureScheduler::takePlace(const QString &place, QTextCursor *cursor)
{
    // A place that was removed, or not reported yet, has no entry and reads as -1; callers then
    // leave the document alone.
    const int at = m_placeAt.value(place, -1);
    if (at < 0)
        return false;
    // Selected: what goes in replaces it in one edit, reported once, which
    // forgets the place.
    cursor->setPosition(at);
    cursor->setPosition(at + 1, QTextCursor::KeepAnchor);
    return true;
}

// A negative budget, or no budget function, means no limit, and nothing is counted. With 10,000
// allowed and 6,000 spent, a picture of 5,000 is refused and leaves the sum alone, so a later one
// of 4,000 still fits exactly.
bool PictureScheduler::admitPicture(const QString &budgetKey, qint64 pixels)
{
    const qint64 budget = m_budget ? m_budget(budgetKey) : -1;
    if (budget < 0)
        return true;
    qint64 &spent = m_pictureSpent[budgetKey];
    if (spent + pixels > budget) {
        qCInfo(lcView) << "a picture of" << pixels << "pixels waits for a double-click; decoded before it:" << spent;
        return false;
    }
    spent += pixels;
    return true;
}

bool PictureScheduler::showHeldPicture(const QString &name)
{
    const auto it = m_heldPictures.constFind(name);
    if (it == m_heldPictures.constEnd())
        return false;
    // Copied out first, as erasing the entry ends the iterator's use. The decode that follows is
    // neither checked against the budget nor added to it.
    const HeldPicture held = it.value();
    m_heldPictures.erase(it);
    m_view.document()->addResource(QTextDocument::ImageResource, QUrl(name), placeholder(held.shown, QString()));
    m_view.viewport()->update();
    decodeLater(held.path, PicturePlace{name, held.shown, {}}, held.bounds.width(), held.bounds.height());
    return true;
}

// Places that want the same key share one decode: the first asks, the others wait in the list for
// pictureDecoded().
void PictureScheduler::decodeLater(const QString &path, const PicturePlace &place, int maxWidth, int maxHeight)
{
    const QString key = pictureKey(path, maxWidth, maxHeight);
    QVector<PicturePlace> &places = m_decoding[key];
    places.append(place);
    if (places.size() > 1)
        return;
    const int generation = m_generation;
    m_pictures.decodeFile(path, decodeBounds(maxWidth, maxHeight), this,
                          [this, key, generation](const QImage &image) { pictureDecoded(key, image, generation); });
}

void PictureScheduler::pictureDecoded(const QString &key, const QImage &image, int generation)
{
    // Asked for a document that was cleared since.
    if (generation != m_generation)
        return;
    const QVector<PicturePlace> places = m_decoding.take(key);
    // A failed decode is not remembered, so inserting the file again later asks for it again.
    if (!image.isNull())
        m_decodedPictures.insert(key, image);
    QTextDocument *document = m_view.document();
    for (const PicturePlace &place : places) {
        QImage shown = image;
        if (shown.isNull()) {
            // Its header promised more than its pixels held: the fallback
            // in the place kept for it, at its own size.
            const qreal ratio = pixelRatio();
            shown = QImage(place.shown * ratio, QImage::Format_ARGB32_Premultiplied);
            shown.fill(Qt::transparent);
            QPainter painter(&shown);
            // The fallback is drawn centred and shrunk only if the place is smaller: in a place of
            // 100 by 60, a picture of 20 by 20 starts at 40, 20.
            const QSize own = fallbackPicture().size().boundedTo(shown.size());
            painter.drawImage(QRect(QPoint((shown.width() - own.width()) / 2, (shown.height() - own.height()) / 2),
                                    own),
                              fallbackPicture());
        }
        // A held picture of the same name has its pixels now, so a double-click has nothing left
        // to ask for.
        m_heldPictures.remove(place.name);
        document->addResource(QTextDocument::ImageResource, QUrl(place.name), shown);
        // One that could not be read stays its fallback.
        if (place.movie.player && !image.isNull())
            m_moviesToStart.append(place.movie);
    }
    // The places kept their size: a repaint shows them, no layout.
    m_view.viewport()->update();
    queueMovieStart();
}

// Counts just the movies the clock is running. startNextMovie() adds up its own sum, which
// includes started movies that are paused.
qint64 PictureScheduler::playingPixelRate() const
{
    qint64 rate = 0;
    for (const PlayingMovie &playing : m_playingMovies)
        if (playing.player && m_clock.isPlaying(playing.player))
            rate += playing.rate;
    return rate;
}

qint64 PictureScheduler::heldFramePixels() const
{
    qint64 pixels = 0;
    for (const QPointer<FramePlayer> &player : m_moviePlaces)
        if (player)
            pixels += player->framePixels();
    return pixels;
}

QList<FramePlayer *> PictureScheduler::players() const
{
    return findChildren<FramePlayer *>(QString(), Qt::FindDirectChildrenOnly);
}

// Keeps one start queued and one frame decode under way at a time, so each movie is judged against
// what the earlier ones really took. A hidden view starts none; viewShown() calls this again.
void PictureScheduler::queueMovieStart()
{
    if (m_movieStartQueued || m_framesAsked || m_moviesToStart.isEmpty() || !m_view.isVisible())
        return;
    m_movieStartQueued = true;
    QTimer::singleShot(0, this, &PictureScheduler::startNextMovie);
}

void PictureScheduler::startNextMovie()
{
    m_movieStartQueued = false;
    // Checked again because the view may have been hidden between queueing and this turn.
    if (!m_view.isVisible() || m_framesAsked)
        return;
    qint64 rate = 0;
    // Movies whose player was deleted with its character drop out here, which frees their share of
    // the rate.
    for (auto it = m_playingMovies.begin(); it != m_playingMovies.end();) {
        if (!it->player) {
            it = m_playingMovies.erase(it);
            continue;
        }
        rate += it->rate;
        ++it;
    }
    const qint64 held = heldFramePixels();
    // What plays is bounded twice: the frames held (a movie's and the
    // view's), and the frame pixels repainted a second, which slows a movie
    // down before it stops one; one past either keeps its first frame.
    while (!m_moviesToStart.isEmpty()) {
        const PlayingMovie next = m_moviesToStart.takeFirst();
        if (!next.player || next.player->hasFrames())
            continue;
        const qint64 own = pixelRate(next.pixels, next.frameDelay);
        const qint64 left = PlayingMoviePixelRate - rate;
        // Slows the movie to what is left: one needing 1,000,000 pixels a second with 500,000 left
        // gets 50 percent. With nothing left the speed is 0, and the test below turns it away if
        // that is under SlowestMovieSpeed.
        const int speed = own <= left ? 100 : int(qMax<qint64>(0, left) * 100 / qMax<qint64>(own, 1));
        const qint64 room = qMin(MovieFramePixels, PlayingMoviePixels - held);
        // Room for two frames is the least that can move, and framesDecoded() likewise wants more
        // than one.
        if (room < 2 * next.pixels || speed < SlowestMovieSpeed) {
            qCInfo(lcView) << "a movie of" << next.pixels << "pixels a frame keeps its first frame; held:" << held
                           << "pixels," << rate << "a second";
            continue;
        }
        // The same picture playing elsewhere in the view lends its frames:
        // shared, decoded once.
        const auto sibling =
            std::find_if(m_playingMovies.cbegin(), m_playingMovies.cend(), [&next](const PlayingMovie &playing) {
                return playing.player && playing.path == next.path && playing.bounds == next.bounds;
            });
        if (sibling != m_playingMovies.cend() && sibling->player->framePixels() <= room) {
            play(next, speed, sibling->player->movie());
            // The held pixels and the rate summed above are out of date once a movie has started,
            // so the next one is weighed in a fresh turn.
            queueMovieStart();
            return;
        }
        // Its frames are known not to fit: no helper is asked again.
        const QString key = movieKey(next);
        // A refusal is remembered with the room it was given: after failing with 2,000,000 pixels
        // the movie is not asked for at 1,500,000, but is at 3,000,000.
        if (sibling != m_playingMovies.cend() || room <= m_framesRefused.value(key, 0)) {
            qCInfo(lcView) << "a movie's frames pass the pixels left; it keeps its first frame";
            continue;
        }
        PictureDecodeService::Options options;
        options.maxPixels = room;
        // Blocks further starts until framesDecoded() or forget() clears it.
        m_framesAsked = true;
        const int generation = m_generation;
        m_pictures.decodeMovie(
            next.path, next.bounds, this,
            [this, next, speed, room, generation](const DecodedMovie &frames) {
                if (generation == m_generation && frames.isNull())
                    m_framesRefused.insert(movieKey(next), room);
                framesDecoded(next, speed, frames, generation);
            },
            options);
        return;
    }
}

void PictureScheduler::framesDecoded(PlayingMovie movie, int speed, const DecodedMovie &frames, int generation)
{
    // Asked for a document that was cleared since.
    if (generation != m_generation)
        return;
    // Comes after the generation check: forget() has reset the flag, and by now it may stand for a
    // request of the new document.
    m_framesAsked = false;
    if (movie.player && frames.frames.size() > 1)
        play(movie, speed, frames);
    else if (movie.player)
        qCInfo(lcView) << "a movie's frames were not decoded; it keeps its first frame";
    queueMovieStart();
}

QString PictureScheduler::movieKey(const PlayingMovie &movie)
{
    // The leading :: is needed, as the member of the same name hides the free function.
    return ::movieKey(movie.path, movie.bounds);
}

void PictureScheduler::play(PlayingMovie movie, int speed, const DecodedMovie &frames)
{
    movie.player->setFrames(frames);
    m_clock.play(movie.player, speed);
    // Stores the rate at the speed really played, so a movie of 1,000,000 pixels a second slowed
    // to 50 percent takes 500,000 from the next one's share.
    movie.rate = pixelRate(movie.pixels, movie.frameDelay) * speed / 100;
    m_playingMovies.append(movie);
}

// Picks up what waits while the view is hidden: the spinner, the frame clock and the queue of
// movies to start.
void PictureScheduler::viewShown()
{
    if (m_spinner && spinnerPlaces() > 0 && m_spinner->state() != QMovie::Running)
        m_spinner->start();
    m_clock.resume();
    queueMovieStart();
}

// Without a text the size is ignored and one shared grey pixel is returned; with a text a full
// picture is drawn at the screen's resolution.
QImage PictureScheduler::placeholder(const QSize &shown, const QString &text) const
{
    if (text.isEmpty()) {
        // Drawn stretched over the place: one pixel is enough.
        static const QImage waiting = [] {
            QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
            pixel.fill(QColor(232, 232, 232));
            return pixel;
        }();
        return waiting;
    }
    const qreal ratio = pixelRatio();
    QImage held(shown * ratio, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, the painter works in logical units, so the margins and the font's pixel
    // size look the same on any screen.
    held.setDevicePixelRatio(ratio);
    held.fill(QColor(232, 232, 232));
    QPainter painter(&held);
    painter.setPen(QColor(96, 96, 96));
    QFont small = m_view.font();
    small.setPixelSize(11);
    painter.setFont(small);
    painter.drawText(QRectF(QPointF(), QSizeF(shown)).adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap,
                     text);
    return held;
}

void PictureScheduler::forget()
{
    // Work already handed out is not cancelled; its answers come back with the old number and are
    // ignored.
    ++m_generation;
    m_placeAt.clear();
    m_placesByPosition.clear();
    m_insertedPlaces.clear();
    m_headerPlaces.clear();
    m_probing.clear();
    m_headersToAsk.clear();
    m_headersAsked = 0;
    m_toPlace.clear();
    m_headers.clear();
    m_files.clear();
    m_decoding.clear();
    m_decodedPictures.clear();
    m_heldPictures.clear();
    m_pictureSpent.clear();
    m_moviesToStart.clear();
    m_playingMovies.clear();
    m_framesAsked = false;
    m_framesRefused.clear();
    // Done while the players still exist, as they are deleted just below.
    m_clock.stopAll();
    // The document they were drawn in is gone.
    for (const QPointer<FramePlayer> &player : qAsConst(m_moviePlaces))
        delete player;
    m_moviePlaces.clear();
    if (m_spinner)
        m_spinner->stop();
}

void PictureScheduler::trackPlace(const QString &name, int position)
{
    // Both maps have to agree. A place that moves must have its old entry taken out of
    // m_placesByPosition first, as onContentsChange() does, or it would be listed at two
    // positions.
    m_placeAt.insert(name, position);
    m_placesByPosition.emplace(position, name);
}

void PictureScheduler::onContentsChange(int position, int charsRemoved, int charsAdded)
{
    // Places in front of the change stay as they are, and so do those after
    // it when it kept its length (a place replaced, a format changed): a
    // picture that comes in visits only its own place.
    const auto first = m_placesByPosition.lower_bound(position);
    // Replacing one character at 10 looks at position 10 alone. Typing three characters at 10
    // takes in everything from 10 on, and each of those places moves by 3.
    const auto last = charsAdded == charsRemoved ? m_placesByPosition.lower_bound(position + charsRemoved)
                                                 : m_placesByPosition.end();
    // Copied before the range is erased, because the loop puts entries back into the same map.
    std::vector<std::pair<int, QString>> affected(first, last);
    m_placesByPosition.erase(first, last);
    for (const auto &entry : affected) {
        int p = entry.first;
        const QString &name = entry.second;
        if (charsRemoved > 0 && p < position + charsRemoved) {
            // Formatting arrives as the same range removed and inserted: the
            // character may still be there.
            const int found =
                findAdded(m_view.document(), position, charsAdded, [&name](const QTextCharFormat &format) {
                    return format.property(PlaceProperty).toString() == name;
                });
            if (found >= 0) {
                p = found;
            } else {
                // The character is really gone, so its movie player is deleted too.
                forgetPlace(name);
                continue;
            }
        } else {
            // Behind the change: removing 4 characters at 10 moves a place from 20 to 16.
            p += charsAdded - charsRemoved;
        }
        trackPlace(name, p);
    }
    // Runs after the older places have moved, so a new place is not shifted by the very change
    // that brought it in.
    if (!m_insertedPlaces.isEmpty())
        trackInsertedPlaces(position, charsAdded);
    if (m_spinner && spinnerPlaces() == 0)
        m_spinner->stop();
}

void PictureScheduler::trackInsertedPlaces(int position, int charsAdded)
{
    takeReported(
        m_view.document(), m_insertedPlaces, position, charsAdded,
        [](const QTextCharFormat &format) { return format.property(PlaceProperty).toString(); },
        [this](const QString &name, int at) { trackPlace(name, at); });
    // Inserted and removed again before the document reported it.
    for (auto it = m_insertedPlaces.cbegin(); it != m_insertedPlaces.cend(); ++it) {
        m_headerPlaces.remove(it.key());
        delete m_moviePlaces.take(it.key());
    }
    m_insertedPlaces.clear();
}

void PictureScheduler::forgetPlace(const QString &place)
{
    // The entry in m_placesByPosition is already gone: onContentsChange() erased it before
    // calling.
    m_placeAt.remove(place);
    m_headerPlaces.remove(place);
    // Its frames go with its character.
    delete m_moviePlaces.take(place);
}

void PictureScheduler::repaintVisibleSpinners()
{
    if (spinnerPlaces() == 0 || !m_view.isVisible()) {
        // Started again when the view is shown or a spinner goes in.
        m_spinner->stop();
        return;
    }
    // Only the places on screen are drawn again: the spinner's frames cost
    // what the screen shows, however many pictures wait.
    QWidget *viewport = m_view.viewport();
    // The text at the viewport's two corners bounds what is visible. It is widened to whole blocks
    // below, so a spinner elsewhere in a partly visible paragraph is drawn too.
    const int from = m_view.cursorForPosition(QPoint(0, 0)).position();
    const int to = m_view.cursorForPosition(QPoint(viewport->width() - 1, viewport->height() - 1)).position();
    QTextDocument *doc = m_view.document();
    const QTextBlock firstBlock = doc->findBlock(from);
    const QTextBlock lastBlock = doc->findBlock(to);
    const int start = firstBlock.isValid() ? firstBlock.position() : 0;
    const int end = lastBlock.isValid() ? lastBlock.position() + lastBlock.length() : doc->characterCount();
    for (auto it = m_placesByPosition.lower_bound(start); it != m_placesByPosition.end() && it->first <= end; ++it) {
        // What is in neither set is a spinner. Movies repaint through their own player's signal,
        // and pictures waiting for a header do not move.
        if (!m_headerPlaces.contains(it->second) && !m_moviePlaces.contains(it->second))
            repaintObject(doc, it->first);
    }
}

void PictureScheduler::repaintPlace(const QString &place)
{
    // Looked up at each frame, so it follows edits; a place that is gone or a hidden view costs no
    // drawing.
    const int at = m_placeAt.value(place, -1);
    if (at >= 0 && m_view.isVisible())
        repaintObject(m_view.document(), at);
}
