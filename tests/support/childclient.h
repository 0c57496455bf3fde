#ifndef CHILDCLIENT_H
#define CHILDCLIENT_H

#include "Data/appsettings.h"
#include "Tool/qbasemessagebox.h"
#include "support/childlines.h"
#include "support/conversationlogin.h"
#include "velapplication.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QSocketNotifier>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <unistd.h>

// Tests that run each lifetime of the application as a child process of the
// test binary in client mode ("--client <port> <account> <password>"), on a
// home folder of its own, while the test server lives in the parent. They
// talk in lines: the child says "ready" once it is logged in and settled
// (or "failed"), then answers the parent's commands until "quit".
namespace ChildClient {

// --- the child -----------------------------------------------------------------

inline void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Logs in to the test server on port, every box answered "yes" and no idle
// or watchdog timer firing during the test.
inline void logIn(VelApplication &application, int argc, quint16 port, const QString &account,
                  const QString &password)
{
    application.loadData(argc);
    QBaseMessageBox::setAnswerHandler([](QBaseMessageBox *) { return int(QDialog::Accepted); });
    keepTimersQuiet(application);
    application.settings()->setNetSetting(QStringLiteral("velmor.test"), QStringLiteral("127.0.0.1"), true, port);
    application.login(account, password, false);
}

// Hands each line from the parent, split at spaces, to command until "quit"
// or the end of the input.
inline int serve(VelApplication &application, const std::function<void(const QStringList &words)> &command)
{
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input, &command] {
        char buffer[4096];
        if (!std::fgets(buffer, sizeof buffer, stdin)) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        const QStringList words = QString::fromUtf8(buffer).trimmed().split(QLatin1Char(' '));
        if (words.first() == QLatin1String("quit"))
            QCoreApplication::quit();
        else
            command(words);
    });
    return application.exec();
}

// --- the parent ----------------------------------------------------------------

class Process
{
public:
    ~Process() { stop(); }

    bool start(const QString &home, quint16 port, const QString &account, const QString &password)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_pending.clear();
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--client"), QString::number(port), account, password});
        QStringList lines;
        return m_process.waitForStarted(10000) && readUntil(QStringLiteral("ready"), &lines);
    }

    // Sends the line; the answer is the lines up to and including the first
    // that starts with last.
    bool ask(const QString &line, const QString &last, QStringList *reply)
    {
        m_process.write((line + QLatin1Char('\n')).toUtf8());
        return readUntil(last, reply);
    }

    bool quit()
    {
        m_process.write("quit\n");
        return QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, 15000)
            && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    // Kills a child that a failed case left behind.
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    bool readUntil(const QString &last, QStringList *lines, int timeoutMsecs = 60000)
    {
        return readChildLines(m_process, m_pending, timeoutMsecs, [&](const QString &line) {
            const bool end = line.startsWith(last);
            if (!end && (line == QLatin1String("failed") || line == QLatin1String("timeout"))) {
                qWarning() << "client says" << line;
                return ChildLine::Failed;
            }
            lines->append(line);
            return end ? ChildLine::End : ChildLine::More;
        });
    }

    QProcess m_process;
    QByteArray m_pending;
};

} // namespace ChildClient

// A test main that runs runClient(argc, argv, port, account, password) in
// client mode, else the tests.
#define VEL_CHILD_CLIENT_MAIN(TestObject)                                                                  \
    int main(int argc, char **argv)                                                                       \
    {                                                                                                     \
        if (argc == 5 && qstrcmp(argv[1], "--client") == 0) {                                             \
            QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));                        \
            return runClient(1, argv, quint16(QByteArray(argv[2]).toUInt()), QString::fromUtf8(argv[3]), \
                             QString::fromUtf8(argv[4]));                                                 \
        }                                                                                                 \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                               \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                      \
        QApplication application(argc, argv);                                                             \
        TestObject test;                                                                                  \
        return QTest::qExec(&test, argc, argv);                                                           \
    }

#endif // CHILDCLIENT_H
