// Hostile inputs fed to a logged-in client by the loopback test server, which
// runs on a thread of its own; raw peers write from threads of their own too.
// For each input: the longest turn of the GUI thread's event loop (wall, and
// the thread's processor time in it), the processor time of the client (the
// process less the server's and the peers' threads) and the growth of the
// resident memory at its peak, and how long until all of it was taken
// (wall time, shown, not judged). A case ends when the client has taken all of
// it (stored, acknowledged, shown) and half a second more has passed.
//   friend_request_1mb           one friend request with a 1 MB reason, the inbox page open
//   friend_request_1mb_restore   the inbox page built again from a row an older
//                                version kept whole, as at the next start
//   friend_requests_burst        3,000 friend requests at once, the inbox page open
//   group_invite_5000            the user, administrator of a group whose page is
//   group_remove_5000            open, invites 5,000 colleagues and removes them again
//   group_event_100000_joiners   a forged group event naming 100,000 joiners, the page open
//   board_notices_burst          3,000 application notices at once into the open notice board
//   notice_1mb_title             one application notice whose title is 1 MB, its board open
//   favourite_20000_emoticons    the favourites window opened, its list fetched and a
//   favourite_8mb_text           favourite of 20,000 emoticon codes (8 MB of text) opened
//   collect_8mb_favourite        a message of 8 MB of text collected: the answer taken,
//                                the result shown and the body stored (the request's
//                                writing is timed apart, as collect_8mb_favourite_request)
//   group_name_1mb               a group renamed to 1 MB, its page and its settings pane open
//   profile_change_1mb_picture   a colleague's profile change whose picture field is 1 MB,
//                                through the server
//   profile_answer_1mb_picture   a forged profile answer whose picture field is 1 MB
//   message_subject_1mb          a message whose subject is 1 MB, the conversation list
//                                open and painted ten times after it is listed
//   message_subject_1mb_restart  the list built again, as at the next start, from a row
//                                an older version kept whole, and painted
//   receipt_subject_1mb          a read receipt of an own message with a 1 MB subject
//   receipts_burst               5,000 read receipts of own messages at once
//   web_icon_endless             a relogin whose application-icon answer never ends
//   web_count_endless            (chunked, no length) or whose notice-count answer never ends
//   web_count_trickle            a relogin whose notice-count answer trickles a byte a second,
//                                until it is given up (the web replies' clock runs ten times fast)
//   web_deflate_bomb             a relogin whose notice-count answer is 10 GiB of zeros as
//                                deflate, or whose icon answer is endless gzip, whatever the
//   web_gzip_endless             request asked for; until the connection is closed
//   web_header_endless           a relogin whose notice-count answer's head is 1 KiB fields
//   web_header_line_endless      for ever, or whose icon answer's head is one field for ever
//   group_file_download_endless  a shared file listed as 1,000 bytes whose download never
//                                ends, from the click until the row has failed
//   group_file_list_endless      a group's shared-files window whose list never ends
//   group_file_download_short_10   a shared file downloaded whole, then downloaded again
//   group_file_download_short_204  from a server answering 10 of its 1,000 bytes, an
//   group_file_download_short_302  empty 204 or a redirect, until the row has failed;
//                                  _kept: 1 when the good copy is still there whole
//   receipts_unknown_100000      100,000 read receipts and 100,000 withdrawals
//   withdrawals_unknown_100000   of message ids never sent or stored, until all are taken
//   shared_files_2000            a group's shared-files window opened on 2,000 files and
//   shared_files_100000          on 100,000, until every row it keeps is made
//   bulk_100000_attachments      a bulk message naming 100,000 files, taken and stored,
//   bulk_100000_attachments_open and its page opened
//   bulk_30mb_text               a bulk message of 30 MB of words from a colleague, taken
//                                and stored, its page then opened
//   bulk_30mb_text_restart       its page built again, as at the next start, from a row
//                                an older version kept whole
//   bulk_readers_4000000         an own bulk message's page open when the server's list
//                                of its readers names 4,000,000
//   message_100000_emoticons_open  a colleague's message of 100,000 emoticon codes,
//   message_10000_pictures_open    one of 10,000 pictures and a file offer whose name
//   file_offer_1mb_name_open       is 1 MB, each stored unopened and its conversation
//                                  then opened, until the view shows it
//   first_message_sound_stall    the session's first message with the new-message
//                                sound on and no sound server to reach, until its
//                                sound was tried; then, as first_message_sound_next,
//                                20 more (with their processor time per message)
//   messages_10000_senders       10,000 messages, each from a sender the directory does
//                                not know, until all are stored and acknowledged (begun
//                                once the login's avatar fetches have ended)
//   messages_10000_groups        10,000 group messages, each in a group the user's list does
//                                not hold, until all are stored; with the group lists asked
//   presence_100000              100,000 presence notices for the company's people, coming and going
//   presence_100000_reminders    the same with online reminders on for a list of 8,000 colleagues
//   presence_document_400000     one presence document naming the company's people and
//                                400,000 ids nobody lists, until its last entry is applied
//   relogin_after_stall          the server stops writing with the connection open while a
//                                colleague sends a message: until the line is given up, the
//                                client logged in again and the message stored (its _taken is
//                                the time to relogin; with --small the client's clocks run 10
//                                times fast)
//   command_trickle              the server holds the line with a frame announcing 64 MiB and
//                                brings 1,100 bytes of it every 40 s, while the user sends a
//                                message and a colleague sends one: until the line is given
//                                up, the client logged in again, the colleague's message
//                                stored and the user's acknowledged (with --small the
//                                client's clocks and the trickle run 10 times fast); its
//                                _dropped_seconds and _colleague_stored_seconds count from
//                                the trickle's start on the client's clock, its
//                                _own_shown_failed how often the user's message was shown
//                                failed and _own_copies how many copies the server took
//   role_document_31mb           a relogin whose reply carries a 31 MB role document
//   web_address_1mb              a relogin whose reply names a 1 MB web-server address
//   org_document_1mb_names       the organisation with departments named 1 MB long, with a
//                                direction override, 5,000 combining marks and control
//                                characters; then the organisation tab opened and a search typed
//   departments_100000           an organisation of 100,000 departments, the organisation tab open
//   departments_flat_100000      the same 100,000 departments all on one level under the root
//   departments_shared_100000    as many departments, each listing one of 298 people
//   people_200000                a user list of 200,000 people, the organisation tab open
//   message_30mb_text            a message of 30 MB of words, its conversation open
//   message_30mb_word            a message of one unbroken 30 MB word, its conversation open
//   message_30mb_restart         the conversation list and the newest conversation built
//                                again from a row an older version kept whole, as at start
//   contacts_200000              a contact list of 200,000 contacts, until the tab's model
//                                holds every contact the client keeps
//   group_members_1000000        a member list of 1,000,000 for the group whose page and
//                                member panel are open, until the panel lists every member kept
//   groups_100000                a group list of 100,000 groups, until every group kept is
//                                listed and stored (with --small: 4,000 contacts,
//                                20,000 members, 3,000 groups)
//   picture_repeated_block       a colleague's picture arriving into the open conversation,
//   picture_trickle              from a file server that sends its first block again and
//                                again, or one new byte every 20 s (a clock of the transfers
//                                the case steps), until the fetch has ended; with the
//                                blocks the server sent (an 8 MB picture, 1 MB with --small)
// The server shares the process, so the copies it makes of what it sends
// count in the memory growth; what it was given before a case does not. A
// case that holds the GUI thread in one turn for over two minutes ends the
// run with what is known of it; the group cases come last for that.
// Usage: bench_hostile [--small] [--only WORD] (--only: the groups of cases
// whose names hold WORD, e.g. "favourite"; --small: a company of 300, a 64 KB reason,
// 100 requests, 200 invited, 1,000 joiners, 100 notices, 500 emoticons,
// 250 KB of text, 64 KB subjects, 200 receipts, 200 and 6,000 shared files and
// 2,000 bulk attachments, 2,000 emoticons, 500 pictures and a 64 KB file name in one
// message, 200 senders, a 1 MB role document, a 64 KB address, a 64 KB department
// name, 5,000 departments, 10,000 people, 1 MB messages and 20,000 presence ids nobody lists). Goals: no turn over
// 100 ms, under 2 s of processor time
// and under 100 MiB of growth for each. VEL_BENCH_TURNS=<ms> traces long turns.
#include "Chat/boardchatwidget.h"
#include "Chat/chatfavourites.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/Engine/sendtracker.h"
#include "Chat/groupchatdialog.h"
#include "Chat/grouplistmodel.h"
#include "Chat/groupmemberpanel.h"
#include "Chat/personchatdialog.h"
#include "Data/Store/messagestore.h"
#include "Chat/verifychatdialog.h"
#include "Data/appsettings.h"
#include "Data/baserecentnode.h"
#include "Data/datamanager.h"
#include "Data/depnode.h"
#include "Data/groupdata.h"
#include "Data/organizationmanager.h"
#include "Data/persondata.h"
#include "Data/personnode.h"
#include "Data/picturedecodeservice.h"
#include "Data/picturedecoder.h"
#include "Data/soundfile.h"
#include "Data/orgdepnode.h"
#include "Data/contactsmanager.h"
#include "Data/recentmanager.h"
#include "Data/Store/storedtime.h"
#include "Data/recentmodel.h"
#include "Data/webapplicationservice.h"
#include "Chat/Bulk/bulkchatwidget.h"
#include "Chat/Bulk/bulklists.h"
#include "Chat/Bulk/recvbulkmessdialog.h"
#include "Group/Engine/groupmanager.h"
#include "Group/groupsettingwidget.h"
#include "Group/groupfileservices.h"
#include "Group/groupfilebox.h"
#include "Group/groupfilerequests.h"
#include "Group/groupfileview.h"
#include "Network/boundedreply.h"
#include "Network/commonsocket.h"
#include "Network/fieldbounds.h"
#include "Network/messagestate.h"
#include "Text/messagefiles.h"
#include "Text/styletextbrowser.h"
#include "Tool/imagepreviewwidget.h"
#include "Platform/alertsound.h"
#include "Platform/mediamodule.h"
#include "Text/vmfbody.h"
#include "Tool/MyCollection/collectionwidget.h"
#include "View/recentcontactdelegate.h"
#include "Workstation/maindialog.h"
#include "Tool/searchlineedit.h"
#include "Data/searchmodel.h"
#include "Workstation/tabwidget_recent.h"
#include "benchclient.h"
#include "rawclient.h"
#include "support/messageburst.h"
#include "support/hugepicture.h"
#include "support/nosoundoutput.h"
#include "support/picturebytes.h"
#include "support/queryvalue.h"
#include "support/serverthread.h"
#include "support/steppedtransferclock.h"
#include "support/recenttab.h"
#include "companydocuments.h"
#include "messageconnection.h"
#include "fileserver.h"
#include "messageserver.h"
#include "testserver.h"
//   pictures_10_arrival          a colleague's message of 10 (then 32) pictures at the
//   pictures_32_arrival          pixel bound (8192 x 8192 PNGs of 261 KB), its conversation
//                                open, until every picture was fetched and is shown or held;
//   pictures_10_restart          then the conversation built again from the store, as at the
//   pictures_32_restart          next start (each case also tells the GUI thread's decodes)
//   avatars_74_icons_3_login     74 people shown whose avatars, and 3 web applications whose
//                                icons, are pictures at the pixel bound on the web server,
//                                until each was fetched and decoded or refused

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QBuffer>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>

#include <pthread.h>

namespace {

const QString Demo = QStringLiteral("U00001");
const QString VerifyPage = QStringLiteral("Verify#0");
constexpr int SettleMsecs = 500;
constexpr int CaseTimeoutMsecs = 120000;
// How often a case's end is looked for: the turn gaps are measured apart, and
// a case of a minute checked every millisecond would charge the client for it.
constexpr int CheckMsecs = 10;

struct Sizes
{
    int companySize = 6000;
    int reasonBytes = 1 << 20;
    int friendRequests = 3000;
    int invited = 5000;
    int joiners = 100000;
    int notices = 3000;
    int emoticons = 20000;
    int textRepeats = 800000; // "words and " ten characters each: 8 MB
    int subjectChars = 1 << 20;
    int receipts = 5000;
    int unknownPushes = 100000;
    int sharedFiles = 2000;
    int manySharedFiles = 100000;
    int bulkAttachments = 100000;
    int bulkReaders = 4000000;
    int messageEmoticons = 100000;
    int messagePictures = 10000;
    int offerNameChars = 1 << 20;
    int senders = 10000;
    int roleBytes = 31 << 20;
    int addressBytes = 1 << 20;
    int departmentNameChars = 1 << 20;
    int departments = 100000;
    int people = 200000;
    int messageBytes = 30 << 20;
    int contacts = 200000;
    int members = 1000000;
    int groups = 100000;
    int presenceNotices = 100000;
    int presenceMadeUp = 400000;
    int reminded = 8000;
    int clockSpeed = 1;
    int hostilePictureBytes = 8 << 20;
    int pictureSide = 8192; // the side of the pictures, avatars and icons at the pixel bound
    qint64 svgzComment = 1LL << 30; // a compressed SVG's comment
    int jpegScans = 150000;
    int outsideWaiting = 400; // group pictures of 8.9 MB before the user's own
    // Empty for every case, else a word of the names of those run.
    QString only;
};

int failures = 0;

// An application's notice to the user, as a peer sends it.
Packet applicationNotice(const QString &msgId, const QString &subject, const QByteArray &content)
{
    Packet send(Command::MessageSend);
    send.setParameters({Demo + QStringLiteral("@S10001"), QStringLiteral("Receiver")});
    send.addProperty(QStringLiteral("msgid"), msgId);
    send.addProperty(QStringLiteral("subject"), subject);
    send.addProperty(QStringLiteral("msgflag"), QStringLiteral("0"));
    send.addProperty(QStringLiteral("msgtype"), QString::number(MessageKind::Application));
    send.addProperty(QStringLiteral("attachments"), QString());
    send.addProperty(QStringLiteral("content-length"), QString::number(content.size()));
    send.setBody(content);
    return send;
}

void report(const QString &name, double value, const char *unit)
{
    std::printf("%s: %.2f %s\n", qPrintable(name), value, unit);
    std::fflush(stdout);
}

void fail(const QString &what)
{
    std::fprintf(stderr, "bench_hostile: %s\n", qPrintable(what));
    ++failures;
}

double clockSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// A field of /proc/self/status in MiB.
double statusMiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

// Starts the peak of the resident memory afresh; false where the kernel
// does not allow it.
bool resetResidentPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// A raw peer logged in on a thread of its own, writing what the script
// sends; its processor time is kept apart from the client's.
class Peer
{
public:
    Peer(quint16 port, const QString &account, std::function<void(RawClient &)> script)
    {
        m_thread.reset(QThread::create([this, port, account, script] {
            RawClient raw;
            if (raw.connectTo(port) && raw.login(account, QStringLiteral("demo123"))) {
                script(raw);
                while (raw.socket().bytesToWrite() > 0 && raw.socket().waitForBytesWritten(10000))
                    ;
                m_ok = true;
            }
            m_cpu = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
            // Held open until every byte has reached the server.
            QThread::msleep(200);
        }));
    }
    ~Peer() { m_thread->wait(); }
    void start() { m_thread->start(); }
    bool finished() const { return m_thread->isFinished(); }
    bool ok() const { return m_ok; }
    double cpuSeconds() const { return m_cpu; }

private:
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_ok{false};
    std::atomic<double> m_cpu{0};
};

// A case whose one turn outlasts the time allowed cannot be waited out on
// the GUI thread: this thread prints what is known of it by then (each a
// lower bound) and ends the run.
class Watchdog
{
public:
    Watchdog()
    {
        pthread_getcpuclockid(pthread_self(), &m_guiClock);
        m_thread.reset(QThread::create([this] {
            while (!m_quit) {
                QThread::msleep(100);
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_name.isEmpty() || !m_clock.hasExpired(CaseTimeoutMsecs + 10000))
                    continue;
                std::printf("%s_longest_turn: %.2f ms (stopped in that turn)\n", qPrintable(m_name),
                            double(m_clock.elapsed()));
                std::printf("%s_cpu: %.2f s (the GUI thread's, until stopped)\n", qPrintable(m_name),
                            clockSeconds(m_guiClock) - m_guiCpu);
                std::printf("%s_resident_growth: %.2f MiB (until stopped)\n", qPrintable(m_name),
                            statusMiB("VmHWM") - m_resident);
                std::fflush(stdout);
                std::fprintf(stderr, "bench_hostile: %s held the GUI thread for over %d s; stopped\n",
                             qPrintable(m_name), CaseTimeoutMsecs / 1000 + 10);
                std::_Exit(1);
            }
        }));
        m_thread->start();
    }
    ~Watchdog()
    {
        m_quit = true;
        m_thread->wait();
    }
    void begin(const QString &name, double resident)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_name = name;
        m_resident = resident;
        m_guiCpu = clockSeconds(m_guiClock);
        m_clock.start();
    }
    void end()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_name.clear();
    }

