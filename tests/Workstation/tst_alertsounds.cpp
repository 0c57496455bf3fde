// The alert sounds: one player for every alert; a play that cannot be made
// is dropped, not retried, and logged once; whether any sound can be heard is
// asked once, off the GUI thread, and again only after a change; the
// "Contact Online" alert plays the chosen file or, when that cannot be
// played, the default one.

#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/soundfile.h"
#include "Platform/alertsound.h"
#include "Workstation/datalistener.h"
#include "support/apptestmain.h"
#include "support/fakealertplayer.h"
#include "support/loggedwarnings.h"
#include "support/runningapp.h"
#include "support/wavfile.h"

#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

const QString FailureLine = QStringLiteral("alert sounds cannot be played");

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class TestAlertSounds : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void onePlayerForEveryAlert();
    void failedPlaysAreDroppedAndLoggedOnce();
    void withoutPlayerEveryPlayFails();
    void silentOutputIsAskedOnce();
    void heardOutputPlaysTheNewestAlert();
    void alertWhileAskedAgain_data();
    void alertWhileAskedAgain();
    void quitDoesNotWaitForTheAnswer();
    void contactOnlineSound_data();
    void contactOnlineSound();

private:
    int m_made = 0;
    AlertSound::PlayerFactory fakes()
    {
        return [this](QObject *parent) {
            ++m_made;
            return new FakeAlertPlayer(parent);
        };
    }
};

void TestAlertSounds::init()
{
    m_made = 0;
    FakeAlertPlayer::noOutput = false;
    FakeAlertPlayer::played.clear();
}

void TestAlertSounds::onePlayerForEveryAlert()
{
    {
        AlertSound sound(fakes());
        for (const char *name : {"a.wav", "b.wav", "c.wav"})
            sound.play(QLatin1String(name));
        QCOMPARE(FakeAlertPlayer::played, (QStringList{"a.wav", "b.wav", "c.wav"}));
        QCOMPARE(m_made, 1);
        QCOMPARE(FakeAlertPlayer::alive, 1);
        QVERIFY(sound.isPending());
    }
    QCOMPARE(FakeAlertPlayer::alive, 0);
}

// Where no sound can be played, a burst of messages leaves nothing behind
// that keeps trying, and the log gets one line; once a sound played again,
// the next failure is news and logged again.
void TestAlertSounds::failedPlaysAreDroppedAndLoggedOnce()
{
    LoggedWarnings warnings;
    AlertSound sound(fakes());
    QSignalSpy failed(&sound, &AlertSound::failed);
    FakeAlertPlayer::noOutput = true;
    const int plays = 40;
    for (int n = 1; n <= plays; ++n) {
        QCOMPARE(sound.play(QStringLiteral("%1.wav").arg(n)), n);
        QTRY_COMPARE(failed.count(), n);
        QCOMPARE(failed.last().first().toInt(), n);
        QVERIFY(!sound.isPending());
    }
    QCoreApplication::processEvents();
    QCOMPARE(FakeAlertPlayer::played.size(), plays);
    QCOMPARE(m_made, 1);
    QCOMPARE(FakeAlertPlayer::alive, 1);
    QVERIFY(sound.findChildren<QTimer *>().isEmpty());
    QCOMPARE(warnings.containing(FailureLine).size(), 1);

    FakeAlertPlayer::noOutput = false;
    sound.play(QStringLiteral("works.wav"));
    FakeAlertPlayer::noOutput = true;
    sound.play(QStringLiteral("fails.wav"));
    QTRY_COMPARE(failed.count(), plays + 1);
    QCOMPARE(warnings.containing(FailureLine).size(), 2);
}

void TestAlertSounds::withoutPlayerEveryPlayFails()
{
    LoggedWarnings warnings;
    int asked = 0;
    AlertSound sound([&asked](QObject *) -> MediaPlayer * {
        ++asked;
        return nullptr;
    });
    QSignalSpy failed(&sound, &AlertSound::failed);
    const int first = sound.play(QStringLiteral("a.wav"));
    // Told after play() returns, so a caller can tell its play by the number.
    QCOMPARE(failed.count(), 0);
    const int second = sound.play(QStringLiteral("b.wav"));
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toInt(), second);
    QVERIFY(first != second);
    QCOMPARE(asked, 1);
    QCOMPARE(warnings.containing(FailureLine).size(), 1);
}

