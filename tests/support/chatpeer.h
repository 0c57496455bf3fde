#ifndef CHATPEER_H
#define CHATPEER_H

#include "Chat/basechatwidget.h"
#include "Chat/chatcomposer.h"
#include "Chat/personchatdialog.h"
#include "Data/appsettings.h"
#include "Data/contactsmanager.h"
#include "Data/datamanager.h"
#include "Data/organizationmanager.h"
#include "Data/orgdepnode.h"
#include "Tool/addmemberdlg.h"
#include "Text/inputtextbrowser.h"
#include "Text/linkanchor.h"
#include "Text/messageframeproperty.h"
#include "Text/styletextbrowser.h"
#include "Tool/qbasemessagebox.h"
#include "Workstation/maindialog.h"
#include "Workstation/tabwidget_recent.h"
#include "support/apptestmain.h"
#include "support/childlines.h"
#include "support/conversationlogin.h"
#include "support/queryvalue.h"
#include "support/whenmodal.h"
#include "support/recenttab.h"
#include "velapplication.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTextBlock>
#include <QTextFrame>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

// Two accounts chatting through real one-to-one pages: the test process is
// one client, a child process of the same test binary ("--chat-peer") the
// other. Both drive their pages with the actions below; the child takes them
// as lines on its standard input and answers on its standard output.
namespace ChatPeer {

inline PersonChatDialog *openPage(const QString &peer)
{
    recentTab()->CreateChat(BaseNode::Person, peer);
    return recentTab()->getPersonDialog(peer);
}

// Sends what the page's composer holds; the id of the message sent, empty
// when none went out.
inline QString sendComposed(BaseChatWidget *page)
{
    const int before = page->messages().size();
    page->onSendMessageButtonClicked();
    return page->messages().size() > before ? page->messages().last().msgId : QString();
}

// One-to-one and group pages alike.
inline QString sendText(BaseChatWidget *page, const QString &text)
{
    page->composer()->input()->setPlainText(text);
    return sendComposed(page);
}

inline QString sendPicture(PersonChatDialog *page, const QString &path)
{
    const int before = page->messages().size();
    InPutTextBrowser *input = page->composer()->input();
    QTextCursor cursor = input->textCursor();
    input->insertScaledImage(cursor, QImage(path), 100, 84, QString());
    page->onSendMessageButtonClicked();
    // Shown at once, the message goes once its picture is up; the peer's
    // may come first.
    QString sent;
    (void)QTest::qWaitFor([page, before, &sent] {
        const QList<PageMessage> &shown = page->messages();
        for (int i = before; i < shown.size() && sent.isEmpty(); ++i) {
            if (shown.at(i).flags & 2)
                sent = shown.at(i).msgId;
        }
        return !sent.isEmpty() && !page->isSendingPictures();
    }, 30000);
    return sent;
}

// A file or folder through the page's upload card; the id once it is sent.
inline QString sendFile(PersonChatDialog *page, const QString &path)
{
    QSignalSpy uploaded(page->view(), &StyleTextBrowser::sgnFileUploaded);
    page->onSendFile(path);
    if (!QTest::qWaitFor([&uploaded] { return uploaded.count() > 0; }, 30000))
        return QString();
    return uploaded.first().first().toString();
}

inline QTextFrame *frameOf(PersonChatDialog *page, const QString &msgId)
{
    for (QTextFrame *frame : page->view()->document()->rootFrame()->childFrames()) {
        if (frame->frameFormat().property(MsgId).toString() == msgId)
            return frame;
    }
    return nullptr;
}

// The anchor of a received card's link that saves without asking.
inline QString downloadHref(QTextFrame *frame)
{
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        for (auto f = it.currentBlock().begin(); !f.atEnd(); ++f) {
            LinkAnchor anchor;
            const QString href = f.fragment().charFormat().anchorHref();
            if (LinkAnchor::parse(QUrl(href), &anchor) && anchor.action == LinkDownload
                && anchor.fileLink().path == FileLinkData::SaveToDownloads)
                return href;
        }
    }
    return QString();
}

