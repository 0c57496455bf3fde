/*
 * Drives the audio recording bar with a fake recorder and hand-sent timer events, so a full minute
 * of recording is tested without waiting for it. Recordings are ended by the limit, a button,
 * finishRecord() or destruction, and the flag of the closed signal is checked against what becomes
 * of the file: true keeps it, false deletes it. The recorder factory and the fake's flags are
 * static, so init() sets them again before each test. The last test drops the fake and records
 * with the real backend, or is skipped.
 */
#include "support/runningapp.h"
#include "Data/appsettings.h"
#include "Platform/mediamodule.h"
#include "Platform/mediarecorder.h"
#include "Tool/audiorecordwidget.h"
#include "support/apptestmain.h"
#include "support/fakerecorder.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

void tick(AudioRecordWidget &bar, int times = 1)
{
    for (int i = 0; i < times; ++i) {
        // The id is read afresh on each turn, as it becomes 0 once the recording ends. sendEvent()
        // delivers at once, without the event loop.
        QTimerEvent event(bar.timerId());
        QApplication::sendEvent(&bar, &event);
    }
}

AppSettings *appSettings()
{
    return runningApp()->settings();
}

MediaModule *mediaModule()
{
    return MediaModule::loaded();
}

} // namespace

class TestAudioRecordWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void recordingEndsAtTheLimit();
    void sendAndCancelEndItOnce_data();
    void sendAndCancelEndItOnce();
    void beginWhileRecordingKeepsTheCount();
    void eachRecordingGetsANewFile();
    void withoutRecorderNothingRuns();
    void closingTheBarCancels();
    void realBackendWhereThereIsOne();
};

// Runs before every test function and data row, which undoes a refusing or missing recorder set by
// an earlier test.
void TestAudioRecordWidget::init()
{
    FakeRecorder::refuse = false;
    FakeRecorder::starts = 0;
    AudioRecordWidget::setRecorderFactory([](QObject *parent) { return new FakeRecorder(parent); });
}

void TestAudioRecordWidget::cleanupTestCase()
{
    AudioRecordWidget::setRecorderFactory({});
}

void TestAudioRecordWidget::recordingEndsAtTheLimit()
{
    AudioRecordWidget bar(*appSettings(), mediaModule);
    QCOMPARE(bar.labelText(), QStringLiteral("Recording...  (0/60)"));
    QVERIFY(!bar.isRecording());
    QVERIFY(bar.beginRecord());
    QVERIFY(bar.isRecording());
    QVERIFY(bar.timerId() != 0);
    QSignalSpy closed(&bar, &AudioRecordWidget::closed);
    tick(bar, 3);
    QCOMPARE(bar.labelText(), QStringLiteral("Recording...  (3/60)"));
    // 3 + 56 = 59 ticks, one short of the limit; the next one must end the recording by itself.
    tick(bar, 56);
    QCOMPARE(closed.count(), 0);
    tick(bar);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.at(0).at(0).toBool(), true);
    QCOMPARE(bar.labelText(), QStringLiteral("Recording...  (60/60)"));
    QVERIFY(!bar.isRecording());
    QCOMPARE(bar.timerId(), 0);
    QVERIFY(QFile::exists(bar.ouputLocation()));

    // A foreign timer does not count.
    QTimerEvent other(12345);
    QApplication::sendEvent(&bar, &other);
    QCOMPARE(bar.seconds(), 60);
}

void TestAudioRecordWidget::sendAndCancelEndItOnce_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("send");
    QTest::newRow("send") << "Send" << true;
    QTest::newRow("cancel") << "Cancel" << false;
}

void TestAudioRecordWidget::sendAndCancelEndItOnce()
{
    QFETCH(QString, button);
    QFETCH(bool, send);
    AudioRecordWidget bar(*appSettings(), mediaModule);
    QVERIFY(bar.beginRecord());
    // Kept aside because cancelling clears the bar's own path, and the file still has to be looked
    // up afterwards.
    const QString file = bar.ouputLocation();
    QVERIFY(!file.isEmpty());
    tick(bar, 3);
    QSignalSpy closed(&bar, &AudioRecordWidget::closed);
    QPushButton *pressed = nullptr;
    for (QPushButton *b : bar.findChildren<QPushButton *>()) {
        if (b->text() == button)
            pressed = b;
    }
    QVERIFY(pressed);
    QTest::mouseClick(pressed, Qt::LeftButton);
    // The second click comes after the recording has ended and must not emit closed again.
    QTest::mouseClick(pressed, Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.at(0).at(0).toBool(), send);
    QCOMPARE(QFile::exists(file), send);
    QCOMPARE(bar.ouputLocation().isEmpty(), !send);
}

