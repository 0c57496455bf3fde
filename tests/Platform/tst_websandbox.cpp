// The web engine started as root: the program turns its sandbox off itself
// unless the user did, and leaves everyone else's alone.

#include "Platform/websandbox.h"

#include <QTest>

#include <unistd.h>

class TestWebSandbox : public QObject
{
    Q_OBJECT

private slots:
    void mustTurnOff_data();
    void mustTurnOff();
    void preparedForThisProcess();
};

void TestWebSandbox::mustTurnOff_data()
{
    QTest::addColumn<bool>("root");
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("turnOff");

    const QStringList program{"velmor"};
    QTest::newRow("user") << false << QByteArray() << QByteArray() << program << false;
    QTest::newRow("root") << true << QByteArray() << QByteArray() << program << true;
    QTest::newRow("root, variable set") << true << QByteArray("1") << QByteArray() << program << false;
    // The engine takes the variable's presence, whatever its value.
    QTest::newRow("root, variable empty") << true << QByteArray("") << QByteArray() << program << false;
    QTest::newRow("root, flag among others")
        << true << QByteArray() << QByteArray("--disable-gpu  --no-sandbox") << program << false;
    QTest::newRow("root, other flags") << true << QByteArray() << QByteArray("--disable-gpu --no-sandboxes")
                                       << program << true;
    QTest::newRow("root, argument") << true << QByteArray() << QByteArray()
                                    << QStringList{"velmor", "--no-sandbox"} << false;
}

void TestWebSandbox::mustTurnOff()
{
    QFETCH(bool, root);
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, flags);
    QFETCH(QStringList, arguments);
    QFETCH(bool, turnOff);
    WebSandbox::Start start;
    start.root = root;
    start.disableVariable = variable;
    start.chromiumFlags = flags;
    start.arguments = arguments;
    QCOMPARE(WebSandbox::mustTurnOff(start), turnOff);
}

// As root (CI) the variable is set, with a warning; as a user it stays unset.
void TestWebSandbox::preparedForThisProcess()
{
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const bool root = ::geteuid() == 0;
    if (root)
        QTest::ignoreMessage(QtWarningMsg, "running as root: web pages are shown without the web engine's sandbox");
    WebSandbox::prepare();
    QCOMPARE(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"), root);
}

QTEST_GUILESS_MAIN(TestWebSandbox)
#include "tst_websandbox.moc"