private:
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_quit{false};
    std::mutex m_mutex;
    clockid_t m_guiClock{};
    QString m_name;
    QElapsedTimer m_clock;
    double m_resident = 0;
    double m_guiCpu = 0;
};

class HostileBench
{
public:
    HostileBench(VelApplication &app, const Sizes &sizes)
        : m_app(app)
        , m_sizes(sizes)
        , m_server(sizes.companySize)
    {
    }

    int run();

private:
    bool login();
    double serverCpu()
    {
        double cpu = 0;
        m_server.run([&](TestServer &) { cpu = clockSeconds(CLOCK_THREAD_CPUTIME_ID); });
        return cpu;
    }
    // Measures the case from now until done holds and the client settled.
    void measure(const QString &name, const std::function<void()> &feed, const std::function<bool()> &done,
                 Peer *peer = nullptr);
    RecentManager *recent() const { return m_app.dataManager()->recentManager(); }
    tabWidget_Recent *tab() const { return recentTab(); }
    // Every page closed and gone, so that a case opens its own.
    void closeConversations()
    {
        recent()->closeAllChat();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    VerifyChatDialog *inbox();
    // Pushes the packet to the client from the server's thread without
    // waiting: writing a large one there is not the client's turn.
    void push(const Packet &packet)
    {
        TestServer *server = &m_server.get();
        QMetaObject::invokeMethod(
            server, [server, connection = m_demoConnection, packet] { server->push(connection, packet); },
            Qt::QueuedConnection);
    }
    void waitQuietly(int msecs)
    {
        QElapsedTimer clock;
        clock.start();
        waitUntil([&] { return clock.elapsed() >= msecs; }, msecs + 1000);
    }

    // Until the web server has had no request for a second.
    void waitForQuietWebServer()
    {
        int seen = -1;
        QElapsedTimer still;
        waitUntil(
            [&] {
                int requests = 0;
                m_server.run([&](TestServer &s) { requests = s.web().requests().size(); });
                if (requests != seen) {
                    seen = requests;
                    still.start();
                }
                return still.elapsed() >= 1000;
            },
            120000);
    }

    void firstMessageSound();
    void friendRequests();
    void groupMembers();
    // The group's page opened, once its member list is in; null, told, when none opens.
    GroupChatDialog *openGroupPage();
    void boardNotices();
    void noticeTitle();
    void favourites();
    void namesAndLoad();
    void subjectsAndReceipts();
    void unknownPushes();
    void sharedFilesAndBulk();
    // Web answers that never end, at a login and in the shared-files window.
    void webReplies();
    void shortDownloads();
    void bulkText();
    void bulkReaders();
    void openedMessages();
    void hostilePictureServer();
    void sendersAndLogin();
    void presenceAndStall();
    void tricklingLine();
    // After a dropped line: the relogin came on a connection other than old.
    void expectNewConnection(const QString &name, int old);
    // A relogin measured from its request until it is settled: logged in
    // and the list of web applications answered.
    void measureRelogin(const QString &name);
    void organisationAndPeople();
    void messageBodies();
    // Pictures at the pixel bound: many in one message, avatars and icons.
    void pixelBoundPictures();
    void avatarsAndIcons();
    void groupPicturesAndFaces();
    void openedPictures();
    // Hostile pictures from outside through the client's picture helper, the
    // user's own picture beside a full outside queue, an ordinary picture's
    // way from arrival to shown.
    void outsidePictures();
    // The user's own lists, each the answer to the client's own request.
    void ownLists();
    // Answers the client's next request of the command with reply instead of
    // the server's own answer.
    void answerNext(Command command, const Packet &reply);
    // Every packet pushed to a connection in one turn of the server.
    void pushAll(int connection, const QList<Packet> &packets);
    // Whether the group of cases whose names start with one of prefixes runs.
    bool runs(std::initializer_list<const char *> prefixes) const;

    VelApplication &m_app;
    Sizes m_sizes;
    ServerThread m_server;
    LoopGap m_gap;
    Watchdog m_watchdog;
    int m_demoConnection = 0;
    // Counted on the server's thread as its packets come in.
    std::atomic<int> m_groupAcks{0};
    std::atomic<int> m_messageAcks{0};
    std::atomic<bool> m_forgedAck{false};
    QString m_groupId;
};

bool HostileBench::login()
{
    m_app.settings()->setNetSetting(QStringLiteral("velmor.test"), QStringLiteral("127.0.0.1"), false,
                                    m_server.port());
    m_app.login(QStringLiteral("demo"), QStringLiteral("demo123"), false);
    DataManager *data = m_app.dataManager();
    const int wait = 120000;
    const bool in = waitUntil([&] { return m_app.loginState() == VelApplication::LoggedIn; }, wait)
        && waitUntil([&] { return data->organizationManager()->root()->departmentCount() > 0; }, wait)
        && waitUntil([&] { return !data->contactsManager()->categoryMap().isEmpty(); }, wait)
        && waitUntil([&] { return data->groupManager()->groupData(m_groupId) != nullptr; }, wait)
        && waitUntil([&] { return !m_app.webApplications()->plugins().isEmpty(); }, wait)
        && m_app.mainDialog() && tab();
    if (!in)
        return false;
    m_app.settings()->setRecvMsgTipShow(false);
    m_app.settings()->setAutoReplyEnabled(false);
    m_app.settings()->setSoundMap({});
    m_app.mainDialog()->setCurrentTab(MainDialog::RecentTab);
    // The directory traffic that follows a login is not what is measured.
    waitQuietly(3000);
    return true;
}

void HostileBench::measure(const QString &name, const std::function<void()> &feed, const std::function<bool()> &done,
                           Peer *peer)
{
    const double residentBefore = statusMiB("VmRSS");
    const bool peak = resetResidentPeak();
    double residentPeak = residentBefore;
    QTimer sampler;
    if (!peak) {
        QObject::connect(&sampler, &QTimer::timeout, [&] { residentPeak = qMax(residentPeak, statusMiB("VmRSS")); });
        sampler.start(20);
    }
    const double serverBefore = serverCpu();
    const double cpuBefore = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    m_watchdog.begin(name, residentBefore);
    m_gap.start();
    if (peer)
        peer->start();
    QElapsedTimer wall;
    wall.start();
    feed();
    const bool taken = waitUntil([&] { return (!peer || peer->finished()) && done(); }, CaseTimeoutMsecs, CheckMsecs);
    const double takenSeconds = wall.elapsed() / 1000.0;
    waitQuietly(SettleMsecs);
    m_watchdog.end();
    const double turn = m_gap.longestMsecs();
    const double turnCpu = m_gap.longestCpuMsecs();
    const double cpuAfter = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double serverAfter = serverCpu();
    const double resident = peak ? statusMiB("VmHWM") : qMax(residentPeak, statusMiB("VmRSS"));
    const double cpu = cpuAfter - cpuBefore - (serverAfter - serverBefore) - (peer ? peer->cpuSeconds() : 0);
    report(name + QStringLiteral("_longest_turn"), turn, "ms");
    report(name + QStringLiteral("_longest_turn_cpu"), turnCpu, "ms");
    report(name + QStringLiteral("_cpu"), cpu, "s");
    report(name + QStringLiteral("_taken"), takenSeconds, "s");
    report(name + QStringLiteral("_resident_growth"), qMax(0.0, resident - residentBefore), "MiB");
    if (peer && !peer->ok())
        fail(name + QStringLiteral(": the peer could not send"));
    if (!taken)
        fail(name + QStringLiteral(": not taken within %1 s").arg(CaseTimeoutMsecs / 1000));
}

VerifyChatDialog *HostileBench::inbox()
{
    if (!recent()->getNode(RecentManager::Verify, VerifyPage))
        recent()->updateItem(QDateTime::currentDateTime(), RecentManager::Verify, QStringLiteral("seed"), VerifyPage,
                             QStringLiteral("seed"), 0);
    if (!tab()->getVerifyDialog(VerifyPage)) {
        BaseNode *row = recent()->getNode(RecentManager::Verify, VerifyPage);
        tab()->onViewItemActive(recent()->model()->getIndexByNode(row), QModelIndex());
    }
    return tab()->getVerifyDialog(VerifyPage);
}

Packet friendInvite(const QString &requestId, const QString &reason)
{
    Packet invite(Command::FriendInvite);
    invite.setParameters({requestId, Demo, QStringLiteral("0")});
    invite.addProperty(QStringLiteral("groupid"), QStringLiteral("CAT"));
    invite.addProperty(QStringLiteral("desc"), reason);
    return invite;
}

int storedRequests(const QString &pattern)
{
    return queryValue(QStringLiteral("SELECT COUNT(*) FROM vel_Msg_Verify WHERE Msg_ID LIKE ?"), {pattern}).toInt();
}

void HostileBench::friendRequests()
{
    if (!inbox()) {
        fail(QStringLiteral("no inbox page"));
        return;
    }
    waitQuietly(SettleMsecs);
    const auto shows = [this](const QString &msgId) {
        VerifyChatDialog *page = inbox();
        if (!page)
            return false;
        for (const VerifyBox *entry : page->boxes()) {
            if (entry->msgId() == msgId)
                return true;
        }
        return false;
    };
    {
        const QString reason(m_sizes.reasonBytes, QLatin1Char('w'));
        Peer anna(m_server.port(), QStringLiteral("demo2"),
                  [&](RawClient &raw) { raw.send(friendInvite(QStringLiteral("HUGE1"), reason)); });
        measure(QStringLiteral("friend_request_1mb"), [] {}, [&] { return shows(QStringLiteral("HUGE1")); }, &anna);
    }
    {
        // A row an older version kept whole, text and name.
        const QString huge(m_sizes.reasonBytes, QLatin1Char('w'));
        queryValue(QStringLiteral("INSERT INTO vel_Msg_Verify (User_ID, User_Name, Msg_ID, Send_Time, Msg_Content, "
                                  "Msg_State, Group_ID, Type, Msg_Sender) VALUES ('U00002', ?, 'HUGE2', "
                                  "'2099-01-01 09:00:00.000', ?, 0, '', 0, 0)"),
                   {huge, huge});
        std::unique_ptr<VerifyChatDialog> restored;
        measure(QStringLiteral("friend_request_1mb_restore"),
                [&] {
                    restored = std::make_unique<VerifyChatDialog>(VerifyPage, *m_app.chatManager());
                    restored->resize(460, 520);
                    restored->show();
                },
                [&] { return !restored->entries().isEmpty() && restored->entries().first().msgId == "HUGE2"; });
        restored.reset();
        queryValue(QStringLiteral("DELETE FROM vel_Msg_Verify WHERE Msg_ID = 'HUGE2'"));
    }
    {
        const int count = m_sizes.friendRequests;
        Peer anna(m_server.port(), QStringLiteral("demo2"), [count](RawClient &raw) {
            for (int i = 0; i < count; ++i)
                raw.send(friendInvite(QStringLiteral("BURST%1").arg(i, 5, 10, QLatin1Char('0')),
                                      QStringLiteral("request %1").arg(i)));
        });
        const QString newest = QStringLiteral("BURST%1").arg(count - 1, 5, 10, QLatin1Char('0'));
        measure(QStringLiteral("friend_requests_burst"), [] {},
                [&] {
                    VerifyChatDialog *page = inbox();
                    return page && page->pendingArrivals() == 0 && shows(newest)
                        && storedRequests(QStringLiteral("BURST%")) == count;
                },
                &anna);
    }
}

GroupChatDialog *HostileBench::openGroupPage()
{
    tab()->CreateChat(BaseNode::Group, m_groupId);
    GroupChatDialog *page = tab()->getGroupDialog(m_groupId);
    if (!page) {
        fail(QStringLiteral("no group page"));
        return nullptr;
    }
    waitUntil([&] { return page->memberPanel()->containsPerson(Demo); }, 20000);
    waitQuietly(SettleMsecs);
    return page;
}

void HostileBench::groupMembers()
{
    // Its member list is in before the invitation.
    GroupChatDialog *page = openGroupPage();
    if (!page)
        return;

    QStringList entries;
    QStringList ids;
    m_server.run([&](TestServer &s) {
        for (const QString &id : s.company().personIds()) {
            if (ids.size() == m_sizes.invited)
                break;
            if (id == Demo)
                continue;
            ids << id;
            entries << id + QLatin1Char(';') + s.company().person(id)->name;
        }
    });
    const QString siteId = m_app.loginValues().siteId;
    const QString groupName = m_app.dataManager()->groupManager()->groupData(m_groupId)->name();

    int invited = 0;
    int removed = 0;
    const QMetaObject::Connection answers = QObject::connect(m_app.socket(), &CommonSocket::getPacket,
                                                             [&](Packet *packet, Packet *) {
        if (packet->command() == commandNumber(Command::GroupInvite))
            ++invited;
        else if (packet->command() == commandNumber(Command::GroupRemove))
            ++removed;
    });
    const QString joined = entries.join(QLatin1Char('|'));
    m_groupAcks = 0;
    measure(QStringLiteral("group_invite_5000"),
            [&] { m_app.socket()->addGroupInviteUserPacket(m_groupId, groupName, siteId, joined, joined); },
            [&] { return invited > 0 && m_groupAcks > 0; });
    m_groupAcks = 0;
    const QString gone = ids.join(QLatin1Char('|'));
    measure(QStringLiteral("group_remove_5000"),
            [&] { m_app.socket()->addGroupRemoveUserPacket(m_groupId, groupName, siteId, gone); },
            [&] { return removed > 0 && m_groupAcks > 0; });
    QObject::disconnect(answers);

    // Ids no directory knows, with names: as a forged event carries them.
    QStringList joiners;
    joiners.reserve(m_sizes.joiners);
    for (int i = 0; i < m_sizes.joiners; ++i)
        joiners << QStringLiteral("X%1;Joiner %1").arg(i, 6, 10, QLatin1Char('0'));
    Packet forged(Command::GroupEvent);
    forged.setParameters({QStringLiteral("EUA"), m_groupId, groupName,
                          QString::number(QDateTime::currentMSecsSinceEpoch() * 1000)});
    forged.addProperty(QStringLiteral("ssid1_userinfos"), joiners.join(QLatin1Char('|')));
    forged.addProperty(QStringLiteral("ack"), QStringLiteral("FORGED"));
    forged.addProperty(QStringLiteral("ackparam"), QStringLiteral("FORGED"));
    joiners.clear();
    m_forgedAck = false;
    measure(QStringLiteral("group_event_100000_joiners"), [&] { push(forged); }, [&] { return bool(m_forgedAck); });
}

void HostileBench::boardNotices()
{
    const QString board = m_app.webApplications()->plugins().firstKey();
    // The board's row, as its first notice makes it, opened by the user.
    if (!recent()->getNode(RecentManager::Board, board))
        recent()->updateItem(QDateTime::currentDateTime(), RecentManager::Board, QStringLiteral("seed"), board,
                             QStringLiteral("seed"), 0);
    BaseNode *row = recent()->getNode(RecentManager::Board, board);
    if (row)
        tab()->onViewItemActive(recent()->model()->getIndexByNode(row), QModelIndex());
    if (!tab()->getBoardDialog(board)) {
        fail(QStringLiteral("no notice board page"));
        return;
    }
    waitQuietly(SettleMsecs);
    const int count = m_sizes.notices;
    Peer anna(m_server.port(), QStringLiteral("demo2"), [count, board](RawClient &raw) {
        for (int i = 0; i < count; ++i) {
            const QByteArray content =
                QStringLiteral("<app_data><app_name>%1</app_name><title>Application %2</title><icon>i.png</icon>"
                               "<desc>Leave request %2 waits for your approval</desc>"
                               "<url>[webserver]/app/notice.html?id=%2&amp;token=[token]</url></app_data>")
                    .arg(board)
                    .arg(i)
                    .toUtf8();
            raw.send(applicationNotice(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                                       QStringLiteral("Application %1").arg(i), content));
        }
    });
    m_messageAcks = 0;
    measure(QStringLiteral("board_notices_burst"), [] {}, [&] { return m_messageAcks >= count; }, &anna);
}

void HostileBench::noticeTitle()
{
    const QString board = m_app.webApplications()->plugins().firstKey();
    if (!recent()->getNode(RecentManager::Board, board))
        recent()->updateItem(QDateTime::currentDateTime(), RecentManager::Board, QStringLiteral("seed"), board,
                             QStringLiteral("seed"), 0);
    if (BaseNode *row = recent()->getNode(RecentManager::Board, board))
        tab()->onViewItemActive(recent()->model()->getIndexByNode(row), QModelIndex());
    BoardChatWidget *page = tab()->getBoardDialog(board);
    if (!page) {
        fail(QStringLiteral("no notice board page"));
        return;
    }
    waitQuietly(SettleMsecs);
    const QString msgId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const int chars = m_sizes.subjectChars;
    Peer anna(m_server.port(), QStringLiteral("demo2"), [msgId, chars, board](RawClient &raw) {
        const QByteArray content = "<app_data><app_name>" + board.toUtf8() + "</app_name><title>"
            + QByteArray(chars, 't') + "</title><icon>i.png</icon><desc>Leave request</desc>"
            + "<url>[webserver]/app/notice.html</url></app_data>";
        raw.send(applicationNotice(msgId, QStringLiteral("Application"), content));
    });
    // Taken once its card shows a title.
    const auto shown = [page, msgId] {
        for (BoardItem *item : page->items()) {
            if (item->msgId() == msgId)
                return !item->titleLabel()->text().isEmpty();
        }
        return false;
    };
    measure(QStringLiteral("notice_1mb_title"), [] {}, shown, &anna);
    const int stored =
        queryValue(QStringLiteral("SELECT length(Msg_Content) FROM vel_Msg_App WHERE Msg_ID = ?"), {msgId}).toInt();
    report(QStringLiteral("notice_1mb_title_stored"), stored, "characters");
}

int storedFavourites()
{
    return queryValue(QStringLiteral("SELECT COUNT(*) FROM vel_Collection_Msg")).toInt();
}

void HostileBench::favourites()
{
    ChatManager *chat = m_app.chatManager();
    const QString code = chat->m_emoticonMap.isEmpty() ? QString() : chat->m_emoticonMap.firstKey();
    const auto text = [](const QString &t) {
        return VmfBody::typedMessage(QStringLiteral("Sans"), 10, VmfBody::textElement(t));
    };
    const struct
    {
        const char *name;
        QString body;
        // The case that measures collecting it, if any.
        const char *collectCase;
    } cases[] = {
        {"favourite_20000_emoticons", text(code.repeated(m_sizes.emoticons)), nullptr},
        {"favourite_8mb_text", text(QStringLiteral("words and ").repeated(m_sizes.textRepeats)),
         "collect_8mb_favourite"},
    };
    for (const auto &hostile : cases) {
        // Collected first: kept by the server and stored here. A chat page
        // sends no more than 2,048 characters, so the request of megabytes is
        // the bench's own: written before the case begins and timed apart.
        // The case is the client taking the answer: the toast and the body
        // stored.
        QSignalSpy listed(chat, &ChatManager::sgnGetCollectionListFinished);
        const int storedBefore = storedFavourites();
        const auto stored = [&] { return storedFavourites() > storedBefore; };
        QElapsedTimer request;
        request.start();
        m_app.socket()->addCollectMsgPacket(QStringLiteral("U00002"), QStringLiteral("Anna"), QStringLiteral("Anna"),
                                            hostile.body);
        if (hostile.collectCase) {
            report(QString::fromLatin1(hostile.collectCase) + QStringLiteral("_request"), request.nsecsElapsed() / 1e6,
                   "ms");
            measure(QString::fromLatin1(hostile.collectCase), [] {}, stored);
        } else {
            waitUntil(stored, 60000);
        }
        QString id;
        m_server.run([&](TestServer &s) {
            const QList<MessageRelay::Favourite> kept = s.relay().favourites(QStringLiteral("demo"));
            id = kept.isEmpty() ? QString() : kept.last().id;
        });
        QString content;
        if (id.isEmpty() || !chat->store().collection().collectionContent(id, &content, 1)) {
            fail(QStringLiteral("%1: the favourite was not kept").arg(hostile.name));
            continue;
        }
        waitQuietly(SettleMsecs);
        CollectionWidget *window = nullptr;
        const int listedBefore = listed.count();
        bool clicked = false;
        measure(QString::fromLatin1(hostile.name),
                [&] {
                    window = new CollectionWidget(m_app, std::make_unique<ChatFavourites>(*chat));
                    window->show();
                    m_app.socket()->addGetCollectionMsgListPacket();
                },
                [&] {
                    if (window->shownFavourite() == id)
                        return true;
                    if (clicked || listed.count() == listedBefore)
                        return false;
                    // The list is in: the user clicks the favourite.
                    const int row = window->messageIds().indexOf(id);
                    if (row < 0)
                        return false;
                    QListView *list = window->listView();
                    clicked = true;
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                      list->visualRect(list->model()->index(row, 0)).center());
                    return window->shownFavourite() == id;
                });
        delete window;
        m_app.socket()->addDeleteCollectionMsgPacket(id);
        waitQuietly(SettleMsecs);
    }
}