void TestAudioRecordWidget::beginWhileRecordingKeepsTheCount()
{
    AudioRecordWidget bar(*appSettings(), mediaModule);
    QVERIFY(bar.beginRecord());
    tick(bar, 5);
    const QString file = bar.ouputLocation();
    // A second begin returns true but leaves the running recording alone: same file, count still
    // 5, recorder started once.
    QVERIFY(bar.beginRecord());
    QCOMPARE(bar.seconds(), 5);
    QCOMPARE(bar.ouputLocation(), file);
    QCOMPARE(FakeRecorder::starts, 1);
}

void TestAudioRecordWidget::eachRecordingGetsANewFile()
{
    AudioRecordWidget bar(*appSettings(), mediaModule);
    const QString folder = appSettings()->downloadPath() + QStringLiteral("/SendFile");
    QStringList files;
    for (int i = 0; i < 2; ++i) {
        QVERIFY(bar.beginRecord());
        files << bar.ouputLocation();
        // Without this, the second beginRecord() would carry on with the first file and both paths
        // would be equal.
        bar.finishRecord();
    }
    QVERIFY(files.at(0) != files.at(1));
    // A UUID in upper case without braces, in groups of 8-4-4-4-12 hex digits, then .wav.
    const QRegularExpression name(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.wav$"));
    for (const QString &file : files) {
        QCOMPARE(QFileInfo(file).absolutePath(), QDir(folder).absolutePath());
        QVERIFY2(name.match(QFileInfo(file).fileName()).hasMatch(), qPrintable(file));
    }
}

void TestAudioRecordWidget::withoutRecorderNothingRuns()
{
    FakeRecorder::refuse = true;
    AudioRecordWidget refused(*appSettings(), mediaModule);
    QVERIFY(!refused.beginRecord());
    QCOMPARE(refused.timerId(), 0);

    // The other way to fail: the factory yields no recorder at all, where the first bar had one
    // that refused to start.
    AudioRecordWidget::setRecorderFactory([](QObject *) { return nullptr; });
    AudioRecordWidget missing(*appSettings(), mediaModule);
    QVERIFY(!missing.beginRecord());
    QVERIFY(!missing.isRecording());
}

void TestAudioRecordWidget::closingTheBarCancels()
{
    auto *bar = new AudioRecordWidget(*appSettings(), mediaModule);
    QVERIFY(bar->beginRecord());
    const QString file = bar->ouputLocation();
    QSignalSpy closed(bar, &AudioRecordWidget::closed);
    // The signal has to be sent during destruction; the spy is a separate object and keeps what it
    // received.
    delete bar;
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.at(0).at(0).toBool(), false);
    QVERIFY(!QFile::exists(file));
}

void TestAudioRecordWidget::realBackendWhereThereIsOne()
{
    // Replaces the fake that init() has just installed, so that the bar records with the real
    // backend.
    AudioRecordWidget::setRecorderFactory({});
    if (!MediaModule::loaded())
        QSKIP("no media module");
    AudioRecordWidget bar(*appSettings(), mediaModule);
    if (!bar.beginRecord())
        QSKIP("no audio input to record from");
    // Set up before the wait, so a recording that stops by itself is counted too. The result of
    // the wait is ignored: if no sound arrives in time, finishRecord() still has to end it.
    QSignalSpy closed(&bar, &AudioRecordWidget::closed);
    // Some sound is taken in before the clip is finished.
    QSignalSpy taken(bar.findChild<MediaRecorder *>(), &MediaRecorder::durationChanged);
    (void)QTest::qWaitFor([&] { return !taken.isEmpty() || !bar.isRecording(); });
    bar.finishRecord();
    QCOMPARE(closed.count(), 1);
}

VEL_APP_TEST_MAIN(TestAudioRecordWidget)
#include "tst_audiorecordwidget.moc"
