// Chat pages that open by themselves at start-up, over three lifetimes of the
// application on one data folder: the group the user owns and wrote in last
// opens at the next login with the owner's header and tool bar buttons and
// the owner crowned at the head of the member list; a one-to-one page that
// opens at login offers no "Add to friend" for a contact. Both learn their
// owner and contacts only after the page was built.
//
// Each lifetime is a child process of this test in client mode (one
// application object a process); the test server lives in the parent.
#include "Chat/chatcomposer.h"
#include "Chat/chatmanager.h"
#include "Chat/groupchatdialog.h"
#include "Chat/groupmemberpanel.h"
#include "Chat/groupproxymodel.h"
#include "Chat/personchatdialog.h"
#include "Data/appsettings.h"
#include "Data/basemodel.h"
#include "Data/contactsmanager.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Data/organizationmanager.h"
#include "Data/orgdepnode.h"
#include "Group/groupmanager.h"
#include "Network/commonsocket.h"
#include "Network/memberrole.h"
#include "Text/inputtextbrowser.h"
#include "Tool/qbasemessagebox.h"
#include "Workstation/basetoolbutton.h"
#include "Workstation/tabwidget_recent.h"
#include "testserver.h"
#include "velapplication.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

const QString Anna = QStringLiteral("U00002"); // demo2, a contact of demo

// --- client mode -------------------------------------------------------------

VelApplication *app()
{
    return VelApplication::instance();
}

void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

int stateOf(const char *table, const QString &msgId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT Msg_State FROM %1 WHERE Msg_ID = ?").arg(QLatin1String(table)));
    query.addBindValue(msgId);
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

// Types into the page and waits until the server has taken the message.
bool sendOn(BaseChatWidget *page, const char *table)
{
    page->composer()->input()->setPlainText(QStringLiteral("before the restart"));
    page->onSendMessageButtonClicked();
    const QString msgId = page->messages().last().msgId;
    return QTest::qWaitFor([table, msgId] { return stateOf(table, msgId) != int(ChatManager::Sending); }, 10000);
}

// "group": creates a group of the user and Anna and writes in it.
void makeGroup()
{
    QSignalSpy chats(app()->chatManager(), &ChatManager::sgnSetChat);
    app()->socket()->addGroupCreatePacket(0, QStringLiteral("Restart"), QString(), QString(),
                                          Anna + QStringLiteral(";Anna Becker"), app()->loginValues().siteId, 2);
    if (!QTest::qWaitFor([&chats] { return chats.count() > 0; }, 10000)) {
        say(QStringLiteral("timeout"));
        return;
    }
    const QString id = chats.first().at(1).toString();
    tabWidget_Recent::m_recent->CreateChat(BaseNode::Group, id);
    GroupChatDialog *page = tabWidget_Recent::m_recent->getGroupDialog(id);
    say(page && sendOn(page, "vel_Msg_Group") ? QStringLiteral("group ") + id : QStringLiteral("timeout"));
}

// "person <id>": writes to the person.
void writeTo(const QString &userId)
{
    tabWidget_Recent::m_recent->CreateChat(BaseNode::Person, userId);
    PersonChatDialog *page = tabWidget_Recent::m_recent->getPersonDialog(userId);
    say(page && sendOn(page, "vel_Msg") ? QStringLiteral("ok") : QStringLiteral("timeout"));
}

// "dump": the page on screen once its group's owner and members are in.
// Lines "page <kind> <id>", "addUsers <0|1>", "sticky <0|1>", "head <id> <role>",
// "addContact <0|1>".
void dump()
{
    tabWidget_Recent *tab = tabWidget_Recent::m_recent;
    const QStringList current = tab ? tab->getCurrentChatId().split(QLatin1Char('@')) : QStringList();
    if (current.size() < 2) {
        say(QStringLiteral("end"));
        return;
    }
    say(QStringLiteral("page %1 %2").arg(current.at(0), current.at(1)));
    if (GroupChatDialog *group = tab->getGroupDialog(current.at(1))) {
        GroupManager *groups = app()->dataManager()->groupManager();
        GroupMemberPanel *panel = group->memberPanel();
        // The group list and the member list, in whatever order they come.
        QTest::qWaitFor([groups, panel, group] {
            const GroupData *record = groups->groupData(group->chatId());
            return record && !record->ownerId().isEmpty() && panel->listProxy()->rowCount() > 1;
        }, 10000);
        QTest::qWait(200);
        say(QStringLiteral("addUsers %1").arg(int(!group->addUsersButton()->isHidden())));
        say(QStringLiteral("sticky %1").arg(int(!group->stickyButton()->isHidden())));
        const QModelIndex head = panel->listProxy()->index(0, 0);
        say(QStringLiteral("head %1 %2").arg(head.data(IdRole).toString()).arg(head.data(MemberRoleRole).toInt()));
    } else if (PersonChatDialog *person = tab->getPersonDialog(current.at(1))) {
        say(QStringLiteral("addContact %1").arg(int(!person->addContactButton()->isHidden())));
    }
    say(QStringLiteral("end"));
}

int runClient(int argc, char **argv, quint16 port, const QString &account, const QString &password)
{
    VelApplication application(argc, argv);
    application.loadData(argc);
    QBaseMessageBox::setAnswerHandler([](QBaseMessageBox *) { return int(QDialog::Accepted); });
    VelApplication::Timing timing;
    timing.idleMsecs = 3600 * 1000;
    timing.watchdogMsecs = 3600 * 1000;
    application.setTiming(timing);
    app()->settings()->setNetSetting(QStringLiteral("velmor.test"), QStringLiteral("127.0.0.1"), true, port);
    app()->login(account, password, false);
    DataManager *data = app()->dataManager();
    const bool ready = QTest::qWaitFor([] { return app()->loginState() == VelApplication::LoggedIn; }, 10000)
        && QTest::qWaitFor([data] { return !data->contactsManager()->categoryMap().isEmpty(); }, 10000)
        && QTest::qWaitFor([data] { return !data->groupManager()->groupRegistry().isEmpty(); }, 10000)
        && QTest::qWaitFor([] { return tabWidget_Recent::m_recent != nullptr; }, 10000);
    say(ready ? QStringLiteral("ready") : QStringLiteral("failed"));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char buffer[4096];
        if (!std::fgets(buffer, sizeof buffer, stdin)) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        const QStringList words = QString::fromUtf8(buffer).trimmed().split(QLatin1Char(' '));
        if (words.first() == QLatin1String("dump"))
            dump();
        else if (words.first() == QLatin1String("group"))
            makeGroup();
        else if (words.first() == QLatin1String("person") && words.size() == 2)
            writeTo(words.at(1));
        else if (words.first() == QLatin1String("quit"))
            QCoreApplication::quit();
    });
    return application.exec();
}

} // namespace