// Without a sound output a burst of alerts asks the system once, on another
// thread, never makes a player and logs one line; a change of the settings
// or of the device folders has the next alert ask again.
void TestAlertSounds::silentOutputIsAskedOnce()
{
    LoggedWarnings warnings;
    QTemporaryDir devices;
    QAtomicInt asked;
    QThread *askedOn = nullptr;
    AlertSound sound(
        fakes(),
        [&] {
            askedOn = QThread::currentThread();
            ++asked;
            return QStringLiteral("no sound output: nothing listens");
        },
        {devices.path()});
    QSignalSpy failed(&sound, &AlertSound::failed);
    const int plays = 30;
    for (int n = 1; n <= plays; ++n) {
        sound.play(QStringLiteral("%1.wav").arg(n));
        // The first waits for the answer; the others are told at once.
        QTRY_COMPARE(failed.count(), n);
        QCOMPARE(failed.last().at(1).toString(), QStringLiteral("no sound output: nothing listens"));
    }
    QCOMPARE(int(asked), 1);
    QVERIFY(askedOn && askedOn != QThread::currentThread());
    QCOMPARE(m_made, 0);
    QCOMPARE(warnings.containing(FailureLine + QStringLiteral(": no sound output: nothing listens")).size(), 1);

    sound.retry();
    sound.play(QStringLiteral("after settings.wav"));
    QTRY_COMPARE(failed.count(), plays + 1);
    QCOMPARE(int(asked), 2);

    writeFile(devices.filePath(QStringLiteral("pcmC0D0p")), QByteArray());
    QTRY_VERIFY(sound.outputProblem().isEmpty());
    sound.play(QStringLiteral("after device.wav"));
    QTRY_COMPARE(failed.count(), plays + 2);
    QCOMPARE(int(asked), 3);
    QCOMPARE(m_made, 0);
    QCOMPARE(warnings.containing(FailureLine).size(), 1);
}

// Alerts that come while the output is asked about wait; once it can be
// heard the newest plays, as it would have stopped the others.
void TestAlertSounds::heardOutputPlaysTheNewestAlert()
{
    QSemaphore answer;
    AlertSound sound(fakes(), [&] {
        answer.acquire();
        return QString();
    });
    // A failure below must not leave the asking thread waiting forever.
    const auto answered = qScopeGuard([&] { answer.release(); });
    QSignalSpy failed(&sound, &AlertSound::failed);
    for (const char *name : {"a.wav", "b.wav", "c.wav"})
        sound.play(QLatin1String(name));
    QCoreApplication::processEvents();
    QVERIFY(sound.isPending());
    QCOMPARE(m_made, 0);
    answer.release();
    QTRY_COMPARE(FakeAlertPlayer::played, QStringList{"c.wav"});
    sound.play(QStringLiteral("d.wav"));
    QCOMPARE(FakeAlertPlayer::played, (QStringList{"c.wav", "d.wav"}));
    QCOMPARE(m_made, 1);
    QCOMPARE(failed.count(), 0);
}

// An alert that comes while the output is asked again (the settings were
// applied) is the one the answer is for, even when the sound before it ends
// meanwhile: it plays, or its failure is told. Either lost, "Test" would be
// silence without a word.
void TestAlertSounds::alertWhileAskedAgain_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("heard") << QString();
    QTest::newRow("silent") << QStringLiteral("no sound output: nothing listens");
}