void HostileBench::namesAndLoad()
{
    DataManager *directory = m_app.dataManager();
    GroupData *group = directory->groupManager()->groupData(m_groupId);
    tab()->CreateChat(BaseNode::Group, m_groupId);
    GroupSettingWidget *pane = GroupSettingWidget::getGroupSettingWidget(*directory);
    pane->initCurrentGroupSettingWidget(m_groupId);
    pane->resize(520, 560);
    pane->show();
    waitQuietly(SettleMsecs);
    {
        const QString oldName = group->name();
        Packet renamed(Command::GroupEvent);
        renamed.setParameters({QStringLiteral("EGM"), m_groupId,
                               QStringLiteral("<b>N</b>").repeated(m_sizes.reasonBytes / 8),
                               QString::number(QDateTime::currentMSecsSinceEpoch() * 1000)});
        renamed.addProperty(QStringLiteral("ack"), QStringLiteral("FORGED"));
        renamed.addProperty(QStringLiteral("ackparam"), QStringLiteral("FORGED"));
        m_forgedAck = false;
        measure(QStringLiteral("group_name_1mb"), [&] { push(renamed); },
                [&] { return m_forgedAck && group->name() != oldName; });
        if (pane->width() > 520 || pane->minimumSizeHint().width() > 520)
            fail(QStringLiteral("group_name_1mb: the settings pane grew to %1").arg(pane->minimumSizeHint().width()));
        group->setName(oldName);
        group->updateData({Qt::DisplayRole});
    }
    pane->hide();

    // A colleague's picture field: a change pushed through the server to
    // every client, then a forged answer; each ends with a field after it.
    PersonData *anna = directory->findPersonData(QStringLiteral("U00002"));
    if (!anna) {
        fail(QStringLiteral("no record of U00002"));
        return;
    }
    const auto position = [anna] {
        return anna->getDatas(PersonData::PositionField).value(PersonData::PositionField).toString();
    };
    const QString huge(m_sizes.reasonBytes, QLatin1Char('p'));
    {
        const QByteArray change = QStringLiteral("<u><i s1=\"PIC\">%1</i><i s1=\"JOB\">after the picture</i></u>")
                                      .arg(huge)
                                      .toUtf8();
        Peer annaClient(m_server.port(), QStringLiteral("demo2"), [&change](RawClient &raw) {
            Packet set(Command::SetUserInfo);
            set.setParameters({QStringLiteral("U00002")});
            set.addProperty(QStringLiteral("content-length"), QString::number(change.size()));
            set.setBody(change);
            raw.send(set);
        });
        measure(QStringLiteral("profile_change_1mb_picture"), [] {},
                [&] { return position() == QLatin1String("after the picture"); }, &annaClient);
    }
    {
        Packet answer(Command::GetUserInfo);
        answer.setParameters({QStringLiteral("U00002")});
        MessageServer::setDocument(answer, QStringLiteral("<r><i s1=\"PIC\">%1</i><i s1=\"JOB\">answered</i></r>")
                                               .arg(huge)
                                               .toUtf8());
        measure(QStringLiteral("profile_answer_1mb_picture"), [&] { push(answer); },
                [&] { return position() == QLatin1String("answered"); });
    }
}

void HostileBench::subjectsAndReceipts()
{
    const QString anna = QStringLiteral("U00002");
    const QString huge = QStringLiteral("<b>s\u202Eubj</b>\n") + QString(m_sizes.subjectChars, QLatin1Char('w'));
    const auto listedMessage = [this, anna] {
        const BaseRecentNode *row = RecentModel::recentNode(recent()->getNode(RecentManager::Person, anna));
        return row ? row->msgId : QString();
    };
    {
        const QString msgId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        Peer peer(m_server.port(), QStringLiteral("demo2"), [&](RawClient &raw) {
            raw.send(rawMessage(Demo, msgId, huge,
                                QByteArrayLiteral("<VMF><Font name=\"Sans\" size=\"15\" clr=\"0\" flags=\"1\" />"
                                                  "<Text>hello</Text></VMF>")));
        });
        // Listed, then painted as a mouse moving over the list paints it.
        measure(QStringLiteral("message_subject_1mb"), [] {},
                [&] {
                    if (listedMessage() != msgId)
                        return false;
                    for (int i = 0; i < 10; ++i)
                        tab()->window()->repaint();
                    return true;
                },
                &peer);
    }
    {
        // A row an older version kept whole, read as the next start reads it.
        queryValue(QStringLiteral("INSERT OR REPLACE INTO vel_Recent_Contact (User_ID, Contact_Date, Recent_MSG, "
                                  "Type, Msg_ID, ALWAYS_TOP) VALUES ('U00003', '2099-01-01 09:00:00.000', ?, ?, "
                                  "'OLD1', 'false')"),
                   {huge, int(BaseNode::Person)});
        std::unique_ptr<RecentManager> restarted;
        std::unique_ptr<QListView> list;
        measure(QStringLiteral("message_subject_1mb_restart"),
                [&] {
                    restarted = std::make_unique<RecentManager>(m_app.dataManager());
                    restarted->readSettings();
                    list = std::make_unique<QListView>();
                    list->setItemDelegate(new RecentContactDelegate(list.get()));
                    list->setModel(restarted->model());
                    list->resize(280, 600);
                    list->show();
                    for (int i = 0; i < 10; ++i)
                        list->repaint();
                },
                [&] { return restarted->getNode(RecentManager::Person, QStringLiteral("U00003")) != nullptr; });
        list.reset();
        restarted.reset();
    }

    ChatManager *chat = m_app.chatManager();
    m_app.settings()->setMsgReadedTipShow(true);
    const auto own = [&](const QString &msgId) {
        chat->addLog({anna, msgId, QDateTime::currentDateTime(), QStringLiteral("<VMF/>"), QStringLiteral("mine"),
                      true, ChatManager::Unread, 0, anna, QString(), 0, QString(), 0});
    };
    const auto receipt = [&](const QString &msgId, const QString &subject) {
        Packet read(Command::ReadReceipt);
        read.setParameters({msgId, anna});
        read.addProperty(QStringLiteral("subject"), subject);
        read.addProperty(QStringLiteral("opendate"), QString::number(QDateTime::currentMSecsSinceEpoch() * 1000));
        return read;
    };
    const auto readCount = [](const QString &pattern) {
        return queryValue(QStringLiteral("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID LIKE ? AND Msg_State = ?"),
                          {pattern, int(MessageState::Read)})
            .toInt();
    };
    const int connection = m_demoConnection;
    {
        own(QStringLiteral("RECEIPT1"));
        waitQuietly(SettleMsecs);
        const Packet read = receipt(QStringLiteral("RECEIPT1"), huge);
        measure(QStringLiteral("receipt_subject_1mb"),
                [&] { m_server.run([&](TestServer &s) { s.push(connection, read); }); },
                [&] { return readCount(QStringLiteral("RECEIPT1")) == 1; });
    }
    {
        for (int i = 0; i < m_sizes.receipts; ++i)
            own(QStringLiteral("RBURST%1").arg(i, 5, 10, QLatin1Char('0')));
        waitQuietly(SettleMsecs);
        QList<Packet> reads;
        for (int i = 0; i < m_sizes.receipts; ++i)
            reads << receipt(QStringLiteral("RBURST%1").arg(i, 5, 10, QLatin1Char('0')),
                             QStringLiteral("subject %1").arg(i));
        measure(QStringLiteral("receipts_burst"), [&] { pushAll(connection, reads); },
                [&] { return readCount(QStringLiteral("RBURST%")) == m_sizes.receipts; });
    }
    m_app.settings()->setMsgReadedTipShow(false);
}

void HostileBench::unknownPushes()
{
    const QString anna = QStringLiteral("U00002");
    const int connection = m_demoConnection;
    ChatManager *chat = m_app.chatManager();
    QList<Packet> receipts;
    QList<Packet> withdrawals;
    for (int i = 0; i < m_sizes.unknownPushes; ++i) {
        const QString msgId = QStringLiteral("NEVER%1").arg(i, 6, 10, QLatin1Char('0'));
        Packet read(Command::ReadReceipt);
        read.setParameters({msgId, anna});
        read.addProperty(QStringLiteral("subject"), QStringLiteral("subject"));
        read.addProperty(QStringLiteral("opendate"), QString::number(QDateTime::currentMSecsSinceEpoch() * 1000));
        read.addProperty(QStringLiteral("ack"), msgId);
        receipts << read;
        Packet withdrawal(Command::WithdrawalNotice);
        withdrawal.setParameters({QStringLiteral("x"), anna, QStringLiteral("0")});
        withdrawal.addProperty(QStringLiteral("msgid"), msgId);
        withdrawals << withdrawal;
    }
    m_messageAcks = 0;
    measure(QStringLiteral("receipts_unknown_%1").arg(m_sizes.unknownPushes), [&] { pushAll(connection, receipts); },
            [&] { return m_messageAcks >= m_sizes.unknownPushes; });
    receipts.clear();
    // Withdrawals are not acknowledged, but taken in order: the last one
    // withdraws a stored message of Anna's.
    const QString last = QStringLiteral("WLAST");
    chat->addLog({anna, last, QDateTime::currentDateTime(), QStringLiteral("<VMF/>"), QStringLiteral("hers"), false,
                  ChatManager::Read, 0, Demo, QString(), 0, QString(), 0});
    Packet withdrawal(Command::WithdrawalNotice);
    withdrawal.setParameters({QStringLiteral("x"), anna, QStringLiteral("0")});
    withdrawal.addProperty(QStringLiteral("msgid"), last);
    withdrawals << withdrawal;
    waitQuietly(SettleMsecs);
    measure(QStringLiteral("withdrawals_unknown_%1").arg(m_sizes.unknownPushes),
            [&] { pushAll(connection, withdrawals); },
            [&] {
                return chat->waitingPushes() == 0
                    && queryValue(QStringLiteral("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID = ?"), {last}).toInt() == 0;
            });
}

void HostileBench::sharedFilesAndBulk()
{
    for (const int files : {m_sizes.sharedFiles, m_sizes.manySharedFiles}) {
        // The listing's reply is written before the case, as a packet is:
        // the server's records of the files and its document of them are
        // not the client's memory.
        m_server.run([&](TestServer &s) {
            GroupFileStore &store = s.web().groupFiles();
            store.clear();
            const qint64 start = QDateTime::currentMSecsSinceEpoch() * 1000 - qint64(files) * 1000000;
            for (int i = 0; i < files; ++i)
                store.addFile(m_groupId, QStringLiteral("report %1.pdf").arg(i), "x", Demo, start + qint64(i) * 1000000);
            s.web().setRawAnswer(QString::fromLatin1(GroupFileRequests::ListPath), 200,
                                 QJsonDocument(store.list(Demo, m_groupId)).toJson(QJsonDocument::Compact));
            store.clear();
        });
        waitQuietly(SettleMsecs);
        QPointer<GroupFileView> view;
        measure(QStringLiteral("shared_files_%1").arg(files),
                [&] {
                    view = GroupFileView::openGroupShare(GroupFileServices::of(*m_app.dataManager()), true, m_groupId,
                                                         QStringLiteral("Everyone"));
                    view->resize(400, 600);
                },
                [&] {
                    return view && !view->isLoading() && view->pendingRows() == 0
                        && (!view->boxes().isEmpty() || !view->listError().isEmpty());
                });
        if (view && view->boxes().isEmpty())
            fail(QStringLiteral("shared_files_%1: nothing listed (%2)").arg(files).arg(view->listError()));
        delete view;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_server.run([](TestServer &s) { s.web().clearRawAnswers(); });
        waitQuietly(SettleMsecs);
    }

    // As any account may send it, past the compose view; made before the
    // case, as the peer's own copies are not the client's memory.
    const int count = m_sizes.bulkAttachments;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    Packet send(Command::BulkSend);
    {
        QString body = QStringLiteral("<VMF><Text>many files</Text>");
        QList<BulkLists::Attachment> attachments;
        for (int i = 0; i < count; ++i) {
            body += QStringLiteral("<File name=\"f%1.pdf\" size=\"1\" fshost=\"FileServer_Default\" "
                                   "type=\"0\">f%1.pdf;F%1</File>").arg(i);
            attachments.append({QStringLiteral("f%1.pdf").arg(i), 1, 0, QStringLiteral("F%1").arg(i)});
        }
        body += QStringLiteral("</VMF>");
        const QByteArray bytes = body.toUtf8();
        send.setParameters({Demo});
        send.addProperty(QStringLiteral("msgid"), id);
        send.addProperty(QStringLiteral("subject"), QStringLiteral("many files"));
        send.addProperty(QStringLiteral("msgflag"), QStringLiteral("0"));
        send.addProperty(QStringLiteral("msgtype"), QString::number(MessageKind::Bulk));
        send.addProperty(QStringLiteral("attachments"), BulkLists::writeAttachments(attachments));
        send.addProperty(QStringLiteral("content-length"), QString::number(bytes.size()));
        send.setBody(bytes);
    }
    Peer anna(m_server.port(), QStringLiteral("demo2"), [&send](RawClient &raw) {
        raw.send(send);
        send = Packet(0);
    });
    const QString name = QStringLiteral("bulk_%1_attachments").arg(count);
    measure(name, [] {},
            [&] {
                return queryValue(QStringLiteral("SELECT COUNT(*) FROM vel_Msg_Bulk WHERE Msg_ID = ? AND "
                                                 "Msg_Content != ''"),
                                  {id})
                           .toInt()
                    == 1;
            },
            &anna);
    // The list opens the page of a message that arrives while no page is
    // open; closed again, so that the next case opens it.
    closeConversations();
    waitQuietly(SettleMsecs);
    measure(name + QStringLiteral("_open"), [&] { tab()->CreateChat(BaseNode::Bulk, id); },
            [&] {
                BulkChatWidget *page = tab()->getBulkDialog(id);
                return page && page->messageView() && !page->messageView()->attachments().isEmpty();
            });
    closeConversations();
    waitQuietly(SettleMsecs);
    bulkText();
    bulkReaders();
}