// --- test mode -----------------------------------------------------------------

class TestPageRestart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void pagesOpenedAtLoginKnowTheUsersRole();

private:
    bool start(const QString &home);
    // The lines the client answers up to (not including) the last one.
    bool ask(const QString &line, const QString &last, QStringList *reply);
    bool readUntil(const QString &last, QStringList *lines, int timeoutMsecs = 60000);
    bool quit();

    TestServer m_server;
    QProcess m_client;
    QByteArray m_pending;
};

void TestPageRestart::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

void TestPageRestart::cleanup()
{
    if (m_client.state() != QProcess::NotRunning) {
        m_client.kill();
        m_client.waitForFinished(5000);
    }
}

bool TestPageRestart::start(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    m_client.setProcessEnvironment(environment);
    m_client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_pending.clear();
    m_client.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--client"), QString::number(m_server.messagingPort()), QStringLiteral("demo"),
                    QStringLiteral("demo123")});
    QStringList lines;
    return m_client.waitForStarted(10000) && readUntil(QStringLiteral("ready"), &lines);
}

bool TestPageRestart::readUntil(const QString &last, QStringList *lines, int timeoutMsecs)
{
    QDeadlineTimer deadline(timeoutMsecs);
    for (;;) {
        m_pending += m_client.readAllStandardOutput();
        int newline;
        while ((newline = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(newline));
            m_pending.remove(0, newline + 1);
            if (line.startsWith(last))
                return lines->append(line), true;
            if (line == QLatin1String("failed") || line == QLatin1String("timeout")) {
                qWarning() << "client says" << line;
                return false;
            }
            lines->append(line);
        }
        if (deadline.hasExpired() || m_client.state() == QProcess::NotRunning)
            return false;
        // The server lives on this thread: keep its loop turning.
        QTest::qWait(20);
    }
}

bool TestPageRestart::ask(const QString &line, const QString &last, QStringList *reply)
{
    m_client.write((line + QLatin1Char('\n')).toUtf8());
    return readUntil(last, reply);
}

bool TestPageRestart::quit()
{
    m_client.write("quit\n");
    return QTest::qWaitFor([this] { return m_client.state() == QProcess::NotRunning; }, 15000)
        && m_client.exitStatus() == QProcess::NormalExit && m_client.exitCode() == 0;
}

void TestPageRestart::pagesOpenedAtLoginKnowTheUsersRole()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString me = m_server.company().account(QStringLiteral("demo"))->userId;

    // First lifetime: the user makes a group and writes in it last.
    QVERIFY(start(home.path()));
    QStringList reply;
    QVERIFY(ask(QStringLiteral("group"), QStringLiteral("group "), &reply));
    const QString group = reply.last().section(QLatin1Char(' '), 1);
    QVERIFY(!group.isEmpty());
    QVERIFY(quit());

    // Second: the group's page opens by itself, owned.
    QVERIFY(start(home.path()));
    reply.clear();
    QVERIFY(ask(QStringLiteral("dump"), QStringLiteral("end"), &reply));
    QCOMPARE(reply, (QStringList{QStringLiteral("page Group ") + group, "addUsers 1", "sticky 1",
                                 QStringLiteral("head %1 %2").arg(me).arg(int(MemberRole::Owner)), "end"}));
    reply.clear();
    QVERIFY(ask(QStringLiteral("person ") + Anna, QStringLiteral("ok"), &reply));
    QVERIFY(quit());

    // Third: the contact's page opens by itself, without "Add to friend".
    QVERIFY(start(home.path()));
    reply.clear();
    QVERIFY(ask(QStringLiteral("dump"), QStringLiteral("end"), &reply));
    QCOMPARE(reply, (QStringList{QStringLiteral("page Person ") + Anna, "addContact 0", "end"}));
    QVERIFY(quit());
}

int main(int argc, char **argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--client") == 0) {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        return runClient(1, argv, quint16(QByteArray(argv[2]).toUInt()), QString::fromUtf8(argv[3]),
                         QString::fromUtf8(argv[4]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TestPageRestart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pagerestart.moc"
