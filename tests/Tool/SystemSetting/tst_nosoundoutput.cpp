// Where no sound can be heard, with the real media module and GStreamer but no
// sound server to reach: a burst of alerts asks the system once, off the GUI
// thread, never makes a player, logs one line and none of the sound server's,
// and the Sounds page's "Test" tells the user so.

#include "Data/appsettings.h"
#include "Platform/alertsound.h"
#include "Platform/mediamodule.h"
#include "Platform/mediaplayer.h"
#include "Tool/SystemSetting/soundsettingspage.h"
#include "Tool/qbasemessagebox.h"
#include "support/apptestmain.h"
#include "support/loggedwarnings.h"
#include "support/nosoundoutput.h"
#include "support/runningapp.h"
#include "support/testtime.h"
#include "support/wavfile.h"

#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>

namespace {

const QString FailureLine = QStringLiteral("alert sounds cannot be played");
// The sound server's refusal, as GStreamer's sink words it on every play.
const QString ServerLine = QStringLiteral("Failed to connect");

QString writeWav(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("ding.wav"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(silentWav(200));
    return path;
}

} // namespace

class TestNoSoundOutput : public QObject
{
    Q_OBJECT

private slots:
    void alertsAskOnceAndNeverWait();
    void testButtonTells();

private:
    QTemporaryDir m_dir;
};

void TestNoSoundOutput::alertsAskOnceAndNeverWait()
{
    LoggedWarnings warnings;
    const QString wav = writeWav(m_dir);
    // Every call into the back end counted: making a player on the GUI
    // thread, and asking about the output wherever that runs.
    QAtomicInt asked;
    int made = 0;
    QThread *askedOn = nullptr;
    AlertSound sound(
        [&](QObject *parent) -> MediaPlayer * {
            ++made;
            MediaModule *module = MediaModule::loaded();
            return module ? module->createPlayer(parent) : nullptr;
        },
        [&] {
            askedOn = QThread::currentThread();
            ++asked;
            MediaModule *module = MediaModule::loaded();
            return module ? module->soundOutputProblem() : QStringLiteral("no media module");
        });
    QSignalSpy failed(&sound, &AlertSound::failed);
    sound.play(wav);
    // A first start of GStreamer may scan its plugins for a while.
    QTRY_VERIFY_WITH_TIMEOUT(failed.count() == 1 || made > 0, scaledMsecs(60000));
    QCOMPARE(made, 0);
    QVERIFY(MediaModule::loaded());
    const int alerts = 25;
    for (int n = 2; n <= alerts; ++n) {
        sound.play(wav);
        QTRY_COMPARE(failed.count(), n);
    }
    QCOMPARE(int(asked), 1);
    QVERIFY(askedOn && askedOn != QThread::currentThread());
    QCOMPARE(made, 0);
    QVERIFY2(failed.first().at(1).toString().contains(QStringLiteral("no sound output")),
             qPrintable(failed.first().at(1).toString()));
    QCOMPARE(warnings.containing(FailureLine).size(), 1);
    QCOMPARE(warnings.containing(ServerLine).size(), 1);
    QVERIFY(warnings.containing(ServerLine).first().startsWith(FailureLine));
}

// "Test" on the Sounds page, clicked, through the media module's own alert
// sounds: each click tells the user, the log has one line.
void TestNoSoundOutput::testButtonTells()
{
    LoggedWarnings warnings;
    AppSettings *settings = runningApp()->settings();
    settings->setSoundMapData(QStringLiteral("NewMsg"), writeWav(m_dir), true);
    QStringList told;
    QBaseMessageBox::setAnswerHandler([&told](QBaseMessageBox *box) {
        told << box->text();
        return int(QDialog::Accepted);
    });
    const auto noHandler = qScopeGuard([] { QBaseMessageBox::setAnswerHandler({}); });
    const SoundSettingsPage::FilePicker systemPicker;
    const QPointer<AlertSound> moduleSound;
    SoundSettingsPage page(*settings, systemPicker, moduleSound);
    page.revert();
    page.show();
    auto *table = page.findChild<QTableWidget *>(QStringLiteral("SoundtableWidget"));
    QVERIFY(table);
    QWidget *test = table->cellWidget(SoundSettingsPage::NewMessageSound, SoundSettingsPage::TestColumn);
    const QString text = SoundSettingsPage::tr(
        "No sound can be played: this computer has no working sound output, or it is in use.");

    QTest::mouseClick(test, Qt::LeftButton);
    AlertSound &sound = MediaModule::alertSound();
    QTRY_COMPARE_WITH_TIMEOUT(told, QStringList{text}, scaledMsecs(60000));
    QTest::mouseClick(test, Qt::LeftButton);
    QTRY_COMPARE(told, (QStringList{text, text}));
    QVERIFY(sound.findChildren<MediaPlayer *>().isEmpty());
    QCOMPARE(warnings.containing(FailureLine).size(), 1);
    QCOMPARE(warnings.containing(ServerLine).size(), 1);
}

VEL_APP_TEST_MAIN_PREPARED(TestNoSoundOutput, withoutSoundOutput())
#include "tst_nosoundoutput.moc"
