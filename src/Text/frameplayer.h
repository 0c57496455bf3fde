#ifndef FRAMEPLAYER_H
#define FRAMEPLAYER_H

#include "Data/picturedecoder.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>

#include <functional>

// A movie from outside played from the frames the picture helper decoded at
// the size shown: nothing is decoded while it plays. It has no timer of its
// own; a view's FrameClock steps all of its players. Without frames it shows
// nothing, and the document draws the first frame kept for its place.
class FramePlayer : public QObject
{
    Q_OBJECT

public:
    explicit FramePlayer(QObject *parent = nullptr);

    void setFrames(const DecodedMovie &movie);
    bool hasFrames() const { return !m_movie.isNull(); }
    // Its frames, which players of the same picture share.
    const DecodedMovie &movie() const { return m_movie; }
    int frameCount() const { return m_movie.frames.size(); }
    int currentFrame() const { return m_frame; }
    QImage currentImage() const;
    // Pixels of all its frames, which it holds while it lives.
    qint64 framePixels() const;
    // How long the present frame stays, in milliseconds at full speed.
    int currentDelay() const;
    // To the next frame, round to the first after the last.
    void step();

signals:
    void frameChanged(int frame);

private:
    DecodedMovie m_movie;
    int m_frame = 0;
};

// One timer for every player of a view: each steps when its frame's time is
// up, at the speed it was given, only while the view is shown.
class FrameClock : public QObject
{
    Q_OBJECT

public:
    using Shown = std::function<bool()>;
    // Frames are never closer than this: a delay of 0 is not "at once".
    static constexpr int ShortestDelayMs = PictureDecoder::MinMovieDelayMs;

    explicit FrameClock(Shown shown, QObject *parent = nullptr);

    // Plays player at speed percent of its own pace.
    void play(FramePlayer *player, int speed);
    bool isPlaying(const FramePlayer *player) const;
    int speed(const FramePlayer *player) const;
    void stopAll();
    // After the view was shown again.
    void resume();
    // Frames stepped so far, for tests and benchmarks.
    qint64 framesStepped() const { return m_stepped; }

private:
    struct Entry
    {
        QPointer<FramePlayer> player;
        int speed = 100;
        qint64 due = 0;
    };
    void tick();
    void schedule();
    qint64 stay(const Entry &entry) const;

    Shown m_shown;
    QTimer m_timer;
    QElapsedTimer m_elapsed;
    QVector<Entry> m_entries;
    qint64 m_stepped = 0;
};

#endif // FRAMEPLAYER_H
