/*
 * Keeps decoded frames and steps them for many players on one single-shot timer. The clock lists
 * each player with the time its frame is due; a tick steps those whose time is up, drops deleted
 * ones and arms the timer for the earliest time left. A tick while the view is hidden arms
 * nothing, so it takes resume() or another play() to go on.
 */
#include "frameplayer.h"

#include <limits>

FramePlayer::FramePlayer(QObject *parent)
    : QObject(parent)
{
}

void FramePlayer::setFrames(const DecodedMovie &movie)
{
    m_movie = movie;
    m_frame = 0;
    emit frameChanged(m_frame);
}

QImage FramePlayer::currentImage() const
{
    return m_movie.frames.value(m_frame);
}

qint64 FramePlayer::framePixels() const
{
    qint64 pixels = 0;
    for (const QImage &frame : m_movie.frames)
        pixels += qint64(frame.width()) * frame.height();
    return pixels;
}

int FramePlayer::currentDelay() const
{
    return m_movie.delaysMs.value(m_frame);
}

void FramePlayer::step()
{
    if (m_movie.frames.size() < 2)
        return;
    m_frame = (m_frame + 1) % m_movie.frames.size();
    emit frameChanged(m_frame);
}

FrameClock::FrameClock(Shown shown, QObject *parent)
    : QObject(parent)
    , m_shown(std::move(shown))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FrameClock::tick);
    m_elapsed.start();
}

qint64 FrameClock::stay(const Entry &entry) const
{
    // speed is a percentage: a frame due to stay 100 ms stays 50 ms at 200 and 200 ms at 50.
    return qint64(qMax(entry.player->currentDelay(), ShortestDelayMs)) * 100 / qMax(entry.speed, 1);
}

void FrameClock::play(FramePlayer *player, int speed)
{
    // A single picture needs no steps and is left out; a player already running keeps its speed.
    if (!player || player->frameCount() < 2 || isPlaying(player))
        return;
    Entry entry{player, speed, 0};
    entry.due = m_elapsed.elapsed() + stay(entry);
    m_entries.append(entry);
    schedule();
}

bool FrameClock::isPlaying(const FramePlayer *player) const
{
    return speed(player) > 0;
}

int FrameClock::speed(const FramePlayer *player) const
{
    for (const Entry &entry : m_entries)
        if (entry.player == player)
            return entry.speed;
    return 0;
}

void FrameClock::stopAll()
{
    m_entries.clear();
    m_timer.stop();
}

void FrameClock::resume()
{
    // What waited while hidden starts from now, not all at once.
    const qint64 now = m_elapsed.elapsed();
    for (Entry &entry : m_entries)
        entry.due = qMax(entry.due, now);
    schedule();
}

void FrameClock::tick()
{
    if (m_shown && !m_shown())
        return; // resumed when shown again
    const qint64 now = m_elapsed.elapsed();
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (!it->player) {
            it = m_entries.erase(it);
            continue;
        }
        if (it->due <= now) {
            it->player->step();
            ++m_stepped;
            // The player has stepped already, so this is the new frame's delay. Added to the due
            // time and not to now, it keeps late ticks from adding up.
            it->due += stay(*it);
            // Behind (a busy thread): on from now, frames are not caught up.
            if (it->due < now)
                it->due = now + stay(*it);
        }
        ++it;
    }
    schedule();
}

void FrameClock::schedule()
{
    qint64 next = std::numeric_limits<qint64>::max();
    for (const Entry &entry : m_entries)
        if (entry.player)
            next = qMin(next, entry.due);
    if (next == std::numeric_limits<qint64>::max()) {
        m_timer.stop();
        return;
    }
    // An overdue frame gives 0 and fires from the next pass of the event loop; the upper bound
    // keeps the value within int.
    m_timer.start(int(qBound<qint64>(0, next - m_elapsed.elapsed(), std::numeric_limits<int>::max())));
}
