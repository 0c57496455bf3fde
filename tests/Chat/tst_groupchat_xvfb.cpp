// Three members of one group talk through real group pages on an X server:
// "demo" (an administrator) in this process, "demo2" (the owner) and "clear"
// in two child processes of this test, all logged in to the loopback test
// server. Each page shows the others' messages in order under their names, a
// mention raises the mentioned member's bar, the owner's pin stays on top of
// the others' pages (a plain member's does not), and this page is saved with
// its member panel open.
#include "Chat/chatcomposer.h"
#include "Chat/Engine/chatmanager.h"
#include "Network/memberrole.h"
#include "Text/inputtextbrowser.h"
#include "Text/styletextbrowser.h"
#include "grouprelay.h"
#include "support/grouppeer.h"
#include "support/runningapp.h"
#include "support/screenshots.h"
#include "support/textrecorder.h"
#include "testserver.h"
#include "Tool/searchlineedit.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QToolButton>

namespace {

const QString Me = QStringLiteral("U00001");    // demo, 林晓明
const QString Anna = QStringLiteral("U00002");  // demo2, Anna Becker, the owner
const QString Clear = QStringLiteral("U00003"); // clear, 陈静

} // namespace

class TestGroupChatX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void messagesReachEveryPageInOrder();
    void mentionRaisesTheMentionedMembersBar();
    void onlyTheOwnersPinStaysOnTop();
    void memberPanelsShowRolesAndPresence();
    void pageWithMemberPanel();
    void memberSearchPromptFitsItsBox();

private:
    // The peer's description of its group page once it holds the line
    // (by its start) or, with an empty start, at once.
    QStringList peerShows(ChatPeer::Process &peer, const QString &start = QString());
    // Waits until every page shows the message.
    bool everyPageShows(const QString &msgId);

    TestServer m_server;
    QTemporaryDir m_annaHome;
    QTemporaryDir m_clearHome;
    ChatPeer::Process m_anna;
    ChatPeer::Process m_clear;
    QString m_group;
    GroupChatDialog *m_page = nullptr;
    QStringList m_sent; // "<sender name>: <text>" in the order sent
    QString m_mentionBar;
};

void TestGroupChatX11::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (runs under xvfb-run)");
    QBaseMessageBox::setAnswerHandler([](QBaseMessageBox *) { return int(QDialog::Accepted); });
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    // A group of just the three, one of each role, before anybody logs in.
    Company::Group trio;
    trio.name = QStringLiteral("Release crew");
    trio.ownerId = Anna;
    trio.members = {{Anna, QString(), MemberRole::Member},
                    {Me, QString(), MemberRole::Admin},
                    {Clear, QString(), MemberRole::Member}};
    m_group = m_server.company().addGroup(trio).id;

    m_anna.launch(m_annaHome.path(), m_server.messagingPort(), QStringLiteral("demo2"), QStringLiteral("demo123"),
                  QStringLiteral("xcb"));
    m_clear.launch(m_clearHome.path(), m_server.messagingPort(), QStringLiteral("clear"), QStringLiteral("clear123"),
                   QStringLiteral("xcb"));
    QVERIFY(logInToConversations(m_server));
    QVERIFY(m_anna.waitReady());
    QVERIFY(m_clear.waitReady());

    MainDialog *main = app()->mainDialog();
    main->resize(900, 640);
    m_page = GroupPeer::openPage(m_group);
    QVERIFY(m_page);
    QTRY_VERIFY(m_page->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(main));
    for (ChatPeer::Process *peer : {&m_anna, &m_clear})
        QCOMPARE(peer->value(QStringLiteral("group-open ") + m_group, QStringLiteral("open")), m_group);
    // Everybody's member list is in, so names and mentions are known.
    QTRY_COMPARE(m_page->memberPanel()->listProxy()->rowCount(), 3);
    for (ChatPeer::Process *peer : {&m_anna, &m_clear}) {
        const QStringList dump = peerShows(*peer, QStringLiteral("member "));
        QCOMPARE(GroupPeer::linesOf(dump, QStringLiteral("member")).size(), 3);
    }
}

