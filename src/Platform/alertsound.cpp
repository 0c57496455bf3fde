#include "alertsound.h"

#include "mediaplayer.h"
#include "platformlog.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QThread>

AlertSound::AlertSound(PlayerFactory factory, OutputProbe probe, QStringList deviceFolders, QObject *parent)
    : QObject(parent)
    , m_factory(std::move(factory))
    , m_probe(std::move(probe))
    , m_deviceFolders(std::move(deviceFolders))
    , m_output(m_probe ? Unknown : Heard)
{
}

AlertSound::~AlertSound()
{
    if (!m_probeThread)
        return;
    m_probeThread->disconnect(this);
    // A sound server that never answers must not hold up quitting. The
    // thread's work holds nothing of this object, so it is left to end, or
    // to end with the process; deleting a running thread would abort.
    if (!m_probeThread->wait(ProbeWaitOnQuitMsecs)) {
        QThread *thread = m_probeThread.release();
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    }
}

QStringList AlertSound::systemDeviceFolders()
{
    // ALSA's device nodes, and the sockets of PulseAudio and PipeWire.
    QStringList folders{QStringLiteral("/dev"), QStringLiteral("/dev/snd")};
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        folders << runtime << QDir(runtime).filePath(QStringLiteral("pulse"));
    return folders;
}

int AlertSound::play(const QString &path)
{
    const int play = ++m_lastPlay;
    switch (m_output) {
    case Heard:
        startPlayer(play, path);
        break;
    case Unknown:
        startProbe();
        Q_FALLTHROUGH();
    case Probing:
        // Only the newest alert waits: it would have stopped the others.
        takePlay(play);
        m_waitingPath = path;
        break;
    case Silent:
        takePlay(play);
        failLater(play, m_outputProblem);
        break;
    }
    return play;
}

void AlertSound::retry()
{
    if (m_output == Probing)
        m_probeAgain = true;
    else if (m_probe)
        m_output = Unknown;
}

void AlertSound::startProbe()
{
    m_output = Probing;
    m_probeAgain = false;
    // The sound server may take its time to answer, or never: the GUI thread
    // learns the answer from the thread's end.
    auto problem = std::make_shared<QString>();
    m_probeThread.reset(QThread::create([probe = m_probe, problem] { *problem = probe(); }));
    connect(m_probeThread.get(), &QThread::finished, this, [this, problem] {
        m_probeThread->wait();
        m_probeThread.reset();
        probed(*problem);
    });
    m_probeThread->start();
}

void AlertSound::probed(const QString &problem)
{
    watchDevices();
    if (m_probeAgain) {
        startProbe();
        return;
    }
    m_outputProblem = problem;
    m_output = problem.isEmpty() ? Heard : Silent;
    if (m_output == Silent)
        fail(problem);
    else if (m_pending != 0)
        startPlayer(m_pending, m_waitingPath);
}

void AlertSound::watchDevices()
{
    if (m_deviceFolders.isEmpty())
        return;
    if (!m_deviceWatch) {
        m_deviceWatch = new QFileSystemWatcher(this);
        connect(m_deviceWatch, &QFileSystemWatcher::directoryChanged, this, [this] { retry(); });
    }
    // A folder that appeared since (the sound server's) is watched from now on.
    const QStringList watched = m_deviceWatch->directories();
    for (const QString &folder : qAsConst(m_deviceFolders)) {
        if (!watched.contains(folder) && QFileInfo(folder).isDir())
            m_deviceWatch->addPath(folder);
    }
}

void AlertSound::startPlayer(int play, const QString &path)
{
    if (!m_player && !m_factoryTried) {
        m_factoryTried = true;
        m_player = m_factory ? m_factory(this) : nullptr;
        if (m_player) {
            connect(m_player, &MediaPlayer::stateChanged, this, [this](MediaPlayer::State state) {
                // A stop left over from the play before does not end this one.
                if (state == MediaPlayer::Playing) {
                    m_started = true;
                    m_failureLogged = false;
                } else if (m_started) {
                    m_pending = 0;
                }
            });
            connect(m_player, &MediaPlayer::failed, this, &AlertSound::fail);
        }
    }
    takePlay(play);
    if (!m_player) {
        failLater(play, QStringLiteral("no media player is available"));
        return;
    }
    // The same file again plays from its start without a new pipeline.
    if (m_player->file() != path)
        m_player->setFile(path);
    m_player->play();
}

void AlertSound::takePlay(int play)
{
    // The sound playing now stops, and its end no longer ends the play
    // that takes over.
    if (m_player)
        m_player->stop();
    m_pending = play;
    m_started = false;
}

void AlertSound::failLater(int play, const QString &reason)
{
    // Told after play() returns, as a player tells it.
    QMetaObject::invokeMethod(
        this,
        [this, play, reason] {
            if (m_pending == play)
                fail(reason);
        },
        Qt::QueuedConnection);
}

void AlertSound::fail(const QString &reason)
{
    const int play = m_pending;
    m_pending = 0;
    // Nothing is left trying: the next alert starts afresh.
    if (m_player)
        m_player->stop();
    if (!m_failureLogged) {
        m_failureLogged = true;
        qCWarning(lcPlatform).noquote() << "alert sounds cannot be played:" << reason;
    }
    if (play != 0)
        emit failed(play, reason);
}
