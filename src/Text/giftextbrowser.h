#ifndef GIFTEXTBROWSER_H
#define GIFTEXTBROWSER_H

#include "Network/fieldbounds.h"
#include "Network/messagefileserver.h"
#include "Text/messageviewcontext.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QTextBrowser>

#include <functional>
#include <map>
#include <memory>

class PictureDecodeService;
class PictureScheduler;
class QMenu;
class QMovie;

// Text browser of every rich-text view: animated emoticons and pictures as
// objects carrying their own movie (a frame player for a picture file), pictures scaled to a caller's bounds,
// spinners standing in for pictures still on their way, the edit menu and
// the "VMF Format" clipboard.
class GIFTextBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    // Bounds within which views show pictures.
    static constexpr int ViewPictureWidth = 250;
    static constexpr int ViewPictureHeight = 200;
    static constexpr int PastePictureWidth = 100;
    static constexpr int PastePictureHeight = 84;
    // Emoticons one message or one paste animates; the others show their
    // first frame, so no text starts more movies than this.
    static constexpr int AnimatedEmoticonsPerInsert = 32;
    // What one message shows at most, however many its body holds:
    // characters of text, emoticons drawn as pictures (codes past them stay
    // text), pictures and file cards: the bounds of the cut at arrival, so a
    // body that did not pass it costs a view no more either.
    static constexpr int CharsPerMessage = FieldBounds::MessageChars;
    static constexpr int EmoticonsPerMessage = FieldBounds::MessageEmoticons;
    static constexpr int PicturesPerMessage = FieldBounds::MessagePictures;
    static constexpr int FileCardsPerMessage = FieldBounds::MessageFiles;

    // Pictures are decoded on pictures, the application's one service.
    explicit GIFTextBrowser(PictureDecodeService &pictures, QWidget *parent = nullptr,
                            const MessageViewContext &context = MessageViewContext());
    ~GIFTextBrowser() override;

    // Registers the object handler with the layout installed at this moment.
    void setupTextObject();

    QMovie *insertGif(const QString &name, const QString &fileName);
    QMovie *insertGif(QTextCursor &cursor, const QString &name, const QString &fileName);
    // The same object drawn still: its characters share one stopped movie
    // per picture, which nothing tracks.
    void insertStillGif(QTextCursor &cursor, const QString &name, const QString &fileName);
    // Animated while *animated is below AnimatedEmoticonsPerInsert (and
    // counted), still after that.
    void insertEmoticon(QTextCursor &cursor, const QString &code, const QString &fileName, int *animated);
    // The emoticons of one message: those animated, those drawn at all, and
    // the most it draws.
    struct EmoticonCount
    {
        int animated = 0;
        int shown = 0;
        int most = EmoticonsPerMessage;
    };
    // As above while fewer than count->most are drawn, counted in *count;
    // past them the code goes in as text and false is returned.
    bool insertEmoticon(QTextCursor &cursor, const QString &code, const QString &fileName, EmoticonCount *count);
    void insertScaledImage(QTextCursor &cursor, const QImage &image, int maxWidth, int maxHeight, QString name);
    // A spinner in the place of a picture still on its way: one movie draws
    // every spinner of the view.
    void insertLoading(QTextCursor &cursor, const QString &name);
    // The spinner gives way to the picture file at path, as insertPictureFile
    // shows it; budgetKey names whose decode budget it takes.
    void stopLoading(const QString &name, const QString &path, const QString &budgetKey = QString());

    // A spinner at the cursor until a worker read the picture file at path:
    // whether it plays as a movie, else its pixels within bounds. Then done
    // puts what it chooses in the spinner's place; nothing when the spinner
    // went meanwhile.
    using PictureRead = std::function<void(QTextCursor &place, bool playable, const QImage &picture)>;
    void insertWhenRead(QTextCursor &cursor, const QString &path, const QSize &bounds, PictureRead done);

    // How a picture file went in.
    enum class PictureInsert { Movie, Later, Held, Fallback };
    // Inserts the picture file at path under name, scaled into the bounds.
    // Nothing of the file is read here: a spinner stands there until the
    // picture helper read its header, then a placeholder of its shown size
    // until the helper decoded it (a file already decoded for this view is
    // not decoded again); when it may play and *animated (if given) is below
    // AnimatedEmoticonsPerInsert, it then plays there from the helper's
    // frames once the view is shown; a placeholder to double-click when its budget refuses its
    // pixels; the fallback at its own size when it cannot be read at all or
    // is past the pixel cap.
    PictureInsert insertPictureFile(QTextCursor &cursor, const QString &path, const QString &name, int maxWidth,
                                    int maxHeight, const QString &budgetKey = QString(), int *animated = nullptr);
    // A held picture is decoded now; false when name is none.
    bool showHeldPicture(const QString &name);
    bool isHeldPicture(const QString &name) const;
    // Pictures asked of a worker (header or pixels) and not yet shown.
    int pendingPictures() const;
    // Movies whose first frame is shown and which wait for the view to be
    // shown, or for their turn, to play.
    int waitingMovies() const;
    // The frame pixels all movies from picture files may hold while they play
    // (PictureScheduler's).
    static constexpr qint64 PlayingMoviePixels = 4 * FieldBounds::MoviePixels;
    // The workers this view's pictures are decoded on.
    PictureDecodeService &pictureDecoder() const;
    // The view's pictures: places, budgets, decodes and movies.
    PictureScheduler &pictureScheduler() const { return *m_scheduler; }
    void clearGif();
    QMovie *getMovieByUrl(const QString &name) const;

    // Display size of a picture of this logical size within the bounds.
    static QSize scaledSize(const QSize &logical, int maxWidth, int maxHeight);
    // Pixel size within which a picture shown in the bounds is decoded and
    // kept: the bounds at the screen's pixel ratio. A page of many pictures
    // keeps no more than it shows; the viewer reads the original again.
    static QSize decodeBounds(int maxWidth, int maxHeight);

    // What the owner handed in.
    const MessageViewContext &context() const { return m_context; }
    // The media module; null without one.
    MediaModule *mediaModule() const { return m_context.media ? m_context.media() : nullptr; }

    // The emoticon table (code "/:wx" -> picture path, name); none unless given.
    void setEmoticonMap(const EmoticonMap *map) { m_context.emoticons = map; }
    const EmoticonMap *emoticonMap() const;
    // The entry of the emoticon code text holds at position, or the map's
    // end; the first in the map's order, which is the shortest.
    EmoticonMap::const_iterator emoticonAt(const QString &text, int position) const;

    const QMap<QMovie *, int> &moviePositions() const { return m_moviePositions; }
    // The edit menu as the context menu shows it; the caller owns it.
    QMenu *createEditMenu();