void TestGroupChatX11::cleanupTestCase()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QVERIFY(m_anna.quit());
        QVERIFY(m_clear.quit());
    }
    QBaseMessageBox::setAnswerHandler({});
}

QStringList TestGroupChatX11::peerShows(ChatPeer::Process &peer, const QString &start)
{
    QStringList dump;
    // The caller's checks say what was missing when this runs out.
    (void)QTest::qWaitFor([&] {
        dump.clear();
        peer.ask(QStringLiteral("group-dump ") + m_group, &dump);
        if (start.isEmpty())
            return true;
        for (const QString &line : qAsConst(dump)) {
            if (line.startsWith(start))
                return true;
        }
        return false;
    }, 30000);
    return dump;
}

bool TestGroupChatX11::everyPageShows(const QString &msgId)
{
    const QString line = QStringLiteral("message ") + msgId + QLatin1Char(' ');
    if (!QTest::qWaitFor([&] { return GroupPeer::describe(m_page).join('\n').contains(line); }, 30000))
        return false;
    for (ChatPeer::Process *peer : {&m_anna, &m_clear}) {
        if (!peerShows(*peer, line).join('\n').contains(line))
            return false;
    }
    return true;
}

void TestGroupChatX11::messagesReachEveryPageInOrder()
{
    // Typed into this window and sent with the button.
    InPutTextBrowser *input = m_page->composer()->input();
    QTest::mouseClick(input->viewport(), Qt::LeftButton);
    QTest::keyClicks(input, QStringLiteral("Good morning, team"));
    QTest::mouseClick(m_page->sendButton(), Qt::LeftButton);
    const QString mine = m_page->messages().last().msgId;
    QTRY_COMPARE(m_page->messages().last().state, int(ChatManager::ReadElsewhere));
    QVERIFY(everyPageShows(mine));
    m_sent << QStringLiteral("林晓明: Good morning, team");

    // Each sends once the one before is on every page, so all agree on the order.
    const QString fromAnna = m_anna.value(QStringLiteral("group-text ") + m_group
                                              + QStringLiteral(" Morning! The build is green."),
                                          QStringLiteral("id"));
    QVERIFY(!fromAnna.isEmpty());
    QVERIFY(everyPageShows(fromAnna));
    // On its sender's page: an own bubble the server took.
    const QString taken = QStringLiteral("message %1 %2 %3 %4\t")
                              .arg(fromAnna, Anna)
                              .arg(int(SideOwn))
                              .arg(int(ChatManager::ReadElsewhere));
    QVERIFY2(peerShows(m_anna, taken).join('\n').contains(taken), qPrintable(peerShows(m_anna).join('\n')));
    m_sent << QStringLiteral("Anna Becker: Morning! The build is green.");
    const QString fromClear = m_clear.value(QStringLiteral("group-text ") + m_group
                                                + QStringLiteral(" 早上好，我来看评审。"),
                                            QStringLiteral("id"));
    QVERIFY(!fromClear.isEmpty());
    QVERIFY(everyPageShows(fromClear));
    m_sent << QStringLiteral("陈静: 早上好，我来看评审。");

    QCOMPARE(GroupPeer::conversation(GroupPeer::describe(m_page)), m_sent);
    for (ChatPeer::Process *peer : {&m_anna, &m_clear})
        QCOMPARE(GroupPeer::conversation(peerShows(*peer)), m_sent);
    // Open pages read what they show once their window is in front; the
    // three windows share one screen, so each comes in front in turn.
    QWidget *main = m_page->window();
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    QTRY_VERIFY(m_server.groups().message(fromAnna)->readBy.contains(Me));
    QCOMPARE(m_anna.value(QStringLiteral("group-front ") + m_group, QStringLiteral("front")), QStringLiteral("yes"));
    QTRY_VERIFY(m_server.groups().message(mine)->readBy.contains(Anna));
    QCOMPARE(m_clear.value(QStringLiteral("group-front ") + m_group, QStringLiteral("front")), QStringLiteral("yes"));
    QTRY_VERIFY(m_server.groups().message(fromAnna)->readBy.contains(Clear));
}

