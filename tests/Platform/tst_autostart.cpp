/*
 * Checks autostart entries by writing real .desktop files and reading them back from disk. Qt's
 * test mode moves the autostart folder away from the user's own, and that folder is deleted before
 * each test, so file counts start from zero. The tests then switch entries on and off by program
 * path and compare the files that are left.
 */
#include "Platform/autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

class TestAutoStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void singleInstance();
    void addsEntryThatRunsPath_data();
    void addsEntryThatRunsPath();
    void removesEveryEntryUnderPath();

private:
    QDir folder() const { return QDir(AutoStart::autostartFolder()); }
};

void TestAutoStart::initTestCase()
{
    // Must come before the folder is first used: init() deletes it recursively, and the check for
    // "qttest" fails the run before that can reach the user's real autostart entries.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(AutoStart::autostartFolder().contains(QStringLiteral("qttest")));
}

void TestAutoStart::init()
{
    QDir(AutoStart::autostartFolder()).removeRecursively();
}

void TestAutoStart::singleInstance()
{
    AutoStart *first = AutoStart::getInstance();
    QVERIFY(first);
    QCOMPARE(AutoStart::getInstance(), first);
    AutoStart::destroyInstance();
    // Destroying twice in a row must do no harm, and getInstance() must still give an instance
    // afterwards.
    AutoStart::destroyInstance();
    QVERIFY(AutoStart::getInstance());
    AutoStart::destroyInstance();
}

void TestAutoStart::addsEntryThatRunsPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");

    QTest::newRow("plain") << "/opt/velmor/bin/velmor" << "\"/opt/velmor/bin/velmor\"";
    // Two layers of escaping meet here: Exec quoting puts a backslash before the inner quote, and
    // the entry file's string escaping doubles that backslash, so each inner quote ends up behind
    // two.
    QTest::newRow("space and quote") << "/home/a b/\"x\"/velmor" << "\"/home/a b/\\\\\"x\\\\\"/velmor\"";
}

void TestAutoStart::addsEntryThatRunsPath()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);

    AutoStart::setAutoStart(path, true);
    QFile file(folder().filePath(QStringLiteral("velmor.desktop")));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QVERIFY(lines.contains(QStringLiteral("[Desktop Entry]")));
    QVERIFY(lines.contains(QStringLiteral("Type=Application")));
    QVERIFY(lines.contains(QStringLiteral("Exec=") + exec));
    file.close();

    // Removing by the same path finds the entry again through its quoting.
    AutoStart::setAutoStart(path, false);
    QVERIFY(!file.exists());
}

void TestAutoStart::removesEveryEntryUnderPath()
{
    AutoStart::setAutoStart(QStringLiteral("/opt/velmor/velmor"), true);
    AutoStart::setAutoStart(QStringLiteral("/opt/velmor/helper"), true);
    AutoStart::setAutoStart(QStringLiteral("/usr/bin/other"), true);
    QCOMPARE(folder().entryList({QStringLiteral("*.desktop")}, QDir::Files).size(), 3);

    // Given a directory, removal takes the entries of both programs below it and leaves the one
    // from /usr/bin.
    AutoStart::setAutoStart(QStringLiteral("/opt/velmor"), false);
    QCOMPARE(folder().entryList({QStringLiteral("*.desktop")}, QDir::Files),
             QStringList{QStringLiteral("other.desktop")});
}

QTEST_GUILESS_MAIN(TestAutoStart)
#include "tst_autostart.moc"
