#ifndef PICTURESCHEDULER_H
#define PICTURESCHEDULER_H

#include "Data/picturedecoder.h"
#include "Network/fieldbounds.h"
#include "Text/frameplayer.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QTextFormat>
#include <QVector>

#include <functional>
#include <map>

class GIFTextBrowser;
class PictureDecodeService;
class QMovie;
class QTextCursor;

// The pictures of one view: where they wait (one spinner for all of them),
// what their headers say, the decode budgets, the decodes asked of the
// service and kept, the pictures held for a double-click and the movies
// waiting for their turn to play. Nothing of a picture file is read here:
// headers, pixels and a movie's frames come from the service, and movies play
// from those frames.
class PictureScheduler : public QObject
{
    Q_OBJECT

public:
    // How a picture file went in.
    // In the order of GIFTextBrowser::PictureInsert.
    enum class Insert { Movie, Later, Held, Fallback };
    // The pixels (as headers tell them) the pictures under a budget key may
    // have decoded unasked; negative: no bound.
    using Budget = std::function<qint64(const QString &budgetKey)>;

    // Pixels of frames (four bytes each) one movie holds while it plays, and
    // all movies of a view: a movie with more keeps its first frame.
    static constexpr qint64 MovieFramePixels = FieldBounds::MoviePixels;
    static constexpr qint64 PlayingMoviePixels = 4 * FieldBounds::MoviePixels;
    // Frame pixels all movies of a view repaint in a second: a movie that
    // would pass it plays slower, and small ones at their own pace.
    static constexpr qint64 PlayingMoviePixelRate = FieldBounds::MoviePixels * 5;
    // A movie that would play slower than this share of its pace keeps its
    // first frame.
    static constexpr int SlowestMovieSpeed = 10;
    // The character property naming a waiting place.
    static constexpr int PlaceProperty = QTextFormat::UserProperty + 40;
    // Places given their picture in one turn of the window's thread.
    static constexpr int PlacesPerTurn = 16;
    // Headers asked of the service at once; the others wait here, one entry
    // per file and bounds of the document's places.
    static constexpr int HeadersAtOnce = 8;

    // Owned by view, and gone before its document.
    PictureScheduler(GIFTextBrowser &view, PictureDecodeService &pictures, Budget budget);
    ~PictureScheduler() override;

    PictureDecodeService &service() const { return m_pictures; }

    // A spinner in the place of a picture still on its way.
    void insertLoading(QTextCursor &cursor, const QString &name);
    // The place of a spinner gets the picture file at path (or the fallback
    // when it cannot be read); false when no spinner is there any more.
    bool stopLoading(const QString &name, const QString &path, int maxWidth, int maxHeight,
                     const QString &budgetKey);
    bool isLoading(const QString &name) const
    {
        const QString place = spinnerPlace(name);
        return m_placeAt.contains(place) || m_insertedPlaces.contains(place);
    }
    // The one movie that draws every spinner of the view; null before the first.
    QMovie *spinner() const { return m_spinner; }
    int spinnerPlaces() const
    {
        return m_placeAt.size() + m_insertedPlaces.size() - m_headerPlaces.size() - m_moviePlaces.size();
    }

    using PictureRead = std::function<void(QTextCursor &place, bool playable, const QImage &picture)>;
    void insertWhenRead(QTextCursor &cursor, const QString &path, const QSize &bounds, PictureRead done);

    Insert insertPictureFile(QTextCursor &cursor, const QString &path, const QString &name, int maxWidth,
                             int maxHeight, const QString &budgetKey, int *animated);
    bool showHeldPicture(const QString &name);
    bool isHeldPicture(const QString &name) const { return m_heldPictures.contains(name); }
    int pendingPictures() const { return m_decoding.size() + m_probing.size() + m_toPlace.size(); }
    // The file a picture of the document was shown from; empty for none.
    QString pictureFile(const QString &name) const { return m_files.value(name); }
    int waitingMovies() const { return m_moviesToStart.size() + (m_framesAsked ? 1 : 0); }
    // Frame pixels a second the movies now playing repaint.
    qint64 playingPixelRate() const;
    // Pixels of the frames the view's movies hold.
    qint64 heldFramePixels() const;
    // The players of the view's movies from picture files, and their clock.
    QList<FramePlayer *> players() const;
    const FrameClock &frameClock() const { return m_clock; }

    // Everything of the document that was: its decodes end unheard.
    void forget();
    void viewShown();

    static QSize decodeBounds(int maxWidth, int maxHeight);

private:
    struct Waiting
    {
        QString name;
        // The place it stands in: pictures of one name may stand in many.
        QString place;
        QString budgetKey;
        bool allowMovie = false;
    };
    struct PlayingMovie
    {
        QPointer<FramePlayer> player;
        QString path;
        // Where its frames are decoded within, and the pixels of one.
        QSize bounds;
        qint64 pixels = 0;
        int frameDelay = 0;
        // Pixels a second it repaints at the speed it was given.
        qint64 rate = 0;
    };
    struct PicturePlace
    {
        QString name;
        QSize shown;
        // Set for a movie: it waits to play once its first frame is in.
        PlayingMovie movie;
    };
    struct HeldPicture
    {
        QString path;
        QSize shown;
        QSize bounds;
    };

