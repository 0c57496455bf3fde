// One-to-one messages end to end: the client under test ("demo") sends N
// messages to a second full client ("demo2", this program started again with
// --peer) through the loopback test server, which runs on a thread of its
// own. A message counts once the sender has its acknowledgement and the
// receiver has fetched, stored and listed it (its read receipt, sent from the
// page on screen, reaches the server). The
// bare rate is the same four requests per message (601, 604, 602, 603),
// ciphered alike, echoed by the server to a raw connection. A first round of
// messages is not measured. Each process measures its longest event-loop gap
// while messages flow.
// Then bursts from raw peers into the client under test, one into the page
// on screen ("clear") and one into no page ("sm4"): a burst counts once the
// server has every notice acknowledged, which the client sends only for
// stored messages.
// Usage: bench_messages [--small | --messages N] [--burst N]
// (default 2000 and a burst of 10000; --small 100 and 300).
// Goals: end to end and a burst into no page at least a third of the bare
// rate; a burst of 10000 into the open page within 20 s; no gap over 50 ms.
#include "Chat/Engine/chatmanager.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/recentmanager.h"
#include "Network/commonsocket.h"
#include "Tool/qbasemessagebox.h"
#include "Workstation/maindialog.h"
#include "Workstation/tabwidget_recent.h"
#include "rawclient.h"
#include "benchclient.h"
#include "support/apptestmain.h"
#include "support/recenttab.h"
#include "support/messageburst.h"
#include "support/serverthread.h"
#include "testserver.h"
#include "benchreport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

const QString Sender = QStringLiteral("U00001");
const QString Receiver = QStringLiteral("U00002");
constexpr int Batch = 10; // messages a chat window could send in one event-loop turn
constexpr int WarmupMessages = 100;

bool login(VelApplication &app, quint16 port, const QString &account)
{
    app.settings()->setNetSetting(QStringLiteral("velmor.test"), QStringLiteral("127.0.0.1"), false, port);
    app.login(account, QStringLiteral("demo123"), false);
    if (!waitUntil([&] { return app.loginState() == VelApplication::LoggedIn; }, 20000))
        return false;
    // Notices and sounds of the user's own settings stay out of the measure.
    app.settings()->setRecvMsgTipShow(false);
    app.settings()->setAutoReplyEnabled(false);
    app.settings()->setSoundMap({});
    // The directory traffic that follows a login (user list, avatars,
    // presence) is not what is measured.
    QTest::qWait(3000);
    return app.mainDialog() && recentTab();
}

QString body(int n)
{
    return QStringLiteral("<VMF><Font name=\"宋体\" size=\"15\" clr=\"0\" flags=\"1\" /><Text>message %1</Text></VMF>")
        .arg(n);
}

// The receiving client: keeps the sender's page on screen, so each message
// is read as it is stored and its receipt tells the server.
int runPeer(VelApplication &app, quint16 port, int count)
{
    if (!login(app, port, QStringLiteral("demo2"))) {
        std::fprintf(stderr, "peer: login failed\n");
        return 1;
    }
    app.mainDialog()->setCurrentTab(MainDialog::RecentTab);
    recentTab()->CreateChat(BaseNode::Person, Sender);

    LoopGap gap;
    int fetched = 0;
    QObject::connect(app.socket(), &CommonSocket::getPacket, [&](Packet *packet, Packet *) {
        if (packet->command() == 800 && fetched == 0 && packet->parameterAt(1) == Sender)
            gap.start();
        if (packet->command() == 602 && packet->parameterAt(1) == Sender)
            ++fetched;
    });
    std::printf("ready\n");
    std::fflush(stdout);
    waitUntil([&] { return fetched >= count && !app.chatManager()->isStoring(); }, 300000);
    const double longest = gap.longestMsecs();
    // The last receipts leave before the process does.
    waitUntil([&] { return app.socket()->bytesToWrite() == 0; }, 10000);
    QTest::qWait(200);
    std::printf("peer %d %.2f\n", fetched, longest);
    std::fflush(stdout);
    return 0;
}

QStringList readLine(QProcess &process, int timeoutMsecs)
{
    waitUntil([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; },
              timeoutMsecs);
    if (!process.canReadLine())
        return {};
    return QString::fromUtf8(process.readLine()).trimmed().split(QLatin1Char(' '));
}