public slots:
    void deleteSelection();
    void onMovieUpdated(const QRect &rect);
    void onContentsChange(int position, int charsRemoved, int charsAdded);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

    // Inserts text at the cursor with the emoticon codes in it turned into
    // emoticons, counting the animated ones in *animated.
    void insertTextWithEmoticons(QTextCursor &cursor, const QString &text, const QTextCharFormat &format,
                                 int *animated);

    // The keeper's file server; empty without a keeper.
    QString fileServerHost() const;
    quint16 fileServerPort() const;
    QString fileServerSite() const;
    // Where the files of a message's "fshost" come from; the one rule of
    // every message view.
    MessageFileServer fileServerFor(const QString &fshost) const;

    MessageViewContext m_context;

    // The pixels (as headers tell them) that the pictures under budgetKey
    // may have decoded unasked; negative: no bound.
    virtual qint64 pictureBudget(const QString &budgetKey) const;
    // Forgets the pictures decoded and held, with the document they were in.
    void forgetPictures();

private:
    void trackMovie(QMovie *movie, int position);
    QTextImageFormat gifFormat(QMovie *movie, const QString &name) const;
    QTextImageFormat gifFormat(QMovie *movie, const QString &name, const QSize &size) const;
    void trackInserted(int position, int charsAdded);
    void moveTrackedMovies(int position, int charsRemoved, int charsAdded);

    QMap<QMovie *, int> m_moviePositions;
    // The same entries by position, so an edit visits only the movies at or
    // after it: appending to a long history touches none.
    std::multimap<int, QMovie *> m_moviesByPosition;
    // Movies whose characters are inserted but not yet reported by the
    // document, with the position they went in at. Within an edit block the
    // report comes once at its end, and must not move them.
    QHash<QMovie *, int> m_insertedMovies;
    QHash<QString, QMovie *> m_stillMovies;
    std::unique_ptr<PictureScheduler> m_scheduler;
    mutable const EmoticonMap *m_measuredMap = nullptr;
    mutable int m_measuredSize = 0;
    mutable int m_longestCode = 0;
};

#endif // GIFTEXTBROWSER_H