// Names of the pictures a message frame shows.
inline QStringList picturesIn(QTextFrame *frame)
{
    QStringList names;
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        for (auto f = it.currentBlock().begin(); !f.atEnd(); ++f) {
            const QTextCharFormat format = f.fragment().charFormat();
            if (format.isImageFormat())
                names << format.toImageFormat().name();
        }
    }
    return names;
}

// Where the client keeps the file of a message; empty while it has none.
inline QString localCopy(const QString &msgId)
{
    const QString path =
        queryValue("SELECT Local_Path FROM vel_Msg_Attach WHERE MSG_ID = ?", {msgId}).toString();
    return QFileInfo::exists(path) ? path : QString();
}

// Saves the card's file (or folder) into the download folder; its path.
inline QString download(PersonChatDialog *page, const QString &msgId)
{
    QTextFrame *frame = frameOf(page, msgId);
    const QString href = frame ? downloadHref(frame) : QString();
    if (href.isEmpty())
        return QString();
    page->view()->onOpenLink(QUrl(href));
    QString path;
    if (!QTest::qWaitFor([&] { return !(path = localCopy(msgId)).isEmpty(); }, 30000))
        return QString();
    return path;
}

// Forwards a received card to a person, through the page's forward signal
// and the picker it opens.
inline void forward(PersonChatDialog *page, const QString &msgId, const QString &to)
{
    QTextFrame *frame = frameOf(page, msgId);
    LinkAnchor anchor;
    if (!frame || !LinkAnchor::parse(QUrl(downloadHref(frame)), &anchor))
        return;
    whenModal<addMemberDlg>([to](addMemberDlg *picker) {
        picker->m_selectedKeys = QStringList{QStringLiteral("Person@") + to};
        picker->accept();
    });
    // By reference to the server's copy: the card's file without a local path.
    QJsonObject link = QJsonDocument::fromJson(anchor.data.toUtf8()).object();
    link.remove(QStringLiteral("path"));
    emit page->view()->sgnForward(QJsonDocument(link).toJson(QJsonDocument::Compact).toPercentEncoding());
}

// One line per message frame of the page: "frame <id> <side> <kind> <pictures>".
inline QStringList describe(PersonChatDialog *page)
{
    QStringList lines;
    for (QTextFrame *frame : page->view()->document()->rootFrame()->childFrames()) {
        const QTextFrameFormat format = frame->frameFormat();
        if (format.property(MsgId).toString().isEmpty())
            continue;
        lines << QStringLiteral("frame %1 %2 %3 %4")
                     .arg(format.property(MsgId).toString())
                     .arg(format.property(MsgSide).toInt())
                     .arg(format.property(MsgKind).toInt())
                     .arg(picturesIn(frame).size());
    }
    return lines;
}

// --- the child ---------------------------------------------------------------

inline void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Lines: "open <peer>", "text <peer> <text>", "picture <peer> <path>",
// "file <peer> <path>", "dump <peer>", "download <peer> <msgId>",
// "forward <peer> <msgId> <to>", "quit". Each answer ends with "end".
inline void runCommand(const QStringList &words)
{
    const QString command = words.value(0);
    PersonChatDialog *page = words.size() > 1 ? openPage(words.at(1)) : nullptr;
    if (command == QLatin1String("text"))
        say(QStringLiteral("id ") + sendText(page, words.mid(2).join(QLatin1Char(' '))));
    else if (command == QLatin1String("picture"))
        say(QStringLiteral("id ") + sendPicture(page, words.value(2)));
    else if (command == QLatin1String("file"))
        say(QStringLiteral("id ") + sendFile(page, words.value(2)));
    else if (command == QLatin1String("download"))
        say(QStringLiteral("path ") + download(page, words.value(2)));
    else if (command == QLatin1String("forward"))
        forward(page, words.value(2), words.value(3));
    else if (command == QLatin1String("dump") && page) {
        for (const QString &line : describe(page))
            say(line);
        for (const PageMessage &message : page->messages())
            say(QStringLiteral("copy %1 %2").arg(message.msgId, localCopy(message.msgId)));
    } else if (command == QLatin1String("quit")) {
        QCoreApplication::quit();
        return;
    }
    say(QStringLiteral("end"));
}

// Runs one line's action; runCommand below, or one that knows more lines.
using CommandRunner = void (*)(const QStringList &words);