double bareRate(ServerThread &server, int count)
{
    // The same packets: ciphered as the two clients' are.
    server.run([](TestServer &s) {
        s.setCipherType(QStringLiteral("clear"), 1);
        for (quint16 command : {601, 602, 603, 604})
            s.setEcho(command);
    });
    RawClient raw;
    if (!raw.connectTo(server.port()) || !raw.login(QStringLiteral("clear"), QStringLiteral("clear123")))
        return 0;
    QElapsedTimer clock;
    clock.start();
    for (int sent = 0; sent < count; sent += Batch) {
        const int batch = qMin(Batch, count - sent);
        for (int i = 0; i < batch; ++i) {
            const QString msgId = VelApplication::createUuid();
            Packet send(601);
            send.setParameters({Receiver + QStringLiteral("@S10001"), QStringLiteral("Anna Becker")});
            send.addProperty(QStringLiteral("msgid"), msgId);
            send.addProperty(QStringLiteral("subject"), QStringLiteral("message"));
            send.addProperty(QStringLiteral("msgflag"), QStringLiteral("0"));
            send.addProperty(QStringLiteral("msgtype"), QStringLiteral("0"));
            send.addProperty(QStringLiteral("attachments"), QString());
            const QByteArray content = body(sent + i).toUtf8();
            send.addProperty(QStringLiteral("content-length"), QString::number(content.size()));
            send.setBody(content);
            raw.send(send);
            Packet ack(604);
            ack.setParameters({QStringLiteral("1"), msgId});
            raw.send(ack);
            Packet fetch(602);
            fetch.setParameters({msgId, QStringLiteral("0"), QStringLiteral("1717408800123456")});
            fetch.addProperty(QStringLiteral("datapath"), QStringLiteral("/S10001/U00002/") + msgId);
            raw.send(fetch);
            Packet read(603);
            read.setParameters({msgId, QStringLiteral("0"), QStringLiteral("1717408800123456")});
            read.addProperty(QStringLiteral("senderid"), Sender);
            read.addProperty(QStringLiteral("subject"), QStringLiteral("message"));
            read.addProperty(QStringLiteral("msgtype"), QStringLiteral("0"));
            raw.send(read);
        }
        Packet echo;
        for (int i = 0; i < 4 * batch; ++i) {
            if (!raw.read(&echo, 10000))
                return 0;
        }
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    server.run([](TestServer &s) {
        for (quint16 command : {601, 602, 603, 604})
            s.setEcho(command, false);
    });
    return count / seconds;
}

struct BurstResult
{
    double rate = 0; // messages per second
    double gap = 0;  // ms
    double gapCpu = 0; // ms of the thread's own processor time
};

// A raw peer on a thread of its own sends the burst as fast as the server
// takes it; done once the client acknowledged every notice.
BurstResult burst(ServerThread &server, const QString &account, const QString &password, int count)
{
    BurstResult result;
    bool sent = false;
    std::unique_ptr<QThread> peer(QThread::create([&] {
        RawClient raw;
        sent = raw.connectTo(server.port()) && raw.login(account, password)
            && sendBurst(raw, Sender, count).size() == count;
    }));
    LoopGap gap;
    QElapsedTimer clock;
    gap.start();
    clock.start();
    peer->start();
    QElapsedTimer poll;
    poll.start();
    bool done = false;
    const auto allAcknowledged = [&] {
        // The server thread is asked now and then, not at every pass.
        if (!done && peer->isFinished() && poll.elapsed() >= 10) {
            poll.restart();
            server.run([&](TestServer &s) { done = s.relay().pendingFor(QStringLiteral("demo")).isEmpty(); });
        }
        return done;
    };
    const bool stored = waitUntil(allAcknowledged, 600000);
    result.rate = count / (clock.nsecsElapsed() / 1e9);
    result.gap = gap.longestMsecs();
    result.gapCpu = gap.longestCpuMsecs();
    peer->wait();
    if (!sent)
        fail("a burst peer could not send its burst");
    else if (!stored)
        fail("a burst was not stored in time");
    return result;
}

int runBench(VelApplication &app, int count, int burstCount)
{
    ServerThread server;
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "test server: %s\n", qPrintable(error));
        return 1;
    }
    if (!login(app, server.port(), QStringLiteral("demo"))) {
        std::fprintf(stderr, "login failed\n");
        return 1;
    }

    // A first round warms caches, statements and buffers; the second is measured.
    const int warmup = WarmupMessages;
    const int total = warmup + count;
    QProcess peer;
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--peer"), QString::number(server.port()), QString::number(total)});
    if (readLine(peer, 60000) != QStringList{QStringLiteral("ready")}) {
        std::fprintf(stderr, "peer did not start\n");
        return 1;
    }

    ChatManager *chat = app.chatManager();
    RecentManager *recent = app.dataManager()->recentManager();
    int acknowledged = 0;
    QObject::connect(app.socket(), &CommonSocket::getPacket, [&](Packet *packet, Packet *) {
        if (packet->command() == 601)
            ++acknowledged;
    });
    int read = 0;
    // Counted here, in this thread.
    QObject::connect(&server.get().relay(), &MessageRelay::messageRead, &app, [&] { ++read; });

    int sent = 0;
    int limit = 0;
    QTimer sender;
    sender.setInterval(0);
    QObject::connect(&sender, &QTimer::timeout, [&] {
        // What a chat window does for each typed message: store it, list it, send it.
        for (int i = 0; i < Batch && sent < limit; ++i, ++sent) {
            const QString msgId = VelApplication::createUuid();
            const QDateTime now = QDateTime::currentDateTime();
            const QString subject = QStringLiteral("message %1").arg(sent);
            chat->addLog({Receiver, msgId, now, body(sent), subject, true, ChatManager::Sending, 0, QString(),
                          QString(), 0, QString(), 0});
            recent->updateItem(now, RecentManager::Person, msgId, Receiver, subject, 0);
            chat->addMsgSendMsgPacket(Receiver, QStringLiteral("Anna Becker"), msgId, subject, body(sent), 0);
        }
        if (sent >= limit)
            sender.stop();
    });
    const auto round = [&](int messages) {
        limit += messages;
        sender.start();
        return waitUntil([&] { return acknowledged >= limit && read >= limit; }, 600000);
    };

    LoopGap gap;
    QElapsedTimer clock;
    bool done = round(warmup);
    gap.start();
    clock.start();
    done = done && round(count);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double clientGap = gap.longestMsecs();

    const QStringList peerLine = readLine(peer, 60000);
    peer.waitForFinished(10000);
    if (!done) {
        std::fprintf(stderr, "sent %d, acknowledged %d, read %d\n", sent, acknowledged, read);
        fail("not every message was acknowledged and read in time");
    }
    if (peerLine.size() != 3 || peerLine.at(1).toInt() != total)
        fail("the peer did not fetch every message");

    const double endToEnd = count / seconds;

    // Bursts: into the page on screen, then into none.
    recentTab()->CreateChat(BaseNode::Person, QStringLiteral("U00003"));
    TurnTracer turns;
    const BurstResult open = burst(server, QStringLiteral("clear"), QStringLiteral("clear123"), burstCount);
    const BurstResult closed = burst(server, QStringLiteral("sm4"), QStringLiteral("sm4pass"), burstCount);

    // The bare rate of a short run swings with the machine; the middle of three is kept.
    QVector<double> bareRuns;
    for (int i = 0; i < 3; ++i)
        bareRuns.append(bareRate(server, count));
    std::sort(bareRuns.begin(), bareRuns.end());
    const double bare = bareRuns.at(1);
    if (bareRuns.first() <= 0)
        fail("bare round trips broke off");
    report("messages_end_to_end", endToEnd, "msg/s");
    report("messages_bare_round_trip", bare, "msg/s");
    report("messages_end_to_end_share_of_bare", bare > 0 ? endToEnd / bare : 0, "");
    report("messages_sender_longest_loop_gap", clientGap, "ms");
    report("messages_receiver_longest_loop_gap", peerLine.value(2).toDouble(), "ms");
    report("burst_open_page", open.rate, "msg/s");
    report("burst_open_page_share_of_bare", bare > 0 ? open.rate / bare : 0, "");
    report("burst_open_page_seconds", open.rate > 0 ? burstCount / open.rate : 0, "s");
    report("burst_closed_page", closed.rate, "msg/s");
    report("burst_closed_page_share_of_bare", bare > 0 ? closed.rate / bare : 0, "");
    report("burst_longest_loop_gap", qMax(open.gap, closed.gap), "ms");
    report("burst_longest_loop_gap_cpu", qMax(open.gapCpu, closed.gapCpu), "ms");
    return benchFailures ? 1 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    int count = 2000;
    int burstCount = 10000;
    quint16 peerPort = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0) {
            count = 100;
            burstCount = 300;
        } else if (std::strcmp(argv[i], "--burst") == 0 && i + 1 < argc)
            burstCount = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--messages") == 0 && i + 1 < argc)
            count = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--peer") == 0 && i + 2 < argc) {
            peerPort = quint16(std::atoi(argv[++i]));
            count = std::atoi(argv[++i]);
        }
    }
    useTemporaryHome();
    prepareBenchClient();
    VelApplication app(argc, argv);
    startBenchClient(app);
    return peerPort ? runPeer(app, peerPort, count) : runBench(app, count, burstCount);
}
