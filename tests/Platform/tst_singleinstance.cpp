// One client per desktop user: a second start finds the first, brings it
// forward and steps aside; another home runs its own client; a socket left
// by a crash does not stop the next start; one that is still ending keeps
// the home until its process is gone, and a start meanwhile waits for it or
// says so.

#include "support/runningapp.h"
#include "Platform/singleinstance.h"
#include "support/apptestmain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void nameFollowsTheHome();
    void secondStartBringsTheFirstForward();
    void releasedNameCanBeClaimed();
    void leftoverSocketIsTakenOver();
    void endingClientKeepsTheHome();
    void startWaitsForAnEndingProcess();
};

void TestSingleInstance::nameFollowsTheHome()
{
    const QString here = SingleInstance::defaultName();
    QCOMPARE(SingleInstance::defaultName(), here);
    QVERIFY(here.startsWith(QStringLiteral("velmor-")));

    // A developer's own client lives in another home and keeps its name.
    const QByteArray home = qgetenv("HOME");
    QTemporaryDir other;
    qputenv("HOME", QFile::encodeName(other.path()));
    const QString elsewhere = SingleInstance::defaultName();
    qputenv("HOME", home);
    QVERIFY(elsewhere != here);
}

void TestSingleInstance::secondStartBringsTheFirstForward()
{
    SingleInstance first;
    QCOMPARE(first.claim(), SingleInstance::Claim::Claimed);
    QWidget loginWindow;
    connect(&first, &SingleInstance::activationRequested, qApp,
            [&loginWindow] { runningApp()->bringToFront(&loginWindow); });
    loginWindow.showMinimized();
    QSignalSpy asked(&first, &SingleInstance::activationRequested);

    SingleInstance second;
    QCOMPARE(second.claim(), SingleInstance::Claim::Forwarded);
    QTRY_COMPARE(asked.count(), 1);
    QVERIFY(loginWindow.isVisible());
    QVERIFY(!loginWindow.isMinimized());
}

void TestSingleInstance::releasedNameCanBeClaimed()
{
    SingleInstance first;
    QCOMPARE(first.claim(), SingleInstance::Claim::Claimed);
    first.release();
    SingleInstance next;
    QCOMPARE(next.claim(), SingleInstance::Claim::Claimed);
}

void TestSingleInstance::leftoverSocketIsTakenOver()
{
    const QString name = SingleInstance::defaultName() + QStringLiteral("-crashed");
    QFile leftover(QDir::temp().filePath(name));
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    SingleInstance start(name);
    QCOMPARE(start.claim(), SingleInstance::Claim::Claimed);
    QSignalSpy asked(&start, &SingleInstance::activationRequested);
    SingleInstance again(name);
    QCOMPARE(again.claim(), SingleInstance::Claim::Forwarded);
    QTRY_COMPARE(asked.count(), 1);
}

void TestSingleInstance::endingClientKeepsTheHome()
{
    const QString name = SingleInstance::defaultName() + QStringLiteral("-ending");
    auto ending = std::make_unique<SingleInstance>(name);
    QCOMPARE(ending->claim(), SingleInstance::Claim::Claimed);
    // Its loop has ended; it is saving, or waiting for a worker.
    ending->stopListening();
    QSignalSpy asked(ending.get(), &SingleInstance::activationRequested);

    SingleInstance impatient(name, 0);
    QCOMPARE(impatient.claim(), SingleInstance::Claim::StillEnding);
    QCOMPARE(asked.count(), 0);

    // What runs after main() still holds the home.
    ending->holdUntilExit();
    ending.reset();
    QCOMPARE(impatient.claim(), SingleInstance::Claim::StillEnding);
}

void TestSingleInstance::startWaitsForAnEndingProcess()
{
    const QString name = SingleInstance::defaultName() + QStringLiteral("-process");
    SingleInstance next(name);
    // Another process holds the lock and answers nothing, as a client does
    // while it ends; it ends once its input closes.
    QProcess ending;
    ending.start(QStandardPaths::findExecutable(QStringLiteral("flock")),
                 {QStringLiteral("-x"), next.lockPath(), QStringLiteral("cat")});
    if (!ending.waitForStarted())
        QSKIP("flock(1) is not installed");
    QTRY_COMPARE(SingleInstance(name, 0).claim(), SingleInstance::Claim::StillEnding);

    ending.closeWriteChannel();
    QCOMPARE(next.claim(), SingleInstance::Claim::Claimed);
    QVERIFY(ending.waitForFinished());
    QCOMPARE(ending.exitCode(), 0);

    // Claimed in turn: the next start is brought here.
    QSignalSpy asked(&next, &SingleInstance::activationRequested);
    QCOMPARE(SingleInstance(name, 0).claim(), SingleInstance::Claim::Forwarded);
    QTRY_COMPARE(asked.count(), 1);
}

VEL_APP_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