inline int runChild(int argc, char **argv, quint16 port, const QString &account, const QString &password,
                    CommandRunner run = runCommand)
{
    VelApplication application(argc, argv);
    application.loadData(argc);
    QBaseMessageBox::setAnswerHandler([](QBaseMessageBox *) { return int(QDialog::Accepted); });
    keepTimersQuiet(application);
    application.settings()->setNetSetting(QStringLiteral("velmor.test"), QStringLiteral("127.0.0.1"), true, port);
    application.login(account, password, false);
    bool ready = QTest::qWaitFor([&] { return application.loginState() == VelApplication::LoggedIn; }, 20000);
    if (ready) {
        application.mainDialog()->setCurrentTab(MainDialog::RecentTab);
        ready = QTest::qWaitFor([] { return recentTab() != nullptr; }, 10000);
    }
    say(ready ? QStringLiteral("ready") : QStringLiteral("failed"));
    if (!ready)
        return 1;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input, run] {
        char buffer[4096];
        if (!std::fgets(buffer, sizeof buffer, stdin)) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        run(QString::fromUtf8(buffer).trimmed().split(QLatin1Char(' ')));
    });
    return application.exec();
}

// --- the parent ----------------------------------------------------------------

class Process
{
public:
    ~Process()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Logs the account in from a home of its own; false when it did not get there.
    bool start(const QString &home, quint16 port, const QString &account, const QString &password,
               const QString &platform = QStringLiteral("offscreen"))
    {
        launch(home, port, account, password, platform);
        return waitReady();
    }

    // start() in two halves, so that several peers log in at once.
    void launch(const QString &home, quint16 port, const QString &account, const QString &password,
                const QString &platform = QStringLiteral("offscreen"))
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        environment.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--chat-peer"), QString::number(port), account, password});
    }

    bool waitReady()
    {
        QStringList lines;
        return m_process.waitForStarted(10000) && readUntil(QStringLiteral("ready"), &lines, 60000);
    }

    // The lines of the answer before "end"; false when none came.
    bool ask(const QString &line, QStringList *answer = nullptr)
    {
        m_process.write((line + QLatin1Char('\n')).toUtf8());
        QStringList lines;
        return readUntil(QStringLiteral("end"), answer ? answer : &lines, 60000);
    }

    // The value of the answer's line "<key> <value>".
    QString value(const QString &line, const QString &key)
    {
        QStringList answer;
        ask(line, &answer);
        for (const QString &reply : qAsConst(answer)) {
            if (reply.startsWith(key + QLatin1Char(' ')))
                return reply.mid(key.size() + 1);
        }
        return QString();
    }

    bool quit()
    {
        m_process.write("quit\n");
        return QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, 15000)
            && m_process.exitStatus() == QProcess::NormalExit;
    }

private:
    bool readUntil(const QString &last, QStringList *lines, int timeoutMsecs)
    {
        return readChildLines(m_process, m_pending, timeoutMsecs, [&](const QString &line) {
            if (line == last)
                return ChildLine::End;
            if (line == QLatin1String("failed"))
                return ChildLine::Failed;
            lines->append(line);
            return ChildLine::More;
        });
    }

    QProcess m_process;
    QByteArray m_pending;
};

} // namespace ChatPeer

// A test main that runs the chat peer with the given actions when asked
// to, else the tests.
#define VEL_PEER_MAIN(TestObject, prepare, runner)                                                           \
    int main(int argc, char *argv[])                                                                      \
    {                                                                                                     \
        if (argc == 5 && qstrcmp(argv[1], "--chat-peer") == 0) {                                          \
            QStandardPaths::setTestModeEnabled(true);                                                     \
            prepareWebEngine();                                                                           \
            return ChatPeer::runChild(1, argv, quint16(QByteArray(argv[2]).toUInt()),                     \
                                      QString::fromUtf8(argv[3]), QString::fromUtf8(argv[4]), runner);    \
        }                                                                                                 \
        prepare;                                                                                          \
        VEL_APP_TEST_RUN(TestObject)                                                                      \
    }

#define VEL_CHAT_PEER_MAIN(TestObject, prepare) VEL_PEER_MAIN(TestObject, prepare, ChatPeer::runCommand)

#endif // CHATPEER_H