// A bulk message's text from any colleague, as large as a message's may be.
void HostileBench::bulkText()
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QByteArray head = "<VMF><Font name=\"Sans\" size=\"15\" clr=\"0\" flags=\"1\" /><Text>";
    const QByteArray tail = "</Text></VMF>";
    const auto shown = [this, id] {
        BulkChatWidget *page = tab()->getBulkDialog(id);
        return page && page->messageView()
            && page->messageView()->messageBrowser()->toPlainText().contains(QLatin1String("not shown"));
    };
    // Sent and kept by the server before the case, its notice held at the
    // client's door: the peer's and the server's copies are not the client's.
    m_app.holdPackets(true);
    {
        QByteArray text = QByteArray("words and ").repeated(m_sizes.messageBytes / 10);
        Packet send(Command::BulkSend);
        send.setParameters({Demo});
        send.addProperty(QStringLiteral("msgid"), id);
        send.addProperty(QStringLiteral("subject"), QStringLiteral("big bulk"));
        send.addProperty(QStringLiteral("msgflag"), QStringLiteral("0"));
        send.addProperty(QStringLiteral("msgtype"), QString::number(MessageKind::Bulk));
        send.setBody(head + text + tail);
        text.clear();
        send.addProperty(QStringLiteral("content-length"), QString::number(send.body().size()));
        Peer anna(m_server.port(), QStringLiteral("demo2"), [send](RawClient &raw) { raw.send(send); });
        send = Packet(0);
        anna.start();
        if (!waitUntil([&] { return anna.finished(); }, CaseTimeoutMsecs) || !anna.ok())
            fail(QStringLiteral("bulk_30mb_text: the peer could not send"));
    }
    waitQuietly(SettleMsecs);
    measure(QStringLiteral("bulk_30mb_text"),
            [this] {
                m_app.holdPackets(false);
            },
            [&] {
                return queryValue(QStringLiteral("SELECT COUNT(*) FROM vel_Msg_Bulk WHERE Msg_ID = ? AND "
                                                 "Msg_Content != ''"),
                                  {id})
                           .toInt()
                    == 1;
            });
    closeConversations();
    waitQuietly(SettleMsecs);

    // The row as an older version kept it, read as the next start reads it.
    queryValue(QStringLiteral("UPDATE vel_Msg_Bulk SET Msg_Content = ? WHERE Msg_ID = ?"),
               {QString::fromUtf8(head + QByteArray("words and ").repeated(m_sizes.messageBytes / 10) + tail), id});
    waitQuietly(SettleMsecs);
    std::unique_ptr<RecentManager> restarted;
    measure(QStringLiteral("bulk_30mb_text_restart"),
            [&] {
                restarted = std::make_unique<RecentManager>(m_app.dataManager());
                restarted->readSettings();
                tab()->CreateChat(BaseNode::Bulk, id);
            },
            shown);
    restarted.reset();
    closeConversations();
    waitQuietly(SettleMsecs);
}

// The server's answer to who read an own bulk message, as long as it likes.
void HostileBench::bulkReaders()
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString body = QStringLiteral("<VMF><Text>quarterly numbers</Text></VMF>");
    const QDateTime now = QDateTime::currentDateTime();
    ChatManager *chat = m_app.chatManager();
    chat->addLog({Demo, id, now, body, QStringLiteral("numbers"), true, ChatManager::Read, MessageKind::Bulk,
                  QStringLiteral("U00002;U00003"), QString(), 0, QString(), 0});
    chat->addBulkLog(Demo, id, now, body, QStringLiteral("numbers"), true, ChatManager::Read,
                     QStringLiteral("U00002;U00003"), QString(), 0, QString());
    QByteArray readers("U00002");
    readers.reserve(m_sizes.bulkReaders * 8);
    for (int i = 1; i < m_sizes.bulkReaders; ++i)
        readers += ";R" + QByteArray::number(i);
    Packet reply(Command::BulkReaders);
    reply.setParameters({id, QStringLiteral("1")});
    reply.setBody(readers);
    readers.clear();
    answerNext(Command::BulkReaders, reply);
    reply = Packet(0);
    waitQuietly(SettleMsecs);
    const QString name = QStringLiteral("bulk_readers_%1").arg(m_sizes.bulkReaders);
    measure(name, [&] { tab()->CreateChat(BaseNode::Bulk, id); },
            [&] {
                BulkChatWidget *page = tab()->getBulkDialog(id);
                return page && page->messageView() && page->messageView()->readersCutLabel()->isVisibleTo(page);
            });
    BulkChatWidget *page = tab()->getBulkDialog(id);
    if (!page || page->readers() != QStringList{QStringLiteral("U00002")})
        fail(name + QStringLiteral(": the readers are not as sent"));
    closeConversations();
    waitQuietly(SettleMsecs);
}

void HostileBench::webReplies()
{
    WebServer *web = nullptr;
    m_server.run([&](TestServer &s) { web = &s.web(); });
    const auto endless = [&](const QString &path) {
        m_server.run([&](TestServer &) {
            web->clearHostile();
            web->setHostile(path, WebServer::Hostile::Endless);
        });
    };
    // At a login, without a click: the icons not yet cached, and the count.
    QString iconPath;
    for (const PluginInfo &info : m_app.webApplications()->plugins())
        iconPath = info.iconPath.isEmpty() ? iconPath : info.iconPath;
    const QString countPath = QStringLiteral("/api/board/get_unread_count.html");
    const struct
    {
        QString name;
        QString path;
        WebServer::Hostile how;
    } logins[] = {
        {QStringLiteral("web_icon_endless"), iconPath, WebServer::Hostile::Endless},
        {QStringLiteral("web_count_endless"), countPath, WebServer::Hostile::Endless},
        {QStringLiteral("web_count_trickle"), countPath, WebServer::Hostile::Trickle},
        // Compressed against the request's word, and a head without end.
        {QStringLiteral("web_deflate_bomb"), countPath, WebServer::Hostile::DeflateBomb},
        {QStringLiteral("web_gzip_endless"), iconPath, WebServer::Hostile::GzipEndless},
        {QStringLiteral("web_header_endless"), countPath, WebServer::Hostile::HeaderEndless},
        {QStringLiteral("web_header_line_endless"), iconPath, WebServer::Hostile::HeaderLineEndless},
    };
    // The web replies' clock runs ten times fast for the trickle: its stall
    // window passes in 3 s.
    static QElapsedTimer webClock;
    webClock.start();
    for (const auto &row : logins) {
        const QPair<QString, QString> login(row.name, row.path);
        const bool trickle = row.how == WebServer::Hostile::Trickle;
        m_server.run([&](TestServer &) {
            web->clearHostile();
            web->setHostile(row.path, row.how);
        });
        if (trickle)
            BoundedReply::setClock([] { return webClock.elapsed() * 10; });
        const QDir icons(m_app.dataManager()->appImagePath());
        for (const QString &file : icons.entryList(QDir::Files))
            QFile::remove(icons.filePath(file));
        m_app.socket()->abort();
        waitUntil([&] { return m_app.userState() != VelApplication::StateOnline; }, 10000);
        m_app.session()->stopTryRelogin();
        waitQuietly(SettleMsecs);
        measure(login.first, [&] { m_app.reLogin(VelApplication::StateOnline); },
                [&] {
                    return m_app.loginState() == VelApplication::LoggedIn && web->hostileStarted() > 0
                        && web->hostileClosed() == web->hostileStarted();
                });
        report(login.first + QStringLiteral("_sent"), web->hostileBytesSent() / 1048576.0, "MiB");
        report(login.first + QStringLiteral("_answers"), web->hostileStarted(), "answers");
        BoundedReply::setClock(nullptr);
        m_server.run([&](TestServer &) { web->clearHostile(); });
        m_server.run([&](TestServer &s) { m_demoConnection = s.connectionOf(QStringLiteral("demo")); });
        waitQuietly(3000);
    }

    // A file listed as 1,000 bytes whose answer never ends.
    const QJsonObject file{{QStringLiteral("file_name"), QStringLiteral("endless.bin")},
                           {QStringLiteral("file_size"), 1000},
                           {QStringLiteral("file_id"), QStringLiteral("ENDLESS")},
                           {QStringLiteral("create_user_id"), QStringLiteral("U00002")},
                           {QStringLiteral("url_address"), QStringLiteral("/files/endless.bin")},
                           {QStringLiteral("create_time"), QDateTime::currentMSecsSinceEpoch() * 1000}};
    const QJsonObject listing{{QStringLiteral("err_code"), 0},
                              {QStringLiteral("data"), QJsonObject{{QStringLiteral("list"), QJsonArray{file}}}}};
    endless(QStringLiteral("/files/endless.bin"));
    m_server.run([&](TestServer &) {
        web->setRawAnswer(QString::fromLatin1(GroupFileRequests::ListPath), 200,
                          QJsonDocument(listing).toJson(QJsonDocument::Compact));
    });
    QPointer<GroupFileView> view = GroupFileView::openGroupShare(GroupFileServices::of(*m_app.dataManager()), true,
                                                                 m_groupId, QStringLiteral("Everyone"));
    view->resize(400, 600);
    waitUntil([&] { return view && !view->isLoading() && view->pendingRows() == 0; }, 30000);
    if (view && !view->boxes().isEmpty()) {
        QPointer<GroupFileBox> row = view->boxes().first();
        const QString folder = m_app.settings()->downloadPath();
        measure(QStringLiteral("group_file_download_endless"),
                [&] {
                    QTest::mouseClick(row->actionButton(), Qt::LeftButton, {},
                                      QPoint(4, row->actionButton()->height() / 2));
                },
                [&] { return row && !row->isTransferring(); });
        report(QStringLiteral("group_file_download_endless_sent"), web->hostileBytesSent() / 1048576.0, "MiB");
        if (!QDir(folder).entryList({QStringLiteral("endless.bin*")}, QDir::Files).isEmpty())
            fail(QStringLiteral("group_file_download_endless: a file was left in the download folder"));
    } else {
        fail(QStringLiteral("group_file_download_endless: the file was not listed"));
    }
    delete view;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_server.run([&](TestServer &) { web->clearRawAnswers(); });
    shortDownloads();

    endless(QString::fromLatin1(GroupFileRequests::ListPath));
    waitQuietly(SettleMsecs);
    measure(QStringLiteral("group_file_list_endless"),
            [&] {
                view = GroupFileView::openGroupShare(GroupFileServices::of(*m_app.dataManager()), true, m_groupId,
                                                     QStringLiteral("Everyone"));
                view->resize(400, 600);
            },
            [&] { return view && !view->isLoading() && !view->listError().isEmpty(); });
    report(QStringLiteral("group_file_list_endless_sent"), web->hostileBytesSent() / 1048576.0, "MiB");
    delete view;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_server.run([&](TestServer &) { web->clearHostile(); });
    waitQuietly(SettleMsecs);
}

// A shared file downloaded whole, then fetched again from a server that
// answers short, empty (204) or elsewhere (302): each time the row fails and
// the good copy stays.
void HostileBench::shortDownloads()
{
    WebServer *web = nullptr;
    m_server.run([&](TestServer &s) { web = &s.web(); });
    constexpr int Listed = 1000;
    const QByteArray good(Listed, 'g');
    const QString path = QStringLiteral("/files/short.bin");
    const QString elsewhere = QStringLiteral("/files/elsewhere.bin");
    const QJsonObject file{{QStringLiteral("file_name"), QStringLiteral("short.bin")},
                           {QStringLiteral("file_size"), Listed},
                           {QStringLiteral("file_id"), QStringLiteral("SHORT")},
                           {QStringLiteral("create_user_id"), QStringLiteral("U00002")},
                           {QStringLiteral("url_address"), path},
                           {QStringLiteral("create_time"), QDateTime::currentMSecsSinceEpoch() * 1000}};
    const QJsonObject listing{{QStringLiteral("err_code"), 0},
                              {QStringLiteral("data"), QJsonObject{{QStringLiteral("list"), QJsonArray{file}}}}};
    m_server.run([&](TestServer &) {
        web->setRawAnswer(QString::fromLatin1(GroupFileRequests::ListPath), 200,
                          QJsonDocument(listing).toJson(QJsonDocument::Compact));
        web->setFile(path, good);
        web->setFile(elsewhere, good);
    });
    QPointer<GroupFileView> view = GroupFileView::openGroupShare(GroupFileServices::of(*m_app.dataManager()), true,
                                                                 m_groupId, QStringLiteral("Everyone"));
    view->resize(400, 600);
    waitUntil([&] { return view && !view->isLoading() && view->pendingRows() == 0; }, 30000);
    QPointer<GroupFileBox> row = view && !view->boxes().isEmpty() ? view->boxes().first() : nullptr;
    if (row) {
        QTest::mouseClick(row->actionButton(), Qt::LeftButton, {}, QPoint(4, row->actionButton()->height() / 2));
        waitUntil([&] { return row && !row->isTransferring(); }, 30000);
    }
    const QString copy = row ? row->localPath() : QString();
    const auto kept = [&] {
        QFile stored(copy);
        return !copy.isEmpty() && stored.open(QIODevice::ReadOnly) && stored.readAll() == good;
    };
    if (!row || !kept()) {
        fail(QStringLiteral("group_file_download_short: the good copy was not made"));
    } else {
        const struct
        {
            const char *name;
            int status; // 0: ten bytes of the thousand listed
        } faults[] = {{"group_file_download_short_10", 0},
                      {"group_file_download_short_204", 204},
                      {"group_file_download_short_302", 302}};
        for (const auto &fault : faults) {
            const QString name = QString::fromLatin1(fault.name);
            m_server.run([&](TestServer &) {
                web->removeFile(path);
                if (fault.status == 0)
                    web->setFile(path, "0123456789");
                else if (fault.status == 302)
                    web->setRedirect(path, web->baseUrl().toUtf8() + elsewhere.toUtf8());
                else
                    web->setEmptyAnswer(path, fault.status);
            });
            waitQuietly(SettleMsecs);
            // The row menu's "Download again".
            measure(name, [&] { row->onReDown(); }, [&] { return row && !row->isTransferring(); });
            report(name + QStringLiteral("_kept"), row && !row->failureText().isEmpty() && kept() ? 1 : 0, "copies");
            m_server.run([&](TestServer &) { web->setEmptyAnswer(path, 0); });
        }
    }
    delete view;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_server.run([&](TestServer &) {
        web->clearRawAnswers();
        web->removeFile(path);
        web->removeFile(elsewhere);
    });
    if (!copy.isEmpty())
        QFile::remove(copy);
    waitQuietly(SettleMsecs);
}

void HostileBench::openedMessages()
{
    const QString anna = QStringLiteral("U00002");
    const int emoticons = m_sizes.messageEmoticons;
    const int pictures = m_sizes.messagePictures;
    const int nameChars = m_sizes.offerNameChars;
    const QString name = QStringLiteral("invoice.pdf") + QString(nameChars, QLatin1Char(' ')) + QStringLiteral(".exe");
    QString pictureElements;
    for (int i = 0; i < pictures; ++i)
        pictureElements += QStringLiteral("<File name=\"p%1.png\" size=\"10\" fshost=\"FileServer_Default\" "
                                          "type=\"2\">p%1.png;P%1</File>")
                               .arg(i);
    const struct
    {
        QString name;
        QString content;
    } cases[] = {
        {QStringLiteral("message_%1_emoticons_open").arg(emoticons),
         QStringLiteral("<Text>%1</Text>").arg(QStringLiteral("/:wx").repeated(emoticons))},
        {QStringLiteral("message_%1_pictures_open").arg(pictures), pictureElements},
        {nameChars >= (1 << 20) ? QStringLiteral("file_offer_%1mb_name_open").arg(nameChars >> 20)
                                : QStringLiteral("file_offer_%1kb_name_open").arg(nameChars >> 10),
         QStringLiteral("<File name=\"%1\" size=\"10\" fshost=\"FileServer_Default\" type=\"0\">%1;F1</File>")
             .arg(name)},
    };
    for (const auto &c : cases) {
        if (!m_sizes.only.isEmpty() && !c.name.contains(m_sizes.only))
            continue;
        // Taken and stored unopened first: the arrival is not what is measured.
        const QString msgId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QByteArray body = (QStringLiteral("<VMF><Font name=\"Sans\" size=\"15\" clr=\"0\" flags=\"1\" />")
                                 + c.content + QStringLiteral("</VMF>"))
                                    .toUtf8();
        closeConversations();
        {
            Peer peer(m_server.port(), QStringLiteral("demo2"),
                      [&](RawClient &raw) { raw.send(rawMessage(Demo, msgId, QStringLiteral("many"), body)); });
            peer.start();
            const bool stored = waitUntil(
                [&] {
                    return peer.finished()
                           && queryValue(QStringLiteral("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID = ?"), {msgId})
                                      .toInt()
                                  == 1;
                },
                CaseTimeoutMsecs);
            if (!stored || !peer.ok()) {
                fail(c.name + QStringLiteral(": the message was not stored"));
                continue;
            }
        }
        // Its arrival may have opened the conversation: closed, so that the
        // case opens it.
        closeConversations();
        waitQuietly(SettleMsecs);
        measure(
            c.name, [&] { tab()->CreateChat(BaseNode::Person, anna); },
            [&] {
                PersonChatDialog *page = tab()->getPersonDialog(anna);
                return page && page->view() && page->view()->getPosByMsgid(msgId) >= 0;
            });
        // The next case's conversation holds none of this one's messages.
        closeConversations();
        queryValue(QStringLiteral("DELETE FROM vel_Msg WHERE Msg_ID = ?"), {msgId});
        waitQuietly(SettleMsecs);
    }
}

