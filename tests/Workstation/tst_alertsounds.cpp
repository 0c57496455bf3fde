// The alert sounds: one player for every alert; a play that cannot be made
// is dropped, not retried, and logged once; the "Contact Online" alert plays
// the chosen file or, when that cannot be played, the default one.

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
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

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