    Insert place(QTextCursor &cursor, const QString &path, const Waiting &waiting, const PictureHeader &header,
                 int maxWidth, int maxHeight);
    void probe(const QString &path, int maxWidth, int maxHeight, const Waiting &waiting);
    void askHeaders();
    void headerRead(const QString &path, int maxWidth, int maxHeight, const PictureHeader &header, int generation);
    void placeSome();
    // Places are tracked by an id of their own: a spinner's from its name,
    // which the view keeps unique, a picture's from a count.
    static QString spinnerPlace(const QString &name) { return QStringLiteral("s:") + name; }
    bool takePlace(const QString &place, QTextCursor *cursor);
    void forgetPlace(const QString &place);
    bool admitPicture(const QString &budgetKey, qint64 pixels);
    void decodeLater(const QString &path, const PicturePlace &place, int maxWidth, int maxHeight);
    void pictureDecoded(const QString &key, const QImage &image, int generation);
    void queueMovieStart();
    void startNextMovie();
    void framesDecoded(PlayingMovie movie, int speed, const DecodedMovie &frames, int generation);
    void play(PlayingMovie movie, int speed, const DecodedMovie &frames);
    static QString movieKey(const PlayingMovie &movie);
    // A movie's object at the cursor, played from frames by a player.
    void insertMovie(QTextCursor &cursor, const QString &path, const QString &name, const QSize &shown,
                     const PictureHeader &header, int maxWidth, int maxHeight);
    QImage placeholder(const QSize &shown, const QString &text) const;

    void onContentsChange(int position, int charsRemoved, int charsAdded);
    void trackInsertedPlaces(int position, int charsAdded);
    void trackPlace(const QString &name, int position);
    void repaintVisibleSpinners();
    void repaintPlace(const QString &place);

    GIFTextBrowser &m_view;
    PictureDecodeService &m_pictures;
    Budget m_budget;

    QMovie *m_spinner = nullptr;
    // Places by id and by position: a fetch that ends finds its place at
    // once, and an edit moves only the places after it.
    QHash<QString, int> m_placeAt;
    std::multimap<int, QString> m_placesByPosition;
    // Inserted and not yet reported by the document (within an edit block
    // the report comes at its end).
    QHash<QString, int> m_insertedPlaces;
    // Of the places, those that are not spinners: a picture's placeholder
    // until a worker read its header, and movies with their players (gone
    // with their place).
    QSet<QString> m_headerPlaces;
    QHash<QString, QPointer<FramePlayer>> m_moviePlaces;

    // Places whose header is in, waiting for their turn to be laid out.
    struct Placing
    {
        QString path;
        int maxWidth = 0;
        int maxHeight = 0;
        Waiting waiting;
        PictureHeader header;
    };
    QList<Placing> m_toPlace;
    bool m_placingQueued = false;
    // Headers being read, by file and bounds: the places waiting for them.
    QHash<QString, QVector<Waiting>> m_probing;
    struct HeaderAsk
    {
        QString path;
        int maxWidth = 0;
        int maxHeight = 0;
    };
    QList<HeaderAsk> m_headersToAsk;
    int m_headersAsked = 0;
    QHash<QString, PictureHeader> m_headers;
    // The file of each picture place, by name: the viewer opens the original.
    QHash<QString, QString> m_files;
    // Pictures being decoded, by file and bounds: the places waiting for them.
    QHash<QString, QVector<PicturePlace>> m_decoding;
    // Pictures decoded for this document, by file and bounds, at display size.
    QHash<QString, QImage> m_decodedPictures;
    QHash<QString, HeldPicture> m_heldPictures;
    // Pixels decoded unasked, by budget.
    QHash<QString, qint64> m_pictureSpent;
    // Movies with their first frame in, waiting to play: one starts a turn,
    // since starting decodes a frame here.
    QList<PlayingMovie> m_moviesToStart;
    QList<PlayingMovie> m_playingMovies;
    bool m_movieStartQueued = false;
    // One movie's frames are asked at a time: its memory is counted before
    // the next is asked.
    bool m_framesAsked = false;
    // The most pixels a movie's frames were asked within and did not fit,
    // by file and bounds: past the pixels left, no helper is asked again.
    QHash<QString, qint64> m_framesRefused;
    FrameClock m_clock;
    // Names the spinners of insertWhenRead, and the places of pictures.
    quint64 m_readings = 0;
    quint64 m_pictureCount = 0;
    // Counts clearings: a header or decode asked before one finds no place.
    int m_generation = 0;
};

#endif // PICTURESCHEDULER_H
