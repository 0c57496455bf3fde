// One client per desktop user: a second start finds the first, brings it
// forward and steps aside; another home runs its own client; a socket left
// by a crash does not stop the next start.

#include "support/runningapp.h"
#include "Platform/singleinstance.h"
#include "support/apptestmain.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void nameFollowsTheHome();
    void secondStartBringsTheFirstForward();
    void releasedNameCanBeClaimed();
    void leftoverSocketIsTakenOver();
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
    QVERIFY(first.claim());
    QWidget loginWindow;
    connect(&first, &SingleInstance::activationRequested, qApp,
            [&loginWindow] { runningApp()->bringToFront(&loginWindow); });
    loginWindow.showMinimized();
    QSignalSpy asked(&first, &SingleInstance::activationRequested);

    SingleInstance second;
    QVERIFY(!second.claim());
    QTRY_COMPARE(asked.count(), 1);
    QVERIFY(loginWindow.isVisible());
    QVERIFY(!loginWindow.isMinimized());
}

void TestSingleInstance::releasedNameCanBeClaimed()
{
    SingleInstance first;
    QVERIFY(first.claim());
    first.release();
    SingleInstance next;
    QVERIFY(next.claim());
}

void TestSingleInstance::leftoverSocketIsTakenOver()
{
    const QString name = SingleInstance::defaultName() + QStringLiteral("-crashed");
    QFile leftover(QDir::temp().filePath(name));
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    SingleInstance start(name);
    QVERIFY(start.claim());
    QSignalSpy asked(&start, &SingleInstance::activationRequested);
    SingleInstance again(name);
    QVERIFY(!again.claim());
    QTRY_COMPARE(asked.count(), 1);
}

VEL_APP_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