void TestGroupChatX11::mentionRaisesTheMentionedMembersBar()
{
    // "clear" picks this user from the mention completion ("lin" of linxiaoming).
    const QString mention = m_clear.value(QStringLiteral("group-mention ") + m_group
                                              + QStringLiteral(" lin 请看一下发布说明。"),
                                          QStringLiteral("id"));
    QVERIFY(!mention.isEmpty());
    QVERIFY(everyPageShows(mention));
    m_sent << QStringLiteral("陈静: @林晓明 请看一下发布说明。");
    QCOMPARE(GroupPeer::conversation(GroupPeer::describe(m_page)).last(), m_sent.last());

    m_mentionBar = QStringLiteral("%1 %2\t@林晓明 请看一下发布说明。").arg(int(ChatAtWidget::Mention)).arg(mention);
    QTRY_COMPARE(GroupPeer::linesOf(GroupPeer::describe(m_page), QStringLiteral("bar")), QStringList{m_mentionBar});
    QVERIFY(m_page->bars().first()->isVisible());
    // Nobody else was mentioned.
    for (ChatPeer::Process *peer : {&m_anna, &m_clear})
        QCOMPARE(GroupPeer::linesOf(peerShows(*peer), QStringLiteral("bar")), QStringList());
}

void TestGroupChatX11::onlyTheOwnersPinStaysOnTop()
{
    // A plain member's client that sends the pin anyway: a message, on top nowhere.
    const QString refused = m_clear.value(
        QStringLiteral("group-pin ") + m_group + QStringLiteral(" Look here, everybody"), QStringLiteral("id"));
    QVERIFY(!refused.isEmpty());
    QVERIFY(everyPageShows(refused));
    m_sent << QStringLiteral("陈静: Look here, everybody");
    QCOMPARE(GroupPeer::linesOf(GroupPeer::describe(m_page), QStringLiteral("bar")), QStringList{m_mentionBar});
    QCOMPARE(GroupPeer::linesOf(peerShows(m_anna), QStringLiteral("bar")), QStringList());

    // The owner pins through the page's button.
    const QString pin = m_anna.value(QStringLiteral("group-pin ") + m_group
                                         + QStringLiteral(" Release freeze starts Friday 18:00"),
                                     QStringLiteral("id"));
    QVERIFY(!pin.isEmpty());
    QVERIFY(everyPageShows(pin));
    m_sent << QStringLiteral("Anna Becker: Release freeze starts Friday 18:00");
    const QString bar =
        QStringLiteral("%1 %2\tRelease freeze starts Friday 18:00").arg(int(ChatAtWidget::StickyTop)).arg(pin);
    QTRY_COMPARE(GroupPeer::linesOf(GroupPeer::describe(m_page), QStringLiteral("bar")),
                 (QStringList{m_mentionBar, bar}));
    const QStringList clearSees = peerShows(m_clear, QStringLiteral("bar ") + bar);
    QCOMPARE(GroupPeer::linesOf(clearSees, QStringLiteral("bar")), QStringList{bar});
    // The pinning page adds no bar of its own.
    const QStringList annaSees = peerShows(m_anna);
    QCOMPARE(GroupPeer::linesOf(annaSees, QStringLiteral("bar")), QStringList());

    QCOMPARE(GroupPeer::conversation(GroupPeer::describe(m_page)), m_sent);
    QCOMPARE(GroupPeer::conversation(annaSees), m_sent);
    QCOMPARE(GroupPeer::conversation(clearSees), m_sent);
}