void HostileBench::hostilePictureServer()
{
    const QString anna = QStringLiteral("U00002");
    closeConversations();
    tab()->CreateChat(BaseNode::Person, anna);
    PersonChatDialog *page = tab()->getPersonDialog(anna);
    if (!page || !page->view()) {
        fail(QStringLiteral("picture_: the conversation did not open"));
        return;
    }
    waitQuietly(SettleMsecs);
    const QByteArray data(m_sizes.hostilePictureBytes, 'p');
    const struct
    {
        const char *name;
        FileServer::DataScript script;
    } cases[] = {{"picture_repeated_block", FileServer::DataScript::RepeatedBlocks},
                 {"picture_trickle", FileServer::DataScript::Trickle}};
    for (const auto &c : cases) {
        if (!m_sizes.only.isEmpty() && !QString::fromLatin1(c.name).contains(m_sizes.only))
            continue;
        // No wait of a transfer runs out unless the case steps the clock.
        SteppedTransferClock clock;
        QString fileId;
        int blocksBefore = 0;
        m_server.run([&](TestServer &s) {
            fileId = s.files().addFile(QStringLiteral("hostile.png"), data);
            FileServer::Knobs knobs;
            knobs.dataScript = c.script;
            s.files().setKnobs(knobs);
            blocksBefore = s.files().dataBlocksSent();
        });
        const QString path = MessageFiles::cachePath(m_app.settings(), fileId, QStringLiteral("hostile.png"));
        const QString msgId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QByteArray body = QStringLiteral("<VMF><File name=\"hostile.png\" size=\"%1\" fshost=\"FileServer_Default\" "
                                               "type=\"2\">hostile.png;%2</File></VMF>")
                                    .arg(data.size())
                                    .arg(fileId)
                                    .toUtf8();
        QTimer stepper;
        if (c.script == FileServer::DataScript::Trickle) {
            QObject::connect(&stepper, &QTimer::timeout, [this, &clock] {
                clock.advance(20000);
                m_server.run([](TestServer &s) { s.files().trickle(); });
            });
            stepper.start(50);
        }
        Peer peer(m_server.port(), QStringLiteral("demo2"),
                  [&](RawClient &raw) { raw.send(rawMessage(Demo, msgId, QStringLiteral("[picture]"), body)); });
        measure(QString::fromLatin1(c.name), [] {},
                [&] { return page->view()->getPosByMsgid(msgId) >= 0 && !page->view()->getMovieByUrl(path); }, &peer);
        stepper.stop();
        int blocks = 0;
        m_server.run([&](TestServer &s) {
            blocks = s.files().dataBlocksSent() - blocksBefore;
            s.files().setKnobs(FileServer::Knobs());
        });
        report(QString::fromLatin1(c.name) + QStringLiteral("_blocks"), blocks, "blocks");
        if (QFileInfo::exists(path))
            fail(QString::fromLatin1(c.name) + QStringLiteral(": the picture was kept"));
    }
    closeConversations();
    waitQuietly(SettleMsecs);
}

void HostileBench::firstMessageSound()
{
    m_app.settings()->setSoundMapData(QStringLiteral("NewMsg"), SoundFile::builtIn(QStringLiteral("NewMsg")), true);
    const QString anna = QStringLiteral("U00002");
    const auto listedMessage = [this, anna] {
        const BaseRecentNode *row = RecentModel::recentNode(recent()->getNode(RecentManager::Person, anna));
        return row ? row->msgId : QString();
    };
    const QByteArray body = QByteArrayLiteral("<VMF><Font name=\"Sans\" size=\"15\" clr=\"0\" flags=\"1\" />"
                                              "<Text>hello</Text></VMF>");
    // Until the sound was tried: played to its end, or known to be silent.
    const auto soundTried = [] { return !MediaModule::alertSound().isPending(); };
    {
        const QString msgId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        Peer peer(m_server.port(), QStringLiteral("demo2"),
                  [&](RawClient &raw) { raw.send(rawMessage(Demo, msgId, QStringLiteral("hello"), body)); });
        measure(QStringLiteral("first_message_sound_stall"), [] {},
                [&] { return listedMessage() == msgId && soundTried(); }, &peer);
    }
    QStringList ids;
    for (int n = 0; n < 20; ++n)
        ids << QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    Peer peer(m_server.port(), QStringLiteral("demo2"), [&](RawClient &raw) {
        for (int n = 0; n < ids.size(); ++n)
            raw.send(rawMessage(Demo, ids.at(n), QStringLiteral("hello %1").arg(n), body));
    });
    const double cpuBefore = clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - serverCpu();
    measure(QStringLiteral("first_message_sound_next"), [] {},
            [&] { return listedMessage() == ids.last() && soundTried(); }, &peer);
    const double cpu = clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - serverCpu() - cpuBefore - peer.cpuSeconds();
    report(QStringLiteral("first_message_sound_next_cpu_per_message"), cpu * 1000 / ids.size(), "ms");
    m_app.settings()->setSoundMap({});
}

