// The web engine and multimedia come as modules on first use: nothing of them
// is mapped before, and the first page or sound works through the module.

#include "Platform/mediamodule.h"
#include "Platform/mediaplayer.h"
#include "Platform/mediarecorder.h"
#include "Platform/moduleloader.h"
#include "Platform/webmodule.h"
#include "Platform/webpageview.h"
#include "Tool/missingwebpageview.h"
#include "Tool/webpages.h"
#include "support/apptestmain.h"
#include "support/testtime.h"
#include "support/wavfile.h"

#include <QDataStream>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

// Libraries of the modules, by the names the loader maps.
const QStringList webLibraries{"libQt5WebEngineCore", "libQt5WebEngineWidgets", "libQt5Quick",
                               "libQt5Qml"};
const QStringList mediaLibraries{"libQt5Multimedia"};

// Returns those of the given libraries that this process has mapped, in the order given, so
// comparing the result with the full list proves that all of them are there.
QStringList mapped(const QStringList &libraries)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // The marker equals neither an empty list nor a list of libraries, so an unreadable map fails
    // each comparison instead of passing as "nothing mapped".
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(maps unreadable)")};
    const QString text = QString::fromLatin1(maps.readAll());
    QStringList found;
    for (const QString &library : libraries) {
        // The slash ties the match to the start of a file name, and whatever follows, such as
        // ".so.5", is left open.
        if (text.contains(QLatin1Char('/') + library))
            found << library;
    }
    return found;
}

// A mono 16-bit PCM file of silence.
void writeSilence(const QString &path, int msecs)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(silentWav(msecs));
}

} // namespace

// The slots share one process and run in declared order. The checks that a library is not mapped
// depend on that order, so a slot that uses a module must stay below those that expect it absent.
class TestModules : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: the application is up and nothing has been used yet.
    void startMapsNoModuleLibraries();
    void soundAndPlayerComeWithMediaModule();
    void pageComesWithWebModule();
    void missingModuleIsNullAndPageStandsIn();

private:
    // Lives as long as the test object, so the sound file is still there if playback goes on after
    // its slot returns.
    QTemporaryDir m_dir;
};

void TestModules::startMapsNoModuleLibraries()
{
    QCOMPARE(mapped(webLibraries + mediaLibraries), QStringList());
    QVERIFY(!ModuleLoader::searchDirs().isEmpty());
}

void TestModules::soundAndPlayerComeWithMediaModule()
{
    const QString wav = m_dir.filePath(QStringLiteral("ding.wav"));
    writeSilence(wav, 500);

    MediaModule::play(wav);
    QVERIFY(MediaModule::loaded());
    QCOMPARE(mapped(mediaLibraries), mediaLibraries);
    // Using sound must not pull in the web engine too. This can only be seen before
    // pageComesWithWebModule() has run.
    QCOMPARE(mapped(webLibraries), QStringList());

    // Declared before the player and recorder because it owns both as their parent, and they are
    // deleted with it when the slot ends.
    QObject owner;
    MediaPlayer *player = MediaModule::loaded()->createPlayer(&owner);
    MediaRecorder *recorder = MediaModule::loaded()->createRecorder(&owner);
    QVERIFY(player && recorder);
    QCOMPARE(player->parent(), &owner);
    QCOMPARE(recorder->parent(), &owner);
    QCOMPARE(recorder->state(), MediaRecorder::Stopped);

    // Both spies are connected before setFile(), so a signal sent while the file is being set is
    // not missed.
    QSignalSpy durations(player, &MediaPlayer::durationChanged);
    QSignalSpy failures(player, &MediaPlayer::failed);
    player->setFile(wav);
    QCOMPARE(player->file(), wav);
    player->play();
    // Without GStreamer's plugins a file stays loading, without a word.
    const bool answered
        = QTest::qWaitFor([&] { return !durations.isEmpty() || !failures.isEmpty(); }, 3000);
    // Silence for three seconds, or a failure without any duration, means this machine cannot play
    // the file. The slot is then skipped, with the failure's text if there is one, but the module
    // checks above have already counted.
    if (!answered || durations.isEmpty()) {
        QSKIP(qPrintable(QStringLiteral("no media back end plays files here: ")
                         + (failures.isEmpty() ? QString() : failures.first().first().toString())));
    }
    // Polled rather than read once, since the first durationChanged need not carry the final
    // value. The 500 is the length in milliseconds given to writeSilence().
    QTRY_COMPARE_WITH_TIMEOUT(player->duration(), qint64(500), scaledMsecs(5000));
    player->stop();
    QTRY_COMPARE(player->state(), MediaPlayer::Stopped);
}

void TestModules::pageComesWithWebModule()
{
    std::unique_ptr<WebPageView> view(createWebPageView(nullptr));
    QVERIFY(!qobject_cast<MissingWebPageView *>(view.get()));
    QCOMPARE(mapped(webLibraries), webLibraries);

    QSignalSpy titles(view.get(), &WebPageView::titleChanged);
    // A data URL carries the page within itself, so no network or server is needed.
    const QUrl page(QStringLiteral("data:text/html,<title>Team news</title><p>hi"));
    view->load(page);
    QCOMPARE(view->requestedUrl(), page);
    // A title can only come from a page that was really parsed. The last one is compared because
    // other titles may be reported while the page loads.
    QTRY_VERIFY_WITH_TIMEOUT(!titles.isEmpty() && titles.last().first() == QStringLiteral("Team news"),
                             scaledMsecs(20000));
}

void TestModules::missingModuleIsNullAndPageStandsIn()
{
    // Has to be set before the call that warns. It covers one message, and the test fails if that
    // warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("module velnothing not loaded")));
    QVERIFY(!ModuleLoader::instance(QStringLiteral("velnothing")));
    // Asked again, it stays null without a second warning.
    QVERIFY(!ModuleLoader::instance(QStringLiteral("velnothing")));

    MissingWebPageView view;
    const QUrl url(QStringLiteral("http://127.0.0.1:9/notice"));
    view.load(url);
    QCOMPARE(view.requestedUrl(), url);
    QVERIFY(view.findChild<QLabel *>()->text().contains(url.toDisplayString()));
}

VEL_APP_TEST_MAIN(TestModules)
#include "tst_modules.moc"