void TestGroupChatX11::memberPanelsShowRolesAndPresence()
{
    // Owner, administrator, member; all three online.
    const QStringList expected{
        QStringLiteral("%1 %2 %3\tAnna Becker").arg(Anna).arg(int(MemberRole::Owner)).arg(int(PersonData::Online)),
        QStringLiteral("%1 %2 %3\t林晓明").arg(Me).arg(int(MemberRole::Admin)).arg(int(PersonData::Online)),
        QStringLiteral("%1 %2 %3\t陈静").arg(Clear).arg(int(MemberRole::Member)).arg(int(PersonData::Online))};
    QTRY_COMPARE(GroupPeer::linesOf(GroupPeer::describe(m_page), QStringLiteral("member")), expected);
    for (ChatPeer::Process *peer : {&m_anna, &m_clear}) {
        QStringList members;
        (void)QTest::qWaitFor([&] {
            return (members = GroupPeer::linesOf(peerShows(*peer), QStringLiteral("member"))) == expected;
        }, 30000);
        QCOMPARE(members, expected);
    }
}

void TestGroupChatX11::pageWithMemberPanel()
{
    QTest::mouseClick(m_page->membersButton(), Qt::LeftButton);
    QTRY_VERIFY(m_page->memberOverlay()->isVisible());
    m_page->view()->scrollToBottom();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/groupchat.png");
    QVERIFY(app()->mainDialog()->grab().save(file));
    qInfo("group page screenshot: %s", qPrintable(QDir(file).absolutePath()));
    // A press left of the member column closes the panel.
    QTest::mouseClick(m_page->memberOverlay(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QVERIFY(m_page->memberOverlay()->isHidden());
}

// The member search's prompt stays inside its box, cut with "…" where the
// box is too narrow for it (a larger desktop font, a longer translation),
// short of the room kept for the clear button.
void TestGroupChatX11::memberSearchPromptFitsItsBox()
{
    MainDialog *main = app()->mainDialog();
    const QSize before = main->size();
    SearchLineEdit *field = m_page->memberPanel()->searchField();
    const QString english = field->m_promptText;
    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/Velmor5.qm")));
    const QString translated = chinese.translate("GroupMemberPanel", "Search members");
    QVERIFY(!translated.isEmpty());
    const QFont font = field->font();
    QFont large = font;
    large.setPointSizeF(font.pointSizeF() * 1.8);
    auto restore = qScopeGuard([&] {
        field->setFont(font);
        field->setPromptText(english);
        main->resize(before);
    });

    struct Case
    {
        QSize window;
        QString prompt;
        QFont font;
        const char *name;
        bool whole; // the box has room for all of it
    };
    const Case cases[] = {{QSize(1600, 1000), english, font, "1600x1000", true},
                          {QSize(800, 600), english, font, "800x600", true},
                          {QSize(800, 600), translated, font, "800x600-zh", true},
                          {QSize(800, 600), english, large, "800x600-large", false},
                          {QSize(800, 600), translated, large, "800x600-zh-large", true}};
    for (const Case &c : cases) {
        main->resize(c.window);
        field->setPromptText(c.prompt);
        field->setFont(c.font);
        if (m_page->memberOverlay()->isHidden())
            QTest::mouseClick(m_page->membersButton(), Qt::LeftButton);
        QTRY_VERIFY(m_page->memberOverlay()->isVisible());
        QVERIFY(!field->hasFocus() && field->text().isEmpty());
        QVERIFY(main->grab().save(screenshotFolder() + QStringLiteral("/groupchat-members-%1.png").arg(c.name)));
        TextRecorder drawn;
        field->render(&drawn);
        const QString shown = drawn.texts().join(QString());
        QRectF area;
        for (const QRectF &part : drawn.textAreas())
            area |= part;
        const QString message =
            QStringLiteral("%1: \"%2\" ends at %3 of %4").arg(c.name, shown).arg(area.right()).arg(field->width());
        if (c.whole)
            QVERIFY2(shown == c.prompt, qPrintable(message));
        else
            QVERIFY2(shown.endsWith(QChar(0x2026)) && c.prompt.startsWith(shown.chopped(1)), qPrintable(message));
        QVERIFY2(area.right() <= field->width() - field->textMargins().right(), qPrintable(message));
    }
}

VEL_GROUP_PEER_MAIN(TestGroupChatX11, useX11WhenDisplayed())
#include "tst_groupchat_xvfb.moc"
