/*
 * Runs the test server as a console program. Options are read and checked first, then the server
 * is started, and its addresses and accounts are printed once it is up, because ports left to the
 * system aren't known earlier. The event loop then runs until a signal sets g_stop, which a timer
 * polls. Wrong usage ends with exit code 2 and a failed start with 1.
 */
#include "testserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <csignal>

namespace {

// Written by the signal handler and read by the timer in main; this type is one that a handler may
// set without disturbing the interrupted code.
volatile std::sig_atomic_t g_stop = 0;

// Returns 0, which leaves the choice to the system, and doesn't touch *ok when the option is
// absent. Otherwise *ok must be checked before the result is used: 70000 sets it to false, yet the
// cast still yields 4464.
quint16 portOption(const QCommandLineParser &parser, const QString &name, bool *ok)
{
    if (!parser.isSet(name))
        return 0;
    const uint port = parser.value(name).toUInt(ok);
    *ok = *ok && port <= 65535;
    return quint16(port);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veltestserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Loopback messaging, file and web server for trying and testing the client."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("company"), QStringLiteral("Generate a company of <n> people (default 300)."),
         QStringLiteral("n"), QStringLiteral("300")},
        {QStringLiteral("fixture"), QStringLiteral("Read site and accounts from <file> instead of the built-in fixture."),
         QStringLiteral("file")},
        {QStringLiteral("messaging-port"), QStringLiteral("Messaging port (default: chosen by the system)."),
         QStringLiteral("port")},
        {QStringLiteral("file-port"), QStringLiteral("File port (default: chosen by the system)."),
         QStringLiteral("port")},
        {QStringLiteral("web-port"), QStringLiteral("Web port (default: chosen by the system)."),
         QStringLiteral("port")},
        {QStringLiteral("token-key"), QStringLiteral("Key that enciphers the message token (the client's MsgTokenKey)."),
         QStringLiteral("key")},
        {QStringLiteral("server-map"), QStringLiteral("Announce the addresses with \"servermapinfo\".")},
        {QStringLiteral("notices"),
         QStringLiteral("Send every account a few application notices for its notice board at its next login.")},
    });
    parser.process(app);

    TestServer::Options options;
    bool ok = true;
    // Text that is no number, and sizes below 1, end in the help text and exit code 2; showHelp
    // doesn't return.
    options.companySize = parser.value(QStringLiteral("company")).toInt(&ok);
    if (!ok || options.companySize < 1)
        parser.showHelp(2);
    options.fixture = parser.value(QStringLiteral("fixture"));
    bool ports = true;
    options.messagingPort = portOption(parser, QStringLiteral("messaging-port"), &ports);
    // Each parse overwrites the flag, so later ports are read only while it is still true.
    // Otherwise a good web port would hide a bad messaging port.
    options.filePort = ports ? portOption(parser, QStringLiteral("file-port"), &ports) : 0;
    options.webPort = ports ? portOption(parser, QStringLiteral("web-port"), &ports) : 0;
    if (!ports)
        parser.showHelp(2);
    // Set only on request, so that the default in the options stays in force otherwise.
    if (parser.isSet(QStringLiteral("token-key")))
        options.tokenKey = parser.value(QStringLiteral("token-key")).toUtf8();
    options.serverMapInfo = parser.isSet(QStringLiteral("server-map"));
    options.notices = parser.isSet(QStringLiteral("notices"));

    TestServer server(options);
    QString error;
    QTextStream out(stdout);
    if (!server.start(&error)) {
        QTextStream(stderr) << "veltestserver: " << error << Qt::endl;
        return 1;
    }

    const Company &company = server.company();
    out << "messaging: 127.0.0.1:" << server.messagingPort() << '\n'
        << "file: 127.0.0.1:" << server.filePort() << '\n'
        << "web: " << server.webBaseUrl() << '\n'
        << "domain: " << company.domain() << '\n'
        << "company: " << company.companyName() << ", " << company.personCount() << " people, "
        << company.departmentCount() << " departments, " << company.groupIds().size() << " groups\n"
        << "accounts (account / password, user, cipher type):\n";
    for (const Company::Account &a : company.accounts()) {
        const Company::Person *p = company.person(a.userId);
        out << "  " << a.account << " / " << a.password << "  " << a.userId << ' '
            << (p ? p->name : QString()) << ", " << a.cipherType << '\n';
    }
    // The event loop follows and may run for long; without the flush, a script reading the output
    // through a pipe could wait for the ports in vain.
    out.flush();

    // Ctrl+C and kill end the event loop, so the temporary file store is removed.
    for (int sig : {SIGINT, SIGTERM})
        std::signal(sig, [](int) { g_stop = 1; });
    QTimer stopCheck;
    QObject::connect(&stopCheck, &QTimer::timeout, &app, [] {
        if (g_stop)
            QCoreApplication::quit();
    });
    // A signal is noticed after at most about 200 ms while the event loop is free.
    stopCheck.start(200);
    return app.exec();
}