void TestAlertSounds::alertWhileAskedAgain()
{
    QFETCH(QString, answer);
    QAtomicInt asked;
    AlertSound sound(fakes(), [&asked, answer] { return ++asked == 1 ? QString() : answer; });
    QSignalSpy failed(&sound, &AlertSound::failed);
    sound.play(QStringLiteral("before.wav"));
    QTRY_COMPARE(FakeAlertPlayer::played, QStringList{"before.wav"});
    auto *player = sound.findChild<FakeAlertPlayer *>();
    QVERIFY(player);

    sound.retry();
    const int alert = sound.play(QStringLiteral("test.wav"));
    // The player tells that the sound before has ended.
    emit player->stateChanged(MediaPlayer::Stopped);
    QVERIFY(sound.isPending());
    if (answer.isEmpty()) {
        QTRY_COMPARE(FakeAlertPlayer::played, (QStringList{"before.wav", "test.wav"}));
        QCOMPARE(failed.count(), 0);
    } else {
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toInt(), alert);
        QCOMPARE(failed.first().at(1).toString(), answer);
        QCOMPARE(FakeAlertPlayer::played, QStringList{"before.wav"});
    }
    QCOMPARE(int(asked), 2);
}

// Quitting while the sound server never answers does not wait for it. The
// asking thread is left to end on its own, and then goes.
void TestAlertSounds::quitDoesNotWaitForTheAnswer()
{
    // Shared with the asking thread, which outlives the sound.
    const auto answer = std::make_shared<QSemaphore>();
    const auto asking = std::make_shared<QAtomicPointer<QThread>>();
    auto sound = std::make_unique<AlertSound>(fakes(), [answer, asking] {
        asking->storeRelease(QThread::currentThread());
        answer->acquire();
        return QString();
    });
    const auto answered = qScopeGuard([answer] { answer->release(); });
    sound->play(QStringLiteral("a.wav"));
    QTRY_VERIFY(asking->loadAcquire());
    const QPointer<QThread> thread = asking->loadAcquire();

    // A quit that waits for the answer would wait forever: the watchdog
    // answers instead, and says so.
    QSemaphore gone;
    QAtomicInt hung;
    const std::unique_ptr<QThread> watchdog(QThread::create([&] {
        if (!gone.tryAcquire(1, 30000)) {
            hung = 1;
            answer->release();
        }
    }));
    watchdog->start();
    sound.reset();
    gone.release();
    watchdog->wait();
    QVERIFY(!hung);
    QVERIFY(thread);

    answer->release();
    QTRY_VERIFY(thread.isNull());
    QCOMPARE(m_made, 0);
}

void TestAlertSounds::contactOnlineSound_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("chosenPlays");
    QTest::addColumn<bool>("copyPlays");
    QTest::addColumn<QString>("expected"); // "chosen", "copy", "built-in" or "" for none

    QTest::newRow("chosen file") << true << true << true << "chosen";
    QTest::newRow("chosen file missing") << true << false << true << "copy";
    QTest::newRow("chosen file and copy damaged") << true << false << false << "built-in";
    QTest::newRow("switched off") << false << true << true << "";
}

void TestAlertSounds::contactOnlineSound()
{
    QFETCH(bool, enabled);
    QFETCH(bool, chosenPlays);
    QFETCH(bool, copyPlays);
    QFETCH(QString, expected);

    QTemporaryDir data;
    const QString chosen = data.filePath(QStringLiteral("chosen.wav"));
    const QString copy = data.filePath(QStringLiteral("Online.wav"));
    if (chosenPlays)
        writeFile(chosen, silentWav(100));
    writeFile(copy, copyPlays ? silentWav(100) : QByteArray("RIFF"));

    VelApplication *app = runningApp();
    AppSettings *settings = app->settings();
    const QString dataBefore = settings->dataPath();
    settings->setDataStorgePath(data.path());
    settings->setSoundMapData(QStringLiteral("Online"), chosen, enabled);
    const auto restore = qScopeGuard([&] { settings->setDataStorgePath(dataBefore); });

    AlertSound sound(fakes());
    auto *listener = new DataListener(*app->dataManager(), sound);
    emit app->dataManager()->onlineReminder(QStringLiteral("U00002"));
    delete listener;

    const QHash<QString, QString> files{
        {"chosen", chosen}, {"copy", copy}, {"built-in", SoundFile::builtIn(QStringLiteral("Online"))}};
    QCOMPARE(FakeAlertPlayer::played, expected.isEmpty() ? QStringList() : QStringList{files.value(expected)});
}

VEL_APP_TEST_MAIN(TestAlertSounds)
#include "tst_alertsounds.moc"
