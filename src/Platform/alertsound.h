#ifndef ALERTSOUND_H
#define ALERTSOUND_H

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class MediaPlayer;
class QFileSystemWatcher;
class QThread;

// The alert sounds (new message, contact online, notice) through one player,
// made on the first alert and reused: a new alert stops the one playing.
// Whether a sound can be heard at all is asked once, on a thread of its own,
// before the first alert plays, and asked again only after retry() or a
// change where sound devices and servers appear; while no sound can be heard
// the player is never touched and every alert fails at once. A play the
// system cannot make is dropped, never tried again; only the first failure
// after a sound played is logged, so a desktop without sound gets one line,
// not one per message.
class AlertSound : public QObject
{
    Q_OBJECT

public:
    // Makes the player as a child of parent; null when none can be made.
    using PlayerFactory = std::function<MediaPlayer *(QObject *parent)>;
    // Why no sound can be heard, empty when one can; runs off the GUI thread.
    using OutputProbe = std::function<QString()>;

    // Without a probe the player alone tells whether a sound is heard. A
    // change in one of deviceFolders has the output asked again.
    explicit AlertSound(PlayerFactory factory, OutputProbe probe = {}, QStringList deviceFolders = {},
                        QObject *parent = nullptr);
    ~AlertSound() override;

    // Where this system's sound devices and sound servers appear.
    static QStringList systemDeviceFolders();

    // Starts the sound and returns at once, never failing within; the number
    // given tells this play in failed().
    int play(const QString &path);
    // True while a play waits for the output to be asked, or for the player
    // to start or to finish.
    bool isPending() const { return m_pending != 0; }
    // Why no sound can be heard, as last asked; empty while not known so.
    QString outputProblem() const { return m_output == Silent ? m_outputProblem : QString(); }
    // Forgets what is known of the output (the sound settings changed): the
    // next alert asks again.
    void retry();

signals:
    // The play numbered play made no sound, for reason.
    void failed(int play, const QString &reason);

private:
    enum Output { Unknown, Probing, Heard, Silent };

    void startProbe();
    void probed(const QString &problem);
    void watchDevices();
    void startPlayer(int play, const QString &path);
    void takePlay(int play);
    void failLater(int play, const QString &reason);
    void fail(const QString &reason);

    // A sound server answers within milliseconds or not at all.
    static constexpr int ProbeWaitOnQuitMsecs = 1000;

    PlayerFactory m_factory;
    OutputProbe m_probe;
    QStringList m_deviceFolders;
    Output m_output = Heard;
    QString m_outputProblem;
    // Asked again when the probe under way ends: something changed meanwhile.
    bool m_probeAgain = false;
    std::unique_ptr<QThread> m_probeThread;
    QFileSystemWatcher *m_deviceWatch = nullptr;
    MediaPlayer *m_player = nullptr;
    bool m_factoryTried = false;
    bool m_failureLogged = false;
    int m_lastPlay = 0;
    // The play under way, 0 for none, whether its sound started, and the
    // file of a play that waits for the probe.
    int m_pending = 0;
    bool m_started = false;
    QString m_waitingPath;
};

#endif // ALERTSOUND_H
