#ifndef ALERTSOUND_H
#define ALERTSOUND_H

#include <QObject>
#include <QString>

#include <functional>

class MediaPlayer;

// The alert sounds (new message, contact online, notice) through one player,
// made on the first alert and reused: a new alert stops the one playing. A
// play the system cannot make (no sound output, a file the player refuses)
// is dropped, never tried again; only the first failure after a sound played
// is logged, so a desktop without sound gets one line, not one per message.
class AlertSound : public QObject
{
    Q_OBJECT

public:
    // Makes the player as a child of parent; null when none can be made.
    using PlayerFactory = std::function<MediaPlayer *(QObject *parent)>;

    explicit AlertSound(PlayerFactory factory, QObject *parent = nullptr);
    ~AlertSound() override;

    // Starts the sound and returns at once, never failing within; the number
    // given tells this play in failed().
    int play(const QString &path);
    // True while a play waits for the player to start or to finish.
    bool isPending() const { return m_pending != 0; }

signals:
    // The play numbered play made no sound, for reason.
    void failed(int play, const QString &reason);

private:
    void fail(const QString &reason);

    PlayerFactory m_factory;
    MediaPlayer *m_player = nullptr;
    bool m_factoryTried = false;
    bool m_failureLogged = false;
    int m_lastPlay = 0;
    // The play under way, 0 for none, and whether its sound started.
    int m_pending = 0;
    bool m_started = false;
};

#endif // ALERTSOUND_H