void HostileBench::sendersAndLogin()
{
    // Each message from a sender of its own no directory knows: every
    // conversation and every person is new. The fetches are answered here,
    // as the server would, from what the notices said.
    const int count = m_sizes.senders;
    const QString site = QStringLiteral("S10001");
    const auto senderOf = [](int i) { return QStringLiteral("X%1").arg(i, 6, 10, QLatin1Char('0')); };
    const auto idOf = [](int i) { return QStringLiteral("SENDERS%1").arg(i, 6, 10, QLatin1Char('0')); };
    QMetaObject::Connection answering;
    const int connection = m_demoConnection;
    m_server.run([&](TestServer &s) {
        s.replyMissing(Command::MessageFetch, -1);
        answering = QObject::connect(&s, &TestServer::packetReceived, &s,
                                     [&s, connection](int from, const Packet &request) {
            if (from != connection || request.command() != commandNumber(Command::MessageFetch))
                return;
            const QString id = request.parameterAt(0);
            const QString sender = QStringLiteral("X") + id.right(6);
            Packet answer(Command::MessageFetch);
            answer.setParameters({id, sender, QStringLiteral("S10001"), QStringLiteral("Sender ") + id.right(6)});
            answer.addProperty(QStringLiteral("msgtype"), QStringLiteral("0"));
            answer.addProperty(QStringLiteral("msgflag"), QStringLiteral("0"));
            answer.addProperty(QStringLiteral("attachments"), QString());
            answer.addProperty(QStringLiteral("senddate"), request.parameterAt(2));
            answer.addProperty(QStringLiteral("subject"), QStringLiteral("hello from ") + sender);
            answer.addProperty(QStringLiteral("receive-users"), Demo);
            MessageServer::setDocument(answer, QByteArrayLiteral("<VMF><Font name=\"Sans\" size=\"15\" clr=\"0\" "
                                                                 "flags=\"1\" /><Text>hello</Text></VMF>"));
            s.reply(from, request, answer);
        }, Qt::DirectConnection);
    });
    QList<Packet> notices;
    const qint64 start = QDateTime::currentMSecsSinceEpoch() * 1000;
    for (int i = 0; i < count; ++i) {
        Packet notice(Command::MessageNotice);
        const QString sent = QString::number(start + qint64(i) * 1000);
        notice.setParameters({idOf(i), senderOf(i), site, QStringLiteral("Sender %1").arg(i, 6, 10, QLatin1Char('0')),
                              sent});
        notice.addProperty(QStringLiteral("msgtype"), QStringLiteral("0"));
        notice.addProperty(QStringLiteral("msgflag"), QStringLiteral("0"));
        notice.addProperty(QStringLiteral("subject"), QStringLiteral("hello from ") + senderOf(i));
        notice.addProperty(QStringLiteral("datapath"), QStringLiteral("/m/") + idOf(i));
        notices << notice;
    }
    m_messageAcks = 0;
    // The login's avatar fetches (over a thousand for this company) are
    // the login's cost, not the senders': they end before the case begins.
    waitForQuietWebServer();
    measure(QStringLiteral("messages_%1_senders").arg(count),
            [&] {
                // Pushed while the client runs: the server's writing is not
                // the client's turn.
                QMetaObject::invokeMethod(
                    &m_server.get(),
                    [notices, server = &m_server.get()] {
                        for (const Packet &notice : notices)
                            server->relay().pushAcknowledged(Demo, notice, notice.parameterAt(0));
                    },
                    Qt::QueuedConnection);
            },
            [&] {
                return m_messageAcks >= count
                    && queryValue(QStringLiteral("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID LIKE 'SENDERS%'"))
                               .toInt()
                        == count;
            });
    notices.clear();
    m_server.run([&](TestServer &s) {
        QObject::disconnect(answering);
        s.replyNormally(Command::MessageFetch);
    });
    waitQuietly(SettleMsecs);

    // Each message in a group of its own the user's list does not hold: the
    // group list asked for is counted, as the server answers it.
    std::atomic<int> groupLists{0};
    m_server.run([&](TestServer &s) {
        s.replyMissing(Command::GroupFetch, -1);
        answering = QObject::connect(&s, &TestServer::packetReceived, &s,
                                     [&s, &groupLists, connection](int from, const Packet &request) {
            if (from != connection)
                return;
            if (request.command() == commandNumber(Command::GroupList))
                ++groupLists;
            if (request.command() != commandNumber(Command::GroupFetch))
                return;
            Packet answer(Command::GroupFetch);
            answer.setParameters({request.parameterAt(0), request.parameterAt(1)});
            answer.addProperty(QStringLiteral("senddate"), request.parameterAt(2));
            answer.addProperty(QStringLiteral("senderid"), QStringLiteral("U00002"));
            answer.addProperty(QStringLiteral("sendername"), QStringLiteral("Anna Becker"));
            answer.addProperty(QStringLiteral("subject"), QStringLiteral("hello"));
            answer.addProperty(QStringLiteral("msgflag"), QStringLiteral("0"));
            answer.addProperty(QStringLiteral("msgtype"), QStringLiteral("0"));
            MessageServer::setDocument(answer, QByteArrayLiteral("<VMF><Text>hello</Text></VMF>"));
            s.reply(from, request, answer);
        }, Qt::DirectConnection);
    });
    QList<Packet> groupNotices;
    for (int i = 0; i < count; ++i) {
        Packet notice(Command::GroupMessageNotice);
        notice.setParameters({QStringLiteral("MADEUP%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("Made up"),
                              QStringLiteral("GROUPS%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("U00002"),
                              QStringLiteral("x"), QStringLiteral("Anna Becker"), QString::number(start + qint64(i) * 1000)});
        notice.addProperty(QStringLiteral("subject"), QStringLiteral("hello"));
        notice.addProperty(QStringLiteral("msgtype"), QStringLiteral("0"));
        groupNotices << notice;
    }
    const QString groupsCase = QStringLiteral("messages_%1_groups").arg(count);
    measure(groupsCase, [&] { pushAll(connection, groupNotices); },
            [&] {
                return queryValue(QStringLiteral("SELECT COUNT(*) FROM vel_Msg_Group WHERE Msg_ID LIKE 'GROUPS%'"))
                           .toInt()
                    == count;
            });
    report(groupsCase + QStringLiteral("_group_lists"), groupLists, "requests");
    groupNotices.clear();
    m_server.run([&](TestServer &s) {
        QObject::disconnect(answering);
        s.replyNormally(Command::GroupFetch);
    });
    waitQuietly(SettleMsecs);

    // The login reply: a role document of megabytes, then a web-server
    // address of one.
    QString roleXml;
    m_server.run([&](TestServer &s) { roleXml = s.company().account(QStringLiteral("demo"))->roleXml; });
    {
        // Rules without attributes: no space to escape, so the reply is as
        // long as the document.
        const QString rule = QStringLiteral("<i/>");
        QString huge = QStringLiteral("<r><g>");
        huge.reserve(m_sizes.roleBytes + 64);
        while (huge.size() < m_sizes.roleBytes)
            huge += rule;
        huge += QStringLiteral("</g></r>");
        m_server.run([&](TestServer &s) { s.company().account(QStringLiteral("demo"))->roleXml = huge; });
    }
    measureRelogin(QStringLiteral("role_document_31mb"));
    m_server.run([&](TestServer &s) { s.company().account(QStringLiteral("demo"))->roleXml = roleXml; });
    const QString webServer = m_app.loginValues().webServer;
    const QString fileHost = m_app.loginValues().fileServerHost;
    const quint16 filePort = m_app.loginValues().fileServerPort;
    m_server.run([&](TestServer &s) {
        s.messaging().setEndpoints(QStringLiteral("http://") + QString(m_sizes.addressBytes, QLatin1Char('w'))
                                       + QStringLiteral(".example/"),
                                   fileHost, filePort);
    });
    measureRelogin(QStringLiteral("web_address_1mb"));
    m_server.run([&](TestServer &s) { s.messaging().setEndpoints(webServer, fileHost, filePort); });
    // As before, for the cases that follow.
    m_app.reLogin(VelApplication::StateOnline);
    waitUntil([&] { return m_app.loginState() == VelApplication::LoggedIn && m_app.userState() == VelApplication::StateOnline; },
              60000);
    // The new session has a connection of its own.
    m_server.run([&](TestServer &s) { m_demoConnection = s.connectionOf(QStringLiteral("demo")); });
    waitQuietly(3000);
}

// The client's line clocks run speed times fast until restore(), so a small
// run sees a stall or a trickle as soon as a full run does; the keep-alive
// and the liveness watch run either way.
class FastLine
{
public:
    FastLine(VelApplication &app, int speed)
        : m_app(app)
        , m_speed(speed)
    {
        m_clock.start();
        CommonSocket *socket = m_app.socket();
        if (m_speed > 1) {
            socket->setClock([this] { return now(); });
            socket->setLivenessCheckInterval(CommonSocket::livenessCheckMsecs / m_speed);
            VelApplication::Timing timing = m_app.timing();
            timing.reloginTickMsecs /= m_speed;
            m_app.setTiming(timing);
        }
        socket->startSclTimer();
        socket->startLivenessWatch();
    }
    ~FastLine() { restore(); }
    Q_DISABLE_COPY(FastLine)
    int speed() const { return m_speed; }
    // The line's time as the client sees it.
    qint64 now() const { return m_clock.elapsed() * m_speed; }
    // The real clocks again, the keep-alive and the watch restarted on them.
    void restore()
    {
        if (m_speed <= 1)
            return;
        CommonSocket *socket = m_app.socket();
        socket->setClock({});
        socket->setLivenessCheckInterval(CommonSocket::livenessCheckMsecs);
        socket->startSclTimer();
        socket->startLivenessWatch();
        VelApplication::Timing timing = m_app.timing();
        timing.reloginTickMsecs *= m_speed;
        m_app.setTiming(timing);
        m_speed = 1;
    }

private:
    VelApplication &m_app;
    int m_speed;
    QElapsedTimer m_clock;
};

// A colleague's peer script: one message, then the server's answer to it.
std::function<void(RawClient &)> oneMessageAnswered(const QString &msgId)
{
    return [msgId](RawClient &raw) {
        raw.send(burstMessage(Demo, msgId, 1));
        Packet ack;
        raw.readUntil(Command::MessageSend, &ack, 20000);
    };
}

void HostileBench::expectNewConnection(const QString &name, int old)
{
    m_server.run([&](TestServer &s) { m_demoConnection = s.connectionOf(QStringLiteral("demo")); });
    if (m_demoConnection == old)
        fail(name + QStringLiteral(": no new connection"));
    waitQuietly(3000);
}

void HostileBench::presenceAndStall()
{
    // Colleagues come online, turn busy and go offline again, over and over;
    // the last notice makes the first of them not to be disturbed.
    QStringList people;
    m_server.run([&](TestServer &s) { people = s.company().personIds(); });
    people.removeAll(Demo);
    const QString last = people.first();
    QList<Packet> notices;
    for (int i = 0; i < m_sizes.presenceNotices; ++i) {
        Packet notice(Command::PresenceChanged);
        const bool final = i == m_sizes.presenceNotices - 1;
        const int state = final ? 5 : (i / people.size()) % 2 == 0 ? 1 : 0;
        notice.setParameters({QString::number(state), final ? last : people.at(i % people.size()),
                              QStringLiteral("S10001"), QStringLiteral("Name"), QStringLiteral("1")});
        notices << notice;
    }
    DataManager *data = m_app.dataManager();
    const auto flood = [&](const QString &name) {
        measure(name, [&] { pushAll(m_demoConnection, notices); },
                [&] {
                    PersonData *record = data->findPersonData(last);
                    return record && record->state() == PersonData::DoNotDisturb;
                });
        m_server.run([&](TestServer &s) {
            Packet back(Command::PresenceChanged);
            back.setParameters({QStringLiteral("0"), last, QStringLiteral("S10001"), QStringLiteral("Name"),
                                QStringLiteral("1")});
            s.push(m_demoConnection, back);
        });
        waitUntil([&] { return data->findPersonData(last)->state() == PersonData::Offline; }, 10000);
    };
    flood(QStringLiteral("presence_%1").arg(m_sizes.presenceNotices));

    const QStringList reminderList = m_app.onlineReminderList();
    QStringList reminded;
    for (int i = 0; i < m_sizes.reminded; ++i)
        reminded << (i < people.size() ? people.at(people.size() - 1 - i) : QStringLiteral("R%1").arg(i));
    m_app.noteOnlineReminderList(reminded);
    flood(QStringLiteral("presence_%1_reminders").arg(m_sizes.presenceNotices));
    m_app.noteOnlineReminderList(reminderList);
    notices.clear();
    waitQuietly(SettleMsecs);

    // One presence document naming the company's people among many ids
    // nobody lists; its last entry makes the first colleague not to be disturbed.
    QByteArray document("<l>");
    for (int i = 0; i < m_sizes.presenceMadeUp; ++i)
        document += "<u s1=\"Z" + QByteArray::number(i) + "\" s2=\"1;4\" s3=\"1;1\"/>";
    for (const QString &id : qAsConst(people))
        document += "<u s1=\"" + id.toUtf8() + "\" s2=\"1\" s3=\"1\"/>";
    document += "<u s1=\"" + last.toUtf8() + "\" s2=\"1\" s3=\"5\"/></l>";
    Packet presence(Command::PresenceDocument);
    MessageServer::setDocument(presence, document);
    document.clear();
    const QString documentCase = QStringLiteral("presence_document_%1").arg(m_sizes.presenceMadeUp);
    measure(documentCase, [&] { m_server.run([&](TestServer &s) { s.push(m_demoConnection, presence); }); },
            [&] {
                PersonData *record = data->findPersonData(last);
                return record && record->state() == PersonData::DoNotDisturb;
            });
    presence = Packet(0);
    if (data->findPersonData(QStringLiteral("Z1")) || data->presenceCode(QStringLiteral("Z1"), nullptr))
        fail(documentCase + QStringLiteral(": an id nobody lists was kept"));
    m_server.run([&](TestServer &s) {
        Packet back(Command::PresenceChanged);
        back.setParameters({QStringLiteral("0"), last, QStringLiteral("S10001"), QStringLiteral("Name"),
                            QStringLiteral("1")});
        s.push(m_demoConnection, back);
    });
    waitUntil([&] { return data->findPersonData(last)->state() == PersonData::Offline; }, 10000);
    waitQuietly(SettleMsecs);

    // The line goes quiet with the session open; a colleague's message is
    // sent meanwhile. The client's clocks may run fast so a small run is quick.
    CommonSocket *socket = m_app.socket();
    FastLine line(m_app, m_sizes.clockSpeed);
    const QString msgId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    Peer colleague(m_server.port(), QStringLiteral("demo2"), oneMessageAnswered(msgId));
    const int stalled = m_demoConnection;
    // Asked of the database only once logged in again: the check runs every
    // millisecond through the stall.
    bool dropped = false;
    const QMetaObject::Connection drops =
        QObject::connect(socket, &QAbstractSocket::disconnected, [&dropped] { dropped = true; });
    measure(QStringLiteral("relogin_after_stall"),
            [&] {
                m_server.run([&](TestServer &s) {
                    s.messaging().connection(stalled)->setStall(MessageConnection::Stall::Silent);
                });
            },
            [&] {
                return dropped && m_app.loginState() == VelApplication::LoggedIn
                    && m_app.userState() == VelApplication::StateOnline
                    && queryValue(QStringLiteral("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID = ?"), {msgId}).toInt()
                    == 1;
            },
            &colleague);
    QObject::disconnect(drops);
    line.restore();
    expectNewConnection(QStringLiteral("relogin_after_stall"), stalled);
}

void HostileBench::tricklingLine()
{
    CommonSocket *socket = m_app.socket();
    ChatManager *engine = m_app.chatManager();
    FastLine line(m_app, m_sizes.clockSpeed);
    const int speed = line.speed();
    const auto clock = [&line] { return line.now(); };
    const QString theirs = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString own = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    Peer colleague(m_server.port(), QStringLiteral("demo2"), oneMessageAnswered(theirs));
    int ownFailed = 0;
    const QMetaObject::Connection failures =
        QObject::connect(&engine->sends(), &SendTracker::sendExpired, [&](const QString &msgId, const PendingSend &) {
            if (msgId == own)
                ++ownFailed;
        });
    qint64 started = 0;
    qint64 dropped = -1;
    qint64 stored = -1;
    const QMetaObject::Connection drops = QObject::connect(socket, &QAbstractSocket::disconnected, [&] {
        if (dropped < 0)
            dropped = clock();
    });
    int acceptedBefore = 0;
    const int held = m_demoConnection;
    measure(QStringLiteral("command_trickle"),
            [&] {
                m_server.run([&](TestServer &s) {
                    acceptedBefore = s.relay().acceptedCount();
                    s.messaging().connection(held)->startTrickle(MessageConnection::TrickleIntervalMsecs / speed);
                });
                started = clock();
                colleague.start();
                engine->addMsgSendMsgPacket(QStringLiteral("U00002"), QStringLiteral("Anna"), own,
                                            QStringLiteral("held"), QStringLiteral("<VMF><Text>held</Text></VMF>"), 0);
            },
            [&] {
                if (dropped < 0 || m_app.userState() != VelApplication::StateOnline)
                    return false;
                if (stored < 0
                    && queryValue(QStringLiteral("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID = ?"), {theirs}).toInt() == 1)
                    stored = clock();
                return stored >= 0 && colleague.finished() && !engine->sends().isPending(own);
            });
    QObject::disconnect(drops);
    QObject::disconnect(failures);
    int accepted = 0;
    m_server.run([&](TestServer &s) { accepted = s.relay().acceptedCount() - acceptedBefore; });
    report(QStringLiteral("command_trickle_dropped_seconds"), (dropped - started) / 1000.0, "s");
    report(QStringLiteral("command_trickle_colleague_stored_seconds"), (stored - started) / 1000.0, "s");
    report(QStringLiteral("command_trickle_own_shown_failed"), ownFailed, "times");
    // The colleague's message and the user's, each once.
    report(QStringLiteral("command_trickle_own_copies"), accepted - 1, "copies");
    line.restore();
    expectNewConnection(QStringLiteral("command_trickle"), held);
}

void HostileBench::measureRelogin(const QString &name)
{
    // The drop is not what is measured.
    m_app.socket()->abort();
    waitUntil([&] { return m_app.userState() != VelApplication::StateOnline; }, 10000);
    m_app.session()->stopTryRelogin();
    waitQuietly(SettleMsecs);
    int plugins = 0;
    const QMetaObject::Connection answers =
        QObject::connect(m_app.socket(), &CommonSocket::getPacket, [&](Packet *packet, Packet *) {
            if (packet->command() == commandNumber(Command::GetPlugins))
                ++plugins;
        });
    measure(name, [&] { m_app.reLogin(VelApplication::StateOnline); },
            [&] {
                return m_app.loginState() == VelApplication::LoggedIn
                    && m_app.userState() == VelApplication::StateOnline && plugins > 0;
            });
    QObject::disconnect(answers);
}

void HostileBench::messageBodies()
{
    const QString anna = QStringLiteral("U00002");
    const QByteArray head = "<VMF><Font name=\"Sans\" size=\"15\" clr=\"0\" flags=\"1\" /><Text>";
    const QByteArray tail = "</Text></VMF>";
    const auto stored = [](const QString &msgId) {
        return !queryValue(QStringLiteral("SELECT Msg_ID FROM vel_Msg WHERE Msg_ID = ? AND Msg_Content != ''"), {msgId})
                    .isNull();
    };
    tab()->CreateChat(BaseNode::Person, anna);
    waitQuietly(SettleMsecs);
    for (const bool words : {true, false}) {
        QByteArray text = words ? QByteArray("words and ").repeated(m_sizes.messageBytes / 10)
                                : QByteArray(m_sizes.messageBytes, 'w');
        const QString msgId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QString name = words ? QStringLiteral("message_30mb_text") : QStringLiteral("message_30mb_word");
        // Sent and kept by the server before the case, its notice held at
        // the client's door: the peer's and the server's copies of what was
        // sent are not the client's memory.
        m_app.holdPackets(true);
        {
            Packet message = rawMessage(Demo, msgId, QStringLiteral("big"), head + text + tail);
            text.clear();
            Peer peer(m_server.port(), QStringLiteral("demo2"), [message](RawClient &raw) { raw.send(message); });
            message = Packet(0);
            peer.start();
            if (!waitUntil([&] { return peer.finished(); }, CaseTimeoutMsecs) || !peer.ok())
                fail(name + QStringLiteral(": the peer could not send"));
        }
        waitQuietly(SettleMsecs);
        measure(name, [this] { m_app.holdPackets(false); },
                [&] { return stored(msgId) && tab()->getPersonDialog(anna); });
    }

    // A row an older version kept whole, the newest of all, read as the next
    // start reads it: the list, then its conversation opened.
    const QString carl = QStringLiteral("U00003");
    closeConversations();
    {
        QByteArray body = head + QByteArray("words and ").repeated(m_sizes.messageBytes / 10) + tail;
        queryValue(QStringLiteral("INSERT INTO vel_Msg (User_ID, Msg_ID, Send_Time, Msg_Content, Msg_Subject, "
                                  "Msg_Sender, Msg_State, Msg_Flag, Msg_Type, Receive_Id, Attachments, DataPath, "
                                  "PlatForm) VALUES (?, 'OLDBODY1', '2099-01-01 09:00:00.000', ?, 'old', 'false', "
                                  "0, 0, 0, '', '', '', 0)"),
                   {carl, QString::fromUtf8(body)});
        queryValue(QStringLiteral("INSERT OR REPLACE INTO vel_Recent_Contact (User_ID, Contact_Date, Recent_MSG, "
                                  "Type, Msg_ID, ALWAYS_TOP) VALUES (?, '2099-01-01 09:00:00.000', 'old', ?, "
                                  "'OLDBODY1', 'false')"),
                   {carl, int(BaseNode::Person)});
        // A start finds the file as the last close left it: its log written
        // back and emptied, not grown by the cases before.
        queryValue(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    waitQuietly(SettleMsecs);
    std::unique_ptr<RecentManager> restarted;
    measure(QStringLiteral("message_30mb_restart"),
            [&] {
                restarted = std::make_unique<RecentManager>(m_app.dataManager());
                restarted->readSettings();
                // The window's list takes the stored row as a start's list
                // does: opening it reads the conversation, not also its
                // newest message for a row of its own.
                QStringList presence;
                recent()->loadNode(BaseNode::Person, carl, StoredTime::parse(QStringLiteral("2099-01-01 09:00:00.000")),
                                   QStringLiteral("OLDBODY1"), QStringLiteral("old"), false, presence);
                tab()->CreateChat(BaseNode::Person, carl);
            },
            [&] { return restarted->getNode(RecentManager::Person, carl) && tab()->getPersonDialog(carl); });
    // Asked after the case: reading a 30 MB value's length is the bench's
    // own turn, and the cut is written within the settling time.
    if (queryValue(QStringLiteral("SELECT length(Msg_Content) FROM vel_Msg WHERE Msg_ID = 'OLDBODY1'")).toInt()
        >= FieldBounds::MessageRead)
        fail(QStringLiteral("message_30mb_restart: the stored body was not cut"));
    restarted.reset();
    closeConversations();
}

void HostileBench::pushAll(int connection, const QList<Packet> &packets)
{
    m_server.run([&](TestServer &s) {
        for (const Packet &packet : packets)
            s.push(connection, packet);
    });
}

void HostileBench::answerNext(Command command, const Packet &reply)
{
    const quint16 number = commandNumber(command);
    m_server.run([this, number, reply](TestServer &s) {
        s.replyMissing(number);
        auto *once = new QObject(&s);
        QObject::connect(&s, &TestServer::packetReceived, once, [&s, once, number, reply, this](int connection,
                                                                                              const Packet &packet) {
            if (connection != m_demoConnection || packet.command() != number)
                return;
            s.reply(connection, packet, reply);
            s.replyNormally(number);
            once->deleteLater();
        }, Qt::DirectConnection);
    });
}

void HostileBench::ownLists()
{
    DataManager *directory = m_app.dataManager();
    // As the server sends every document: compressed once it is large. (Sent
    // whole, tens of megabytes are copied a few times on their way through
    // the server's and the client's sockets in this one process.)
    const auto listReply = [](Command command, const QStringList &parameters, const QByteArray &body) {
        Packet reply(command);
        reply.setParameters(parameters);
        MessageServer::setDocument(reply, body);
        return reply;
    };
    {
        const int count = m_sizes.contacts;
        QByteArray body = "<l><g s1=\"CAT9\" s2=\"Everyone I know\"/>";
        body.reserve(count * 40);
        for (int i = 0; i < count; ++i)
            body += QStringLiteral("<u s1=\"C%1\" s2=\"\" s3=\"CAT9\"/>").arg(i, 7, 10, QLatin1Char('0')).toLatin1();
        body += "</l>";
        answerNext(Command::ContactList, listReply(Command::ContactList, {QStringLiteral("0")}, body));
        body.clear();
        // The folder is one of the entries the list may bring.
        const int kept = qMin(count, FieldBounds::Contacts - 1);
        ContactsManager *contacts = directory->contactsManager();
        measure(QStringLiteral("contacts_%1").arg(count), [&] { m_app.socket()->addGetUserListPacket(); },
                [&] { return contacts->getContactDepPersonNum(QStringLiteral("CAT9")) == kept; });
        // The server's own list again for what follows.
        m_app.socket()->addGetUserListPacket();
        waitUntil([&] { return !contacts->hasFolder(QStringLiteral("CAT9")); }, 60000);
        waitQuietly(SettleMsecs);
    }
    {
        GroupChatDialog *page = openGroupPage();
        if (!page)
            return;
        const int count = m_sizes.members;
        QByteArray body = "<l>";
        body.reserve(count * 48);
        body += QStringLiteral("<m s1=\"%1\" s3=\"\" n4=\"2\"/>").arg(Demo).toLatin1();
        for (int i = 1; i < count; ++i)
            body += QStringLiteral("<m s1=\"M%1\" s3=\"Member %1\" n4=\"0\"/>").arg(i, 7, 10, QLatin1Char('0')).toLatin1();
        body += "</l>";
        answerNext(Command::GroupMembers, listReply(Command::GroupMembers, {m_groupId}, body));
        body.clear();
        const int kept = qMin(count, FieldBounds::GroupMembers);
        GroupMemberPanel *panel = page->memberPanel();
        // As the user meets it: the page on screen with its member list shown.
        page->window()->show();
        page->window()->raise();
        if (!panel->isVisible())
            QTest::mouseClick(page->membersButton(), Qt::LeftButton);
        if (!panel->isVisible())
            fail(QStringLiteral("group_members: the member panel is not shown"));
        waitQuietly(SettleMsecs);
        measure(QStringLiteral("group_members_%1").arg(count),
                [&] { m_app.socket()->addGroupListUserPacket(m_groupId); },
                [&] { return panel->listModel()->rowCount() == kept && panel->containsPerson(Demo); });
        m_app.socket()->addGroupListUserPacket(m_groupId);
        waitUntil([&] { return panel->listModel()->rowCount() < kept; }, 60000);
        closeConversations();
        waitQuietly(SettleMsecs);
    }
    {
        const int count = m_sizes.groups;
        const QString created = QString::number(QDateTime::currentMSecsSinceEpoch() * 1000);
        QByteArray body = "<l>";
        body.reserve(count * 120);
        for (int i = 0; i < count; ++i) {
            body += QStringLiteral("<g s1=\"G%1\" s2=\"Group %1\" s4=\"%2\" s5=\"S10001\" s6=\"Demo\" s17=\"%3\" "
                                   "n3=\"0\" n13=\"0\" n18=\"0\"><s15>About %1</s15></g>")
                        .arg(i, 7, 10, QLatin1Char('0'))
                        .arg(Demo, created)
                        .toLatin1();
        }
        body += "</l>";
        answerNext(Command::GroupList, listReply(Command::GroupList, {}, body));
        body.clear();
        const int kept = qMin(count, FieldBounds::Groups);
        GroupManager *groups = directory->groupManager();
        measure(QStringLiteral("groups_%1").arg(count), [&] { m_app.socket()->addGroupListPacket(); },
                [&] {
                    return groups->groupsFolder()->personCount() == kept
                        && queryValue(QStringLiteral("SELECT COUNT(*) FROM vel_Group WHERE Group_ID LIKE 'G%'")).toInt()
                        == kept;
                });
        m_app.socket()->addGroupListPacket();
        waitUntil([&] { return groups->groupData(m_groupId) && groups->groupsFolder()->personCount() < kept; }, 60000);
        waitQuietly(SettleMsecs);
    }
}

bool HostileBench::runs(std::initializer_list<const char *> prefixes) const
{
    if (m_sizes.only.isEmpty())
        return true;
    for (const char *prefix : prefixes) {
        const QString name = QString::fromLatin1(prefix);
        if (name.contains(m_sizes.only) || m_sizes.only.startsWith(name))
            return true;
    }
    return false;
}

void HostileBench::organisationAndPeople()
{
    DataManager *directory = m_app.dataManager();
    OrganizationManager *org = directory->organizationManager();
    // Made before a case: compressing a large document is the server's work.
    const auto organisation = [](const QString &syncId, const QByteArray &document) {
        Packet packet(Command::SyncState);
        packet.setParameters({QStringLiteral("1"), syncId});
        MessageServer::setDocument(packet, document);
        return packet;
    };
    const auto applied = [directory](const QString &syncId) {
        return directory->appSettings()->orgSyncId() == syncId;
    };
    QByteArray company;
    QString companySyncId;
    m_server.run([&](TestServer &s) {
        company = CompanyDocuments::organisation(s.company());
        companySyncId = s.company().orgSyncId();
    });

    // The company's own tree with hostile departments beside it, each with a
    // member, then the tab opened and a search typed.
    if (runs({"org_document"})) {
        QByteArray hostile;
        const auto department = [&hostile](const char *id, const QByteArray &name) {
            hostile += "<o s1=\"\" s2=\"" + QByteArray(id) + "\" s3=\"" + name + "\" s4=\"1\">"
                       "<u s1=\"U00002\" s2=\"Anna\x01 Lee\" s3=\"1\"/></o>";
        };
        department("hostile-long", QByteArray(m_sizes.departmentNameChars, 'e'));
        department("hostile-override", QStringLiteral("\u202Eevil\u202C name").toUtf8());
        department("hostile-marks", (QStringLiteral("e") + QString(5000, QChar(0x0301))).toUtf8());
        department("hostile-control", QByteArray("Sales\x01\x00 east", 13));
        QByteArray document = company;
        document.replace("<ao>", "<ao>" + hostile);
        MainDialog *panel = m_app.mainDialog();
        int stage = 0;
        const Packet packet = organisation(QStringLiteral("hostile-1"), document);
        measure(QStringLiteral("org_document_1mb_names"), [&] { push(packet); },
                [&] {
                    if (stage == 0 && applied(QStringLiteral("hostile-1"))) {
                        panel->setCurrentTab(MainDialog::OrgTab);
                        stage = 1;
                    } else if (stage == 1) {
                        QTest::keyClicks(panel->searchEdit(), QStringLiteral("e"));
                        stage = 2;
                    }
                    return stage == 2 && panel->resultModel()->rowCount() > 0;
                });
        if (org->departmentNode(QStringLiteral("hostile-long"))->name().size() > FieldBounds::Name)
            fail(QStringLiteral("org_document_1mb_names: the long name was kept whole"));
        panel->searchEdit()->clear();
        panel->setCurrentTab(MainDialog::RecentTab);
    }

    if (runs({"departments_"})) {
        // A hundred divisions of a thousand departments each.
        QByteArray document = "<r><ao>";
        document.reserve(m_sizes.departments * 80);
        const int perDivision = qMax(1, m_sizes.departments / 100);
        for (int i = 0; i < m_sizes.departments; i += perDivision) {
            document += "<o s1=\"\" s2=\"D" + QByteArray::number(i) + "\" s3=\"Division " + QByteArray::number(i)
                + "\" s4=\"" + QByteArray::number(i) + "\">";
            for (int j = i + 1; j < qMin(i + perDivision, m_sizes.departments); ++j) {
                document += "<o s2=\"D" + QByteArray::number(j) + "\" s3=\"Department " + QByteArray::number(j)
                    + "\" s4=\"" + QByteArray::number(j) + "\"/>";
            }
            document += "</o>";
        }
        document += "</ao></r>";
        const QString last = QStringLiteral("D%1").arg(m_sizes.departments - 1);
        const Packet packet = organisation(QStringLiteral("departments-1"), document);
        // As the user meets it: the organisation tab open while it comes.
        // The avatars the opened tab asks for are the tab's cost, not the
        // document's: they are fetched and decoded before it is pushed.
        m_app.mainDialog()->setCurrentTab(MainDialog::OrgTab);
        QElapsedTimer quiet;
        quiet.start();
        waitUntil([&] {
            if (directory->pictures().pending() > 0)
                quiet.restart();
            return quiet.elapsed() >= 2 * SettleMsecs;
        }, 30000);
        measure(QStringLiteral("departments_%1").arg(m_sizes.departments), [&] { push(packet); },
                [&] { return applied(QStringLiteral("departments-1")) && org->departmentNode(last); });

        // The same number on one level: the tab's view lists all of them.
        QByteArray flat = "<r><ao>";
        flat.reserve(m_sizes.departments * 60);
        for (int i = 0; i < m_sizes.departments; ++i) {
            // Given in reverse order so that the order shown is the work of the client.
            const QByteArray n = QByteArray::number(m_sizes.departments - 1 - i);
            flat += "<o s2=\"F" + n + "\" s3=\"Department " + n + "\" s4=\"" + n + "\"/>";
        }
        flat += "</ao></r>";
        const QString lastFlat = QStringLiteral("F0");
        const Packet flatPacket = organisation(QStringLiteral("departments-flat-1"), flat);
        measure(QStringLiteral("departments_flat_%1").arg(m_sizes.departments), [&] { push(flatPacket); },
                [&] {
                    return applied(QStringLiteral("departments-flat-1")) && org->departmentNode(lastFlat);
                });

        // The same number again, each with one member out of 298 people: every
        // person in about 335 departments, as many memberships as departments.
        constexpr int SharedPeople = 298;
        QByteArray shared = "<r><ao>";
        shared.reserve(m_sizes.departments * 90);
        for (int i = 0; i < m_sizes.departments; ++i) {
            const QByteArray n = QByteArray::number(i);
            shared += "<o s2=\"S" + n + "\" s3=\"Department " + n + "\" s4=\"" + n + "\"><u s1=\"SP"
                + QByteArray::number(i % SharedPeople) + "\" s2=\"1\" s3=\"1\"/></o>";
        }
        shared += "</ao></r>";
        const QString lastShared = QStringLiteral("S%1").arg(m_sizes.departments - 1);
        const Packet sharedPacket = organisation(QStringLiteral("departments-shared-1"), shared);
        measure(QStringLiteral("departments_shared_%1").arg(m_sizes.departments), [&] { push(sharedPacket); },
                [&] {
                    return applied(QStringLiteral("departments-shared-1")) && org->departmentNode(lastShared)
                        && directory->departmentsOf(QStringLiteral("SP0")).size() > 1;
                });
    }

    if (runs({"people_"})) {
        QByteArray list = "<l>";
        list.reserve(m_sizes.people * 200);
        for (int i = 0; i < m_sizes.people; ++i) {
            const QByteArray n = QByteArray::number(i);
            list += "<u s1=\"P" + n + "\" s2=\"Person " + n + "\" s5=\"\" s7=\"010-" + n + "\" s8=\"139" + n
                + "\" s9=\"" + n + "\" s10=\"p" + n + "@example.com\" s11=\"Clerk\" s12=\"Room " + n
                + "\" s13=\"P\" s14=\"PERSON\" s15=\"1\" s16=\"0\" s17=\"1\" s18=\"\"/>";
        }
        list += "</l>";
        Packet packet(Command::UserList);
        packet.setParameters({QStringLiteral("1"), QString::number(m_sizes.people), QStringLiteral("people-1")});
        MessageServer::setDocument(packet, list);
        bool listed = false;
        const QMetaObject::Connection done = QObject::connect(
            directory, &DataManager::userListApplied, [&listed](const QString &, const QString &syncId) {
                listed = listed || syncId == QLatin1String("people-1");
            });
        m_app.mainDialog()->setCurrentTab(MainDialog::OrgTab);
        waitQuietly(SettleMsecs);
        measure(QStringLiteral("people_%1").arg(m_sizes.people), [&] { push(packet); }, [&] { return listed; });
        QObject::disconnect(done);
    }

    // The company's tree again for the cases after these.
    push(organisation(companySyncId, company));
    waitUntil([&] { return applied(companySyncId); }, CaseTimeoutMsecs);
    waitQuietly(SettleMsecs);
    m_app.mainDialog()->setCurrentTab(MainDialog::RecentTab);
}

void HostileBench::pixelBoundPictures()
{
    const QString anna = QStringLiteral("U00002");
    const QByteArray png = hugePng(QSize(m_sizes.pictureSide, m_sizes.pictureSide));
    for (const int count : {10, 32}) {
        const QString name = QStringLiteral("pictures_%1").arg(count);
        QString elements;
        m_server.run([&](TestServer &s) {
            for (int i = 0; i < count; ++i) {
                const QString file = QStringLiteral("bound%1_%2.png").arg(count).arg(i);
                elements += QStringLiteral("<File name=\"%1\" size=\"%2\" fshost=\"FileServer_Default\" "
                                           "type=\"2\">%1;%3</File>")
                                .arg(file)
                                .arg(png.size())
                                .arg(s.files().addFile(file, png));
            }
        });
        const QString msgId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QByteArray body = (QStringLiteral("<VMF>") + elements + QStringLiteral("</VMF>")).toUtf8();
        closeConversations();
        tab()->CreateChat(BaseNode::Person, anna);
        waitQuietly(SettleMsecs);
        // Every picture in and none on its way: shown, held or the fallback.
        const auto settled = [&] {
            PersonChatDialog *page = tab()->getPersonDialog(anna);
            StyleTextBrowser *view = page ? page->view() : nullptr;
            return view && view->getPosByMsgid(msgId) >= 0 && view->runningPictureFetches() == 0
                && view->waitingPictureFetches() == 0 && view->pendingPictures() == 0;
        };
        qint64 decodes = PictureDecoder::guiThreadDecodes();
        {
            Peer peer(m_server.port(), QStringLiteral("demo2"),
                      [&](RawClient &raw) { raw.send(rawMessage(Demo, msgId, QStringLiteral("pictures"), body)); });
            measure(name + QStringLiteral("_arrival"), [] {}, settled, &peer);
        }
        report(name + QStringLiteral("_arrival_gui_decodes"), PictureDecoder::guiThreadDecodes() - decodes,
               "pictures");
        // The next start opens the newest conversation from the store.
        closeConversations();
        waitQuietly(SettleMsecs);
        decodes = PictureDecoder::guiThreadDecodes();
        measure(name + QStringLiteral("_restart"), [&] { tab()->CreateChat(BaseNode::Person, anna); }, settled);
        report(name + QStringLiteral("_restart_gui_decodes"), PictureDecoder::guiThreadDecodes() - decodes,
               "pictures");
        closeConversations();
        queryValue(QStringLiteral("DELETE FROM vel_Msg WHERE Msg_ID = ?"), {msgId});
        waitQuietly(SettleMsecs);
    }
}

// 400 changes of a group's picture, each naming another picture the web
// server answers with a PNG of 4096 x 4096 padded to 8.9 MB: one fetch at a
// time per group, the newest waiting. Then a face list of 1,000 custom
// emoticons whose files the file server makes large: what a login fetches
// stays within its bounds.
void HostileBench::groupPicturesAndFaces()
{
    GroupManager *groups = m_app.dataManager()->groupManager();
    int connection = 0;
    const int changes = 400;
    QByteArray png = hugePng(QSize(4096, 4096));
    png += QByteArray(qMax(0, 8900 * 1024 - png.size()), '\0');
    m_server.run([&](TestServer &s) {
        connection = s.connectionOf(QStringLiteral("demo"));
        s.web().clearRequests();
        for (int i = 0; i < changes; ++i)
            s.web().setFile(QStringLiteral("/grouppic/rest%1.png").arg(i), png);
    });
    QList<Packet> events;
    for (int i = 0; i < changes; ++i) {
        Packet changed(Command::GroupEvent);
        changed.setParameters({QStringLiteral("EGM"), m_groupId, QStringLiteral("Rest %1").arg(i),
                               QString::number(QDateTime::currentMSecsSinceEpoch() * 1000)});
        changed.addProperty(QStringLiteral("pic"), QStringLiteral("/grouppic/rest%1.png").arg(i).toUtf8());
        events << changed;
    }
    const QString last = QStringLiteral("Rest %1").arg(changes - 1);
    measure(
        QStringLiteral("rest_group_pictures_400"), [&] { pushAll(connection, events); },
        [&] {
            GroupData *group = groups->groupData(m_groupId);
            return group && group->name() == last && !group->image().isNull() && groups->picturesRunning() == 0
                && groups->picturesWaiting() == 0;
        });
    int fetched = 0;
    m_server.run([&](TestServer &s) {
        for (const WebServer::Request &request : s.web().requests())
            fetched += request.path.startsWith(QStringLiteral("/grouppic/rest"));
    });
    report(QStringLiteral("rest_group_pictures_400_fetched"), fetched, "pictures");

    const int faces = FieldBounds::Emoticons;
    const QByteArray large(10 * 1024 * 1024, 'L');
    const QByteArray fair(160 * 1024, 'f');
    QList<Company::Face> listed;
    m_server.run([&](TestServer &s) {
        Company::Account *demo = s.company().account(QStringLiteral("demo"));
        listed = demo->faces;
        for (int i = 0; i < faces; ++i) {
            const QString guid = QStringLiteral("REST-%1").arg(i);
            demo->faces.append({QStringLiteral("rest %1").arg(i), guid, QDateTime::currentMSecsSinceEpoch() * 1000});
            s.files().addFile(QStringLiteral("../rest%1.gif").arg(i), i % 200 < 5 ? large : fair, guid);
        }
    });
    const QString folder = m_app.settings()->expressionPath();
    const auto folderBytes = [&folder] {
        qint64 bytes = 0;
        for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files))
            bytes += file.size();
        return bytes;
    };
    const qint64 before = folderBytes();
    bool finished = false;
    const QMetaObject::Connection watch = QObject::connect(
        m_app.chatManager(), &ChatManager::emoticonDownloadFinished, [&finished] { finished = true; });
    measure(
        QStringLiteral("rest_faces_1000"), [&] { m_app.socket()->addGetCustomExpressionListPacket(); },
        [&] { return finished; });
    QObject::disconnect(watch);
    report(QStringLiteral("rest_faces_1000_written"), (folderBytes() - before) / 1048576.0, "MiB");
    for (const QString &path : queryRows(
             QStringLiteral("SELECT File_Path FROM vel_User_Face WHERE Face_Guid LIKE 'REST-%' AND File_Path <> ''")))
        QFile::remove(path);
    queryValue(QStringLiteral("DELETE FROM vel_User_Face WHERE Face_Guid LIKE 'REST-%'"));
    m_server.run([&](TestServer &s) { s.company().account(QStringLiteral("demo"))->faces = listed; });
}

void HostileBench::avatarsAndIcons()
{
    constexpr int Avatars = 74;
    constexpr int Icons = 3;
    DataManager *directory = m_app.dataManager();
    WebApplicationService *applications = m_app.webApplications();
    const QByteArray png = hugePng(QSize(m_sizes.pictureSide, m_sizes.pictureSide));
    QStringList ids;
    QByteArray plugins("<l>");
    m_server.run([&](TestServer &s) {
        for (int i = 0; i < Avatars; ++i)
            s.web().setFile(QStringLiteral("/upload/head/bound%1.png").arg(i), png);
        for (int i = 0; i < Icons; ++i)
            s.web().setFile(QStringLiteral("/i/bound%1_b.png").arg(i), png);
    });
    for (int i = 0; i < Avatars; ++i)
        ids << QStringLiteral("U%1").arg(100 + i, 5, 10, QLatin1Char('0'));
    for (int i = 0; i < Icons; ++i)
        plugins += QStringLiteral("<a s4=\"Bound %1\" s7=\"/i/bound%1_s.png\"/>").arg(i).toUtf8();
    plugins += "</l>";
    int fetched = 0;
    int icons = 0;
    const QMetaObject::Connection counting = QObject::connect(
        directory->findChild<AvatarCache *>(), &AvatarCache::fetched, [&fetched] { ++fetched; });
    const QMetaObject::Connection iconCounting =
        QObject::connect(applications, &WebApplicationService::pluginImageChanged, [&icons] { ++icons; });
    std::vector<std::unique_ptr<PersonNode>> shown;
    const qint64 decodes = PictureDecoder::guiThreadDecodes();
    measure(
        QStringLiteral("avatars_74_icons_3_login"),
        [&] {
            Packet list(Command::GetPlugins);
            list.setParameters({QStringLiteral("0")});
            list.setBody(plugins);
            applications->handleCmdGetPlugins(&list);
            // Shown by the main panel's lists, their pictures named by the
            // user list as at login.
            for (int i = 0; i < Avatars; ++i) {
                shown.push_back(std::make_unique<PersonNode>(ids.at(i), nullptr, *directory));
                directory->updatePixmap(shown.back()->personData(),
                                        QStringLiteral("/upload/head/bound%1.png").arg(i), true);
            }
        },
        [&] { return fetched >= Avatars && icons >= Icons && directory->pictures().pending() == 0; });
    report(QStringLiteral("avatars_74_icons_3_login_gui_decodes"), PictureDecoder::guiThreadDecodes() - decodes,
           "pictures");
    QObject::disconnect(counting);
    QObject::disconnect(iconCounting);
    shown.clear();
}

void HostileBench::outsidePictures()
{
    PictureDecodeService &pictures = m_app.dataManager()->pictures();
    const QSize shown(85, 85);
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int copies;
    };
    const Case cases[] = {
        {"outside_picture_svgz_comment", hostileSvgz(m_sizes.svgzComment), 1},
        {"outside_picture_svg_9mb_x10", largeSvg(9500 * 1024), 10},
        {"outside_picture_ico_16_holding_16384", lyingIco(hugePng(QSize(16384, 16384))), 1},
        {"outside_picture_jpeg_scans", progressiveJpeg(QSize(4096, 4096), m_sizes.jpegScans), 1},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        int heard = 0;
        const qint64 inProcess = PictureDecoder::decodes() - PictureDecoder::elsewhereDecodes();
        measure(
            name,
            [&] {
                for (int i = 0; i < c.copies; ++i)
                    pictures.decodeData(c.bytes, shown, &m_app, [&heard](const QImage &) { ++heard; });
            },
            [&] { return heard == c.copies; });
        report(name + QStringLiteral("_client_decodes"),
               PictureDecoder::decodes() - PictureDecoder::elsewhereDecodes() - inProcess, "pictures");
    }

    // An ordinary photo from outside, from its bytes to its picture.
    QImage photo(1600, 1200, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    const QByteArray photoBytes = encodedPicture(photo, "JPG");
    bool photoShown = false;
    measure(
        QStringLiteral("outside_picture_photo_arrival_to_shown"),
        [&] { pictures.decodeData(photoBytes, QSize(250, 200), &m_app, [&](const QImage &) { photoShown = true; }); },
        [&] { return photoShown; });

    // The user's own picture leaves while outside pictures wait: 8.9 MB
    // each, as many group-picture changes bring.
    // Made before: what is measured is the client's work, not this copy.
    // More of them than the queue's bytes hold, so no two waiting share.
    const QByteArray group = hugePng(QSize(64, 64)) + QByteArray(8900 * 1024, 'x');
    QVector<QByteArray> arrivals;
    for (int i = 0; i < 16; ++i) {
        arrivals.append(group);
        arrivals.last()[group.size() - 1] = char(i);
    }
    int outsideHeard = 0;
    qint64 sentBefore = -1;
    qint64 sent = 0;
    bool ownHeard = false;
    PictureDecodeService::Options own;
    own.lane = PictureDecodeService::Lane::Own;
    int arrived = 0;
    std::function<void()> arrive;
    measure(
        QStringLiteral("own_picture_while_%1_outside_wait").arg(m_sizes.outsideWaiting),
        [&] {
            // One arrival a turn, as replies come; the user's own picture
            // once all of them wait.
            arrive = [&] {
                if (arrived < m_sizes.outsideWaiting) {
                    const QByteArray bytes = arrivals.at(arrived++ % arrivals.size());
                    pictures.decodeData(bytes, shown, &m_app, [&outsideHeard](const QImage &) { ++outsideHeard; });
                    QTimer::singleShot(0, &m_app, arrive);
                    return;
                }
                sent = pictures.helperRequests();
                pictures.decodeData(photoBytes, QSize(250, 200), &m_app,
                                    [&](const QImage &) {
                                        ownHeard = true;
                                        sentBefore = pictures.helperRequests() - sent;
                                    },
                                    own);
            };
            arrive();
        },
        [&] { return ownHeard && outsideHeard == m_sizes.outsideWaiting; });
    // Outside pictures sent to the helper between the own one's request and
    // its picture.
    report(QStringLiteral("own_picture_while_%1_outside_wait_outside_first").arg(m_sizes.outsideWaiting),
           sentBefore, "pictures");
}

// Movies at their bound in a message, link cards whose icons are at the icon
// bound, and a picture at the pixel bound opened in the viewer: each decoded
// on the worker, the window's thread only placing them.
void HostileBench::openedPictures()
{
    const QString anna = QStringLiteral("U00002");
    constexpr int Movies = 32;
    constexpr int Cards = 20;
    const QByteArray gif = hugeGif(QSize(2048, 2048));
    const int iconSide = qMin(m_sizes.pictureSide, 4096);
    const QByteArray icon = hugePng(QSize(iconSide, iconSide));
    const QByteArray photo = hugePng(QSize(m_sizes.pictureSide, m_sizes.pictureSide));
    QString movies;
    QString viewerFile;
    m_server.run([&](TestServer &s) {
        for (int i = 0; i < Movies; ++i) {
            const QString file = QStringLiteral("movie%1.gif").arg(i);
            movies += QStringLiteral("<File name=\"%1\" size=\"%2\" fshost=\"FileServer_Default\" "
                                     "type=\"2\">%1;%3</File>")
                          .arg(file)
                          .arg(gif.size())
                          .arg(s.files().addFile(file, gif));
        }
        viewerFile = QStringLiteral("<File name=\"opened.png\" size=\"%1\" fshost=\"FileServer_Default\" "
                                    "type=\"2\">opened.png;%2</File>")
                         .arg(photo.size())
                         .arg(s.files().addFile(QStringLiteral("opened.png"), photo));
        s.web().setFile(QStringLiteral("/i/card.png"), icon);
    });
    const QString iconAddress = m_app.loginValues().webServer + QStringLiteral("/i/card.png");
    const auto view = [&]() -> StyleTextBrowser * {
        PersonChatDialog *page = tab()->getPersonDialog(anna);
        return page ? page->view() : nullptr;
    };
    const auto send = [&](const QString &name, const QList<Packet> &packets, const std::function<bool()> &done) {
        closeConversations();
        tab()->CreateChat(BaseNode::Person, anna);
        waitQuietly(SettleMsecs);
        const qint64 decodes = PictureDecoder::guiThreadDecodes();
        {
            Peer peer(m_server.port(), QStringLiteral("demo2"), [&](RawClient &raw) {
                for (const Packet &packet : packets)
                    raw.send(packet);
            });
            measure(name, [] {}, done, &peer);
        }
        report(name + QStringLiteral("_gui_decodes"), PictureDecoder::guiThreadDecodes() - decodes, "pictures");
    };
    const auto vmfBody = [](const QString &elements) {
        return (QStringLiteral("<VMF>") + elements + QStringLiteral("</VMF>")).toUtf8();
    };

    if (runs({"movie_"})) {
        const QString msgId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        // Every movie's first frame in, and those that may play started.
        send(QStringLiteral("movie_first_frame_open"), {rawMessage(Demo, msgId, QStringLiteral("movies"),
                                                                   vmfBody(movies))},
             [&] {
                 StyleTextBrowser *v = view();
                 return v && v->getPosByMsgid(msgId) >= 0 && v->runningPictureFetches() == 0
                     && v->waitingPictureFetches() == 0 && v->pendingPictures() == 0
                     && (v->waitingMovies() == 0 || !v->isVisible());
             });
        queryValue(QStringLiteral("DELETE FROM vel_Msg WHERE Msg_ID = ?"), {msgId});
    }
    if (runs({"link_card"})) {
        QList<Packet> cards;
        QStringList ids;
        const QByteArray card = QStringLiteral("<r><icon>%1</icon><title>Card</title><desc>d</desc>"
                                               "<target>http://a.b/</target></r>")
                                    .arg(iconAddress)
                                    .toUtf8();
        for (int i = 0; i < Cards; ++i) {
            ids << QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            Packet packet = rawMessage(Demo, ids.last(), QStringLiteral("card"), card);
            packet.addProperty(QStringLiteral("msgtype"), QString::number(MessageKind::Card));
            cards << packet;
        }
        send(QStringLiteral("link_card_icons"), cards, [&] {
            StyleTextBrowser *v = view();
            return v && v->getPosByMsgid(ids.last()) >= 0 && v->runningLinkIcons() == 0;
        });
        for (const QString &id : ids)
            queryValue(QStringLiteral("DELETE FROM vel_Msg WHERE Msg_ID = ?"), {id});
    }
    if (runs({"picture_viewer"})) {
        const QString msgId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QString name = QStringLiteral("picture_viewer_%1").arg(m_sizes.pictureSide);
        // The picture in its message first, shown in place when its budget
        // held it: the opening is what is measured.
        send(name + QStringLiteral("_arrival"), {rawMessage(Demo, msgId, QStringLiteral("photo"), vmfBody(viewerFile))},
             [&] {
                 StyleTextBrowser *v = view();
                 return v && v->getPosByMsgid(msgId) >= 0 && v->runningPictureFetches() == 0
                     && v->pendingPictures() == 0;
             });
        StyleTextBrowser *v = view();
        // The newest message's picture: the last object of the view.
        const QTextCursor object = v ? v->document()->find(QString(QChar::ObjectReplacementCharacter),
                                                           v->document()->characterCount() - 1,
                                                           QTextDocument::FindBackward)
                                     : QTextCursor();
        if (object.isNull()) {
            fail(name + QStringLiteral(": the picture is not shown"));
        } else {
            v->ensureCursorVisible();
            // The middle of the picture's character, as the user points at it.
            const auto at = [&] {
                QTextCursor cursor(v->document());
                cursor.setPosition(object.selectionStart());
                const QRect before = v->cursorRect(cursor);
                cursor.setPosition(object.selectionEnd());
                const QRect after = v->cursorRect(cursor);
                return QPoint((before.x() + after.x()) / 2, after.center().y());
            };
            if (v->isHeldPicture(object.charFormat().toImageFormat().name())) {
                QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at());
                waitUntil([&] { return v->pendingPictures() == 0; }, CaseTimeoutMsecs);
            }
            ImagePreviewWidget::destoryInstance();
            const qint64 decodes = PictureDecoder::guiThreadDecodes();
            measure(
                name, [&] { QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at()); },
                [] { return ImagePreviewWidget::current() && !ImagePreviewWidget::current()->isLoading(); });
            report(name + QStringLiteral("_gui_decodes"), PictureDecoder::guiThreadDecodes() - decodes, "pictures");
            // "Save as" converting it to JPEG: the window keeps its turns.
            if (ImagePreviewWidget *viewer = ImagePreviewWidget::current()) {
                QTemporaryDir saves;
                ImagePreviewWidget::setSaveFileChooser(
                    [&](QWidget *, const QString &, const QString &) { return saves.filePath("saved.jpg"); });
                const double guiCpu = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
                measure(name + QStringLiteral("_save_as"), [&] { viewer->onSaveAs(); },
                        [&] { return !viewer->isSaving(); });
                report(name + QStringLiteral("_save_as_gui_cpu"), clockSeconds(CLOCK_THREAD_CPUTIME_ID) - guiCpu,
                       "s");
                ImagePreviewWidget::setSaveFileChooser({});
            }
            ImagePreviewWidget::destoryInstance();
        }
        queryValue(QStringLiteral("DELETE FROM vel_Msg WHERE Msg_ID = ?"), {msgId});
    }
    closeConversations();
    waitQuietly(SettleMsecs);
}

