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
#include <QImageReader>
#include <QMovie>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <vector>

namespace {

const char loadingSpinner[] = ":/images/Chat/Loading_image.gif";
const char pictureFallback[] = ":/images/Tool/delete.png";

// Frames closer than this are taken as this close: Qt plays a delay of 0 as
// fast as it can.
constexpr int ShortestFrameDelay = 10;
// Bytes of a GIF read for its first frame delay; it comes before the first
// frame's pixels, after at most a full colour table and a few extensions.
constexpr qint64 GifHeadBytes = 4096;

// One picture for one set of bounds.
QString pictureKey(const QString &path, int maxWidth, int maxHeight)
{
    return QStringLiteral("%1x%2:").arg(maxWidth).arg(maxHeight) + path;
}

const QImage &fallbackPicture()
{
    static const QImage fallback(QString::fromLatin1(pictureFallback));
    return fallback;
}

qreal pixelRatio()
{
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

// The delay its first graphic control extension gives, in milliseconds.
int gifFrameDelay(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = file.read(GifHeadBytes);
    const int at = head.indexOf(QByteArray("\x21\xF9\x04", 3));
    if (at < 0 || at + 6 > head.size())
        return 0;
    return (uchar(head.at(at + 4)) | uchar(head.at(at + 5)) << 8) * 10;
}

// Frame pixels a second a movie decodes at its own pace.
qint64 pixelRate(qint64 pixels, int frameDelay)
{
    return pixels * 1000 / qMax(frameDelay, ShortestFrameDelay);
}

} // namespace

PictureScheduler::PictureScheduler(GIFTextBrowser &view, PictureDecodeService &pictures, Budget budget)
    : m_view(view)
    , m_pictures(pictures)
    , m_budget(std::move(budget))
{
    qRegisterMetaType<PictureHeader>();
    connect(view.document(), &QTextDocument::contentsChange, this, &PictureScheduler::onContentsChange);
}

PictureScheduler::~PictureScheduler() = default;

QSize PictureScheduler::decodeBounds(int maxWidth, int maxHeight)
{
    return QSize(maxWidth, maxHeight) * pixelRatio();
}

PictureHeader PictureScheduler::readHeader(const QString &path, const QSize &bounds)
{
    PictureHeader header;
    if (path.isEmpty())
        return header;
    QImageReader reader(path);
    header.size = PictureDecoder::decodeSize(reader, bounds);
    if (header.size.isEmpty())
        return header;
    header.pixels = PictureDecoder::headerPixels(reader);
    header.playable = PictureDecoder::playable(reader);
    if (header.playable && reader.format() == "gif")
        header.frameDelay = gifFrameDelay(path);
    return header;
}

void PictureScheduler::insertLoading(QTextCursor &cursor, const QString &name)
{
    if (!m_spinner) {
        m_spinner = new QMovie(QString::fromLatin1(loadingSpinner), QByteArray(), this);
        m_spinner->setCacheMode(QMovie::CacheAll);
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
    m_insertedPlaces.insert(spinnerPlace(name), cursor.selectionStart());
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    if (m_spinner->state() != QMovie::Running && m_view.isVisible())
        m_spinner->start();
}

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

void PictureScheduler::insertWhenRead(QTextCursor &cursor, const QString &path, const QSize &bounds,
                                      PictureRead done)
{
    const QString name = QStringLiteral("velmor-reading:%1").arg(++m_readings);
    insertLoading(cursor, name);
    const int generation = m_generation;
    m_pictures.run(
        [path, bounds] {
            const PictureHeader header = readHeader(path, bounds);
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
    waiting.place = QStringLiteral("p:%1").arg(++m_pictureCount);
    format.setProperty(PlaceProperty, waiting.place);
    m_view.document()->addResource(QTextDocument::ImageResource, QUrl(name), placeholder(QSize(), QString()));
    m_headerPlaces.insert(waiting.place);
    m_insertedPlaces.insert(waiting.place, cursor.selectionStart());
    cursor.insertImage(format);
    probe(path, maxWidth, maxHeight, waiting);
    return Insert::Later;
}

void PictureScheduler::probe(const QString &path, int maxWidth, int maxHeight, const Waiting &waiting)
{
    const QString key = pictureKey(path, maxWidth, maxHeight);
    QVector<Waiting> &places = m_probing[key];
    places.append(waiting);
    if (places.size() > 1)
        return;
    const QSize bounds = decodeBounds(maxWidth, maxHeight);
    const int generation = m_generation;
    m_pictures.run([path, bounds] { return QVariant::fromValue(readHeader(path, bounds)); }, this,
                   [this, path, maxWidth, maxHeight, generation](const QVariant &result) {
                       headerRead(path, maxWidth, maxHeight, result.value<PictureHeader>(), generation);
                   });
}

void PictureScheduler::headerRead(const QString &path, int maxWidth, int maxHeight, const PictureHeader &header,
                                  int generation)
{
    if (generation != m_generation)
        return;
    const QString key = pictureKey(path, maxWidth, maxHeight);
    // One that could not be read is read again when asked again: its file
    // may have arrived since.
    if (!header.size.isEmpty())
        m_headers.insert(key, header);
    const QVector<Waiting> places = m_probing.take(key);
    for (const Waiting &waiting : places)
        m_toPlace.append(Placing{path, maxWidth, maxHeight, waiting, header});
    if (!m_placingQueued && !m_toPlace.isEmpty()) {
        m_placingQueued = true;
        QTimer::singleShot(0, this, &PictureScheduler::placeSome);
    }
}

void PictureScheduler::placeSome()
{
    m_placingQueued = false;
    QScrollBar *bar = m_view.verticalScrollBar();
    const bool follow = bar->maximum() > bar->minimum() && bar->value() == bar->maximum();
    // Each place laid out again costs the layout a pass: a budget a turn,
    // however many headers the worker handed back at once.
    for (int placed = 0; placed < PlacesPerTurn && !m_toPlace.isEmpty(); ++placed) {
        const Placing next = m_toPlace.takeFirst();
        QTextCursor cursor(m_view.document());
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

PictureScheduler::Insert PictureScheduler::place(QTextCursor &cursor, const QString &path, const Waiting &waiting,
                                                 const PictureHeader &header, int maxWidth, int maxHeight)
{
    const QString &name = waiting.name;
    if (header.size.isEmpty()) {
        m_view.insertScaledImage(cursor, fallbackPicture(), maxWidth, maxHeight, name);
        return Insert::Fallback;
    }
    const qreal ratio = pixelRatio();
    const QSize shown = GIFTextBrowser::scaledSize(
        QSize(qRound(header.size.width() / ratio), qRound(header.size.height() / ratio)), maxWidth, maxHeight);
    QTextDocument *document = m_view.document();
    if (waiting.allowMovie && header.playable) {
        // Its first frame comes from a worker like any picture's; the movie
        // decodes nothing until it plays.
        document->addResource(QTextDocument::ImageResource, QUrl(name), placeholder(shown, QString()));
        QMovie *movie = m_view.insertWaitingMovie(cursor, name, path, shown);
        decodeLater(path, PicturePlace{name, shown, movie, header.pixels, header.frameDelay}, maxWidth, maxHeight);
        return Insert::Movie;
    }
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(shown.width());
    format.setHeight(shown.height());
    Insert how = Insert::Later;
    const QString key = pictureKey(path, maxWidth, maxHeight);
    // The same file on its way already costs nothing more.
    if (!m_decoding.contains(key) && !admitPicture(waiting.budgetKey, header.pixels)) {
        m_heldPictures.insert(name, HeldPicture{path, shown, QSize(maxWidth, maxHeight)});
        document->addResource(QTextDocument::ImageResource, QUrl(name),
                              placeholder(shown, GIFTextBrowser::tr("Double-click to show the picture")));
        how = Insert::Held;
    } else {
        document->addResource(QTextDocument::ImageResource, QUrl(name), placeholder(shown, QString()));
        decodeLater(path, PicturePlace{name, shown, nullptr, 0, 0}, maxWidth, maxHeight);
    }
    cursor.insertImage(format);
    return how;
}

bool PictureScheduler::takePlace(const QString &place, QTextCursor *cursor)
{
    const int at = m_placeAt.value(place, -1);
    if (at < 0)
        return false;
    // Selected: what goes in replaces it in one edit, reported once, which
    // forgets the place.
    cursor->setPosition(at);
    cursor->setPosition(at + 1, QTextCursor::KeepAnchor);
    return true;
}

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
    const HeldPicture held = it.value();
    m_heldPictures.erase(it);
    m_view.document()->addResource(QTextDocument::ImageResource, QUrl(name), placeholder(held.shown, QString()));
    m_view.viewport()->update();
    decodeLater(held.path, PicturePlace{name, held.shown, nullptr, 0, 0}, held.bounds.width(),
                held.bounds.height());
    return true;
}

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
            const QSize own = fallbackPicture().size().boundedTo(shown.size());
            painter.drawImage(QRect(QPoint((shown.width() - own.width()) / 2, (shown.height() - own.height()) / 2),
                                    own),
                              fallbackPicture());
        }
        m_heldPictures.remove(place.name);
        document->addResource(QTextDocument::ImageResource, QUrl(place.name), shown);
        // One that could not be read stays its fallback.
        if (place.movie && !image.isNull())
            m_moviesToStart.append(PlayingMovie{place.movie, place.moviePixels, place.frameDelay, 0});
    }
    // The places kept their size: a repaint shows them, no layout.
    m_view.viewport()->update();
    queueMovieStart();
}

qint64 PictureScheduler::playingPixelRate() const
{
    qint64 rate = 0;
    for (const PlayingMovie &playing : m_playingMovies)
        if (playing.movie && playing.movie->state() == QMovie::Running)
            rate += playing.rate;
    return rate;
}

void PictureScheduler::queueMovieStart()
{
    if (m_movieStartQueued || m_moviesToStart.isEmpty() || !m_view.isVisible())
        return;
    m_movieStartQueued = true;
    QTimer::singleShot(0, this, &PictureScheduler::startNextMovie);
}

void PictureScheduler::startNextMovie()
{
    m_movieStartQueued = false;
    if (!m_view.isVisible())
        return;
    qint64 pixels = 0;
    qint64 rate = 0;
    for (auto it = m_playingMovies.begin(); it != m_playingMovies.end();) {
        if (!it->movie) {
            it = m_playingMovies.erase(it);
            continue;
        }
        pixels += it->pixels;
        rate += it->rate;
        ++it;
    }
    // Starting decodes a frame here: one a turn. Every frame a movie plays
    // is decoded here too, so what plays is bounded twice: the frames held
    // at once, and the frame pixels a second, which slows a movie down
    // before it stops one; one past either keeps its first frame.
    while (!m_moviesToStart.isEmpty()) {
        PlayingMovie next = m_moviesToStart.takeFirst();
        if (!next.movie || next.movie->state() != QMovie::NotRunning)
            continue;
        const qint64 own = pixelRate(next.pixels, next.frameDelay);
        const qint64 left = PlayingMoviePixelRate - rate;
        const int speed = own <= left ? 100 : int(qMax<qint64>(0, left) * 100 / qMax<qint64>(own, 1));
        if (pixels + next.pixels > PlayingMoviePixels || speed < SlowestMovieSpeed) {
            qCInfo(lcView) << "a movie of" << next.pixels << "pixels keeps its first frame; playing:" << pixels
                           << "pixels," << rate << "a second";
            continue;
        }
        next.movie->setSpeed(speed);
        next.rate = own * speed / 100;
        next.movie->start();
        m_playingMovies.append(next);
        break;
    }
    queueMovieStart();
}

void PictureScheduler::viewShown()
{
    if (m_spinner && spinnerPlaces() > 0 && m_spinner->state() != QMovie::Running)
        m_spinner->start();
    queueMovieStart();
}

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
    ++m_generation;
    m_placeAt.clear();
    m_placesByPosition.clear();
    m_insertedPlaces.clear();
    m_headerPlaces.clear();
    m_probing.clear();
    m_toPlace.clear();
    m_headers.clear();
    m_files.clear();
    m_decoding.clear();
    m_decodedPictures.clear();
    m_heldPictures.clear();
    m_pictureSpent.clear();
    m_moviesToStart.clear();
    m_playingMovies.clear();
    if (m_spinner)
        m_spinner->stop();
}

void PictureScheduler::trackPlace(const QString &name, int position)
{
    m_placeAt.insert(name, position);
    m_placesByPosition.emplace(position, name);
}

bool PictureScheduler::findPlace(const QString &name, int position, int charsAdded, int *found) const
{
    const QTextDocument *doc = m_view.document();
    const int end = position + charsAdded;
    for (QTextBlock block = doc->findBlock(position); block.isValid() && block.position() < end;
         block = block.next()) {
        for (QTextBlock::iterator f = block.begin(); !f.atEnd(); ++f) {
            const QTextFragment fragment = f.fragment();
            if (fragment.position() + fragment.length() <= position)
                continue;
            if (fragment.position() >= end)
                break;
            if (fragment.charFormat().property(PlaceProperty).toString() == name) {
                *found = fragment.position();
                return true;
            }
        }
    }
    return false;
}

void PictureScheduler::onContentsChange(int position, int charsRemoved, int charsAdded)
{
    // Places in front of the change stay as they are, and so do those after
    // it when it kept its length (a place replaced, a format changed): a
    // picture that comes in visits only its own place.
    const auto first = m_placesByPosition.lower_bound(position);
    const auto last = charsAdded == charsRemoved ? m_placesByPosition.lower_bound(position + charsRemoved)
                                                 : m_placesByPosition.end();
    std::vector<std::pair<int, QString>> affected(first, last);
    m_placesByPosition.erase(first, last);
    for (const auto &entry : affected) {
        int p = entry.first;
        const QString &name = entry.second;
        if (charsRemoved > 0 && p < position + charsRemoved) {
            // Formatting arrives as the same range removed and inserted: the
            // character may still be there.
            int found = -1;
            if (charsAdded > 0 && findPlace(name, position, charsAdded, &found)) {
                p = found;
            } else {
                forgetPlace(name);
                continue;
            }
        } else {
            p += charsAdded - charsRemoved;
        }
        trackPlace(name, p);
    }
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
    for (auto it = m_insertedPlaces.cbegin(); it != m_insertedPlaces.cend(); ++it)
        m_headerPlaces.remove(it.key());
    m_insertedPlaces.clear();
}

void PictureScheduler::forgetPlace(const QString &place)
{
    m_placeAt.remove(place);
    m_headerPlaces.remove(place);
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
    const int from = m_view.cursorForPosition(QPoint(0, 0)).position();
    const int to = m_view.cursorForPosition(QPoint(viewport->width() - 1, viewport->height() - 1)).position();
    QTextDocument *doc = m_view.document();
    const QTextBlock firstBlock = doc->findBlock(from);
    const QTextBlock lastBlock = doc->findBlock(to);
    const int start = firstBlock.isValid() ? firstBlock.position() : 0;
    const int end = lastBlock.isValid() ? lastBlock.position() + lastBlock.length() : doc->characterCount();
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    for (auto it = m_placesByPosition.lower_bound(start); it != m_placesByPosition.end() && it->first <= end; ++it) {
        if (m_headerPlaces.contains(it->second))
            continue;
        const int p = it->first;
        const QTextBlock block = doc->findBlock(p);
        if (!block.isValid() || !block.layout())
            continue;
        const int q = p - block.position();
        const QTextLine line = block.layout()->lineForTextPosition(q);
        if (!line.isValid())
            continue;
        const int x1 = int(line.cursorToX(q));
        const int x2 = int(line.cursorToX(q + 1));
        const QRectF r = layout->blockBoundingRect(block);
        emit layout->update(QRectF(int(line.x() + x1 + r.x()), int(line.y() + r.y()), x2 - x1, int(line.height())));
    }
}