int HostileBench::run()
{
    QString error;
    if (!m_server.start(&error)) {
        std::fprintf(stderr, "test server: %s\n", qPrintable(error));
        return 1;
    }
    // A group the user owns, alone in it.
    m_server.run([&](TestServer &s) {
        Company::Group group;
        group.name = QStringLiteral("Everyone");
        group.ownerId = Demo;
        group.created = QDateTime::currentMSecsSinceEpoch() * 1000;
        group.members.append({Demo, QString(), 0});
        m_groupId = s.company().addGroup(group).id;
    });
    if (!login()) {
        std::fprintf(stderr, "bench_hostile: login failed\n");
        return 1;
    }
    m_server.run([&](TestServer &s) {
        m_demoConnection = s.connectionOf(QStringLiteral("demo"));
        QObject::connect(&s, &TestServer::packetReceived, &s, [this](int connection, const Packet &packet) {
            if (connection != m_demoConnection)
                return;
            if (packet.command() == commandNumber(Command::GroupAcknowledge)) {
                if (packet.parameterAt(1) == QLatin1String("FORGED"))
                    m_forgedAck = true;
                else if (packet.parameterAt(0) == m_groupId)
                    ++m_groupAcks;
            } else if (packet.command() == commandNumber(Command::MessageAcknowledge)) {
                ++m_messageAcks;
            }
        }, Qt::DirectConnection);
    });

    // The session's first message comes first.
    if (runs({"first_message_sound"}))
        firstMessageSound();
    // The group cases last: a turn that never ends stops the run.
    if (runs({"friend_request"}))
        friendRequests();
    if (runs({"board_notices"}))
        boardNotices();
    if (runs({"notice_1mb"}))
        noticeTitle();
    if (runs({"favourite_", "collect_"}))
        favourites();
    if (runs({"group_name", "profile_"}))
        namesAndLoad();
    if (runs({"message_subject", "receipt"}))
        subjectsAndReceipts();
    if (runs({"receipts_unknown", "withdrawals_unknown"}))
        unknownPushes();
    if (runs({"shared_files", "bulk_"}))
        sharedFilesAndBulk();
    if (runs({"web_", "group_file_"}))
        webReplies();
    // Each of its cases runs by its own name.
    openedMessages();
    if (runs({"picture_"}))
        hostilePictureServer();
    if (runs({"messages_", "role_", "web_address"}))
        sendersAndLogin();
    if (runs({"presence_", "relogin_after"}))
        presenceAndStall();
    if (runs({"command_trickle"}))
        tricklingLine();
    if (runs({"org_document", "departments_", "people_"}))
        organisationAndPeople();
    if (runs({"message_30mb"}))
        messageBodies();
    if (runs({"pictures_"}))
        pixelBoundPictures();
    if (runs({"avatars_"}))
        avatarsAndIcons();
    if (runs({"rest_"}))
        groupPicturesAndFaces();
    if (runs({"movie_", "link_card", "picture_viewer"}))
        openedPictures();
    if (runs({"outside_picture_", "own_picture_"}))
        outsidePictures();
    if (runs({"group_"}))
        groupMembers();
    if (runs({"contacts_", "group_members_", "groups_", "lists"}))
        ownLists();
    closeConversations();
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    Sizes sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0) {
            sizes.companySize = 300;
            sizes.reasonBytes = 64 * 1024;
            sizes.friendRequests = 100;
            sizes.invited = 200;
            sizes.joiners = 1000;
            sizes.notices = 100;
            sizes.emoticons = 500;
            sizes.textRepeats = 25000;
            sizes.subjectChars = 64 * 1024;
            sizes.receipts = 200;
            sizes.unknownPushes = 2000;
            sizes.sharedFiles = 200;
            sizes.manySharedFiles = 6000;
            sizes.bulkAttachments = 2000;
            sizes.bulkReaders = 100000;
            sizes.messageEmoticons = 2000;
            sizes.messagePictures = 500;
            sizes.offerNameChars = 64 * 1024;
            sizes.senders = 200;
            sizes.roleBytes = 1 << 20;
            sizes.addressBytes = 64 * 1024;
            sizes.departmentNameChars = 64 * 1024;
            sizes.departments = 5000;
            sizes.people = 10000;
            sizes.messageBytes = 1 << 20;
            sizes.contacts = 4000;
            sizes.members = 20000;
            sizes.groups = 3000;
            sizes.presenceNotices = 5000;
            sizes.presenceMadeUp = 20000;
            sizes.reminded = 1000;
            sizes.clockSpeed = 10;
            sizes.hostilePictureBytes = 1 << 20;
            sizes.pictureSide = 1024;
            sizes.svgzComment = 16 << 20;
            sizes.jpegScans = 2000;
            sizes.outsideWaiting = 40;
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            sizes.only = QString::fromLocal8Bit(argv[++i]);
        }
    }
    // The sound case's machine has no sound output, whatever this one has.
    withoutSoundOutput();
    useTemporaryHome();
    prepareBenchClient();
    VelApplication app(argc, argv);
    startBenchClient(app);
    TurnTracer tracer;
    HostileBench bench(app, sizes);
    return bench.run();
}
