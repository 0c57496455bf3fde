// The notice board of a client logged in to the test server: notices paged
// ten at a time from the stored rows, "browse" opening the filled address
// through an injected opener, and the read marks with the board's count.

#include "Chat/boardchatwidget.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/Store/messagestore.h"
#include "Data/baserecentnode.h"
#include "Data/recentmanager.h"
#include "Data/recentmodel.h"
#include "Data/webapplicationservice.h"
#include "Network/fieldbounds.h"
#include "Network/loginvalues.h"
#include "support/appsession.h"
#include "support/apptestmain.h"
#include "support/queryvalue.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTranslator>
#include <QUrlQuery>
#include <QWheelEvent>

#include <initializer_list>
#include <memory>

namespace {

// The key of the test server's first web application, once listed.
QString Board;
const QString Sender = QStringLiteral("U00002");
const QDateTime base(QDate(2024, 6, 3), QTime(10, 0));
const QString Link = QStringLiteral("[webserver]/app/notice.html?ssid=[ssid]&uid=[uid]&uname=[uname]&token=[token]");

QString noticeXml(const QString &title, const QString &desc = QStringLiteral("Details"),
                  const QString &url = Link)
{
    return QStringLiteral("<app_data><app_name>%1</app_name><title>%2</title><icon>i.png</icon>"
                          "<desc>%3</desc><url>%4</url></app_data>")
        .arg(Board, title.toHtmlEscaped(), desc.toHtmlEscaped(), url.toHtmlEscaped());
}

int unreadRows()
{
    return queryValue("SELECT COUNT(*) FROM vel_Msg_App WHERE App_ID = ? AND Msg_State = 1", {Board}).toInt();
}

// Turns the wheel down once with the column scrolled to its end.
void wheelDownAtEnd(BoardChatWidget *page)
{
    QScrollBar *bar = page->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QWidget *viewport = page->scrollArea()->viewport();
    QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

} // namespace

class TestNoticeBoard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void pagesOfTen();
    void browseOpensOnceReadAndCounts();
    void noticeAddresses_data();
    void noticeAddresses();
    void noticeFields_data();
    void noticeFields();
    void markingRead();
    void tabStopsAreNamed();
    void screenshots();

private:
    RecentManager *recent() const { return AppSession::directory()->recentManager(); }
    int count() const
    {
        return RecentModel::recentNode(recent()->getNode(RecentManager::Board, Board))->unreadCount;
    }
    // 25 unread notices, N00 the oldest; N11 and N10 share one time, across
    // the boundary of the second page.
    void seed();
    QStringList shownIds() const;

    AppSession m_session;
    std::unique_ptr<BoardChatWidget> m_page;
    QList<QUrl> m_opened;
};

void TestNoticeBoard::initTestCase()
{
    QVERIFY(m_session.login());
    WebApplicationService *web = AppSession::app()->webApplications();
    QTRY_VERIFY(!web->plugins().isEmpty());
    Board = web->plugins().firstKey();
    BoardItem::setOpener([this](const QUrl &url) { m_opened << url; });
}

void TestNoticeBoard::cleanupTestCase()
{
    BoardItem::setOpener(nullptr);
}

void TestNoticeBoard::seed()
{
    MessageStore &store = AppSession::app()->chatManager()->store();
    for (int i = 0; i < 25; ++i) {
        const QDateTime time = base.addSecs(i >= 11 ? i - 1 : i);
        store.notices().addApplicationLog(Sender, QStringLiteral("N%1").arg(i, 2, 10, QLatin1Char('0')), time,
                                          noticeXml(QStringLiteral("Notice %1").arg(i)), QStringLiteral("s"), QString(),
                                          Board);
    }
    recent()->updateItem(base.addSecs(30), RecentManager::Board, QStringLiteral("N24"), Board,
                         QStringLiteral("Notice 24"), 0);
    recent()->changeUnread(RecentManager::Board, Board, 25 - count());
}

void TestNoticeBoard::init()
{
    queryValue("DELETE FROM vel_Msg_App WHERE App_ID = ?", {Board});
    seed();
    m_page.reset(new BoardChatWidget(Board, *AppSession::app()->chatManager()));
    m_page->resize(460, 500);
    m_opened.clear();
}

void TestNoticeBoard::cleanup()
{
    m_page.reset();
    if (BaseNode *node = recent()->getNode(RecentManager::Board, Board))
        recent()->changeUnread(RecentManager::Board, Board, -RecentModel::recentNode(node)->unreadCount);
}

QStringList TestNoticeBoard::shownIds() const
{
    QStringList ids;
    for (const BoardItem *item : m_page->items())
        ids << item->msgId();
    return ids;
}

void TestNoticeBoard::pagesOfTen()
{
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    QStringList expected;
    for (int i = 24; i >= 0; --i)
        expected << QStringLiteral("N%1").arg(i, 2, 10, QLatin1Char('0'));
    QCOMPARE(shownIds(), expected.mid(0, 10));
    // Showing the page reads nothing.
    QCOMPARE(count(), 25);

    wheelDownAtEnd(m_page.get());
    QCOMPARE(shownIds(), expected.mid(0, 20));
    QVERIFY(m_page->hasMore());
    wheelDownAtEnd(m_page.get());
    QCOMPARE(shownIds(), expected);
    QVERIFY(!m_page->hasMore());
    wheelDownAtEnd(m_page.get());
    QCOMPARE(m_page->items().size(), 25);

    // A notice that arrives goes on top.
    m_page->addBoard(base.addSecs(60), QStringLiteral("N99"), QString(), noticeXml(QStringLiteral("New")), Sender, 1);
    QTRY_COMPARE(shownIds().first(), QStringLiteral("N99"));
    QVERIFY(!m_page->items().first()->isRead());
}

void TestNoticeBoard::browseOpensOnceReadAndCounts()
{
    BoardItem *newest = m_page->items().at(0);
    BoardItem *second = m_page->items().at(1);
    // Two presses before the token comes: the one token opens both, in order.
    QTest::mouseClick(newest->browseButton(), Qt::LeftButton);
    QTest::mouseClick(second->browseButton(), Qt::LeftButton);
    QTRY_COMPARE(m_opened.size(), 2);
    const LoginValues &login = AppSession::app()->loginValues();
    const QUrlQuery query(m_opened.first());
    QCOMPARE(m_opened.first().host(), QUrl(login.webServer).host());
    QCOMPARE(m_opened.first().path(), QStringLiteral("/app/notice.html"));
    QCOMPARE(query.queryItemValue("uid"), login.userId);
    QCOMPARE(query.queryItemValue("ssid"), login.siteId);
    QCOMPARE(query.queryItemValue("uname", QUrl::FullyDecoded), login.displayName);
    QVERIFY(!query.queryItemValue("token").isEmpty());
    QCOMPARE(QUrlQuery(m_opened.at(1)).queryItemValue("token"), query.queryItemValue("token"));

    QVERIFY(newest->isRead());
    QCOMPARE(newest->stateLabel()->text(), QStringLiteral("Readed"));
    QCOMPARE(queryValue("SELECT Msg_State FROM vel_Msg_App WHERE Msg_ID = 'N24'").toInt(), 0);
    QCOMPARE(count(), 23);
    QCOMPARE(unreadRows(), 23);

    // Once read it only opens.
    QTest::mouseClick(newest->browseButton(), Qt::LeftButton);
    QTRY_COMPARE(m_opened.size(), 3);
    QCOMPARE(count(), 23);
}

void TestNoticeBoard::noticeAddresses_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("opened"); // "token" stands for the web token; empty: nothing opens
    QTest::addColumn<QString>("appAddress"); // the board's application's address template
    // [host] and [port] stand for the web server's.
    QTest::newRow("web server") << "[webserver]/a?t=[token]" << "[webserver]/a?t=token" << "";
    QTest::newRow("web server written out") << "http://[host]:[port]/a?t=[token]"
                                            << "http://[host]:[port]/a?t=token" << "";
    QTest::newRow("web server gets every value") << "[webserver]/a?s=[ssid]&u=[uid]&n=[uname]&t=[token]"
                                                 << "[webserver]/a?s=S10001&u=U00001&n=[name]&t=token"
                                                 << "";
    QTest::newRow("other host gets none") << "https://elsewhere.example/a?t=[token]&u=[uid]"
                                          << "https://elsewhere.example/a?t=&u="
                                          << "";
    QTest::newRow("other host, the site id") << "https://elsewhere.example/a?s=[ssid]"
                                             << "https://elsewhere.example/a?s="
                                             << "";
    QTest::newRow("other host, the name") << "https://elsewhere.example/a?n=[uname]"
                                          << "https://elsewhere.example/a?n="
                                          << "";
    QTest::newRow("web server's host, another port") << "http://[host]:1/a?t=[token]&u=[uid]&n=[uname]"
                                                     << "http://[host]:1/a?t=&u=&n="
                                                     << "";
    QTest::newRow("web server's host and port, another scheme") << "https://[host]:[port]/a?t=[token]&s=[ssid]"
                                                                << "https://[host]:[port]/a?t=&s="
                                                                << "";
    QTest::newRow("web server as user info") << "http://[host]:[port]@elsewhere.example/a?u=[uid]&t=[token]"
                                             << "http://[host]:[port]@elsewhere.example/a?u=&t="
                                             << "";
    QTest::newRow("web server as user info, at sign encoded") << "http://[host]%40elsewhere.example/a?u=[uid]"
                                                              << ""
                                                              << "";
    QTest::newRow("id placed into the host") << "http://[uid]elsewhere.example/"
                                             << "http://elsewhere.example/"
                                             << "";
    QTest::newRow("name placed into the user info") << "http://[uname]@elsewhere.example/a"
                                                    << "http://@elsewhere.example/a"
                                                    << "";
    QTest::newRow("web server's host, default port") << "http://[host]/a?t=[token]" << "http://[host]/a?t=" << "";
    QTest::newRow("token placed into the host") << "http://[token]elsewhere.example/" << "http://elsewhere.example/"
                                                << "";
    QTest::newRow("token placed into the port") << "http://[host]:[token]/a" << "http://[host]:/a" << "";
    QTest::newRow("application's own address") << "https://apps.example/notice/7?t=[token]"
                                               << "https://apps.example/notice/7?t=token"
                                               << "https://apps.example/board.html?t=[token]";
    QTest::newRow("application's host, another port") << "https://apps.example:8443/notice/7?t=[token]&u=[uid]"
                                                      << "https://apps.example:8443/notice/7?t=&u="
                                                      << "https://apps.example/board.html?t=[token]";
    QTest::newRow("without placeholders") << "https://elsewhere.example/x" << "https://elsewhere.example/x" << "";
    QTest::newRow("script") << "javascript:alert([token])" << "" << "";
    QTest::newRow("file") << "file:///etc/passwd" << "" << "";
    QTest::newRow("empty") << "" << "" << "";
}

void TestNoticeBoard::noticeAddresses()
{
    QFETCH(QString, link);
    QFETCH(QString, opened);
    QFETCH(QString, appAddress);
    AppSession::app()->setWebToken(QStringLiteral("tok42"));
    const LoginValues &login = AppSession::app()->loginValues();
    const QUrl server(login.webServer);
    QVERIFY(server.port() > 0 && server.port() != 1);
    for (QString *text : {&link, &opened}) {
        text->replace(QLatin1String("[host]"), server.host())
            .replace(QLatin1String("[port]"), QString::number(server.port()));
    }
    opened.replace(QLatin1String("[webserver]"), login.webServer)
        .replace(QLatin1String("=token"), QLatin1String("=tok42"))
        .replace(QLatin1String("[name]"), QString::fromLatin1(QUrl::toPercentEncoding(login.displayName)));
    const QUrl url = BoardItem::noticeAddress(link, &login, appAddress);
    QCOMPARE(url.isValid(), !opened.isEmpty());
    if (url.isValid())
        QCOMPARE(url.toString(), QUrl(opened).toString());
}

void TestNoticeBoard::noticeFields_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("desc");
    QTest::addColumn<QString>("url");
    const QString long200 = QString(150, QLatin1Char('d')) + QString(50, QLatin1Char('e'));
    QTest::newRow("plain") << noticeXml("Hello", "World") << "Hello" << "World" << Link;
    QTest::newRow("200-character description") << noticeXml("T", long200) << "T" << QString(150, QLatin1Char('d'))
                                               << Link;
    QTest::newRow("last title wins, deeper and other-case ignored")
        << "<app_data><title>one</title><x><title>deep</title></x><Title>case</Title><title>two</title></app_data>"
        << "two" << "" << "";
    QTest::newRow("not well-formed") << "<app_data><title>one</title><desc>open" << "" << "" << "";
    const QString longLink = QStringLiteral("https://example.com/") + QString(FieldBounds::Address, QLatin1Char('a'));
    QTest::newRow("long title cut, long link dropped")
        << noticeXml(QString(FieldBounds::NoticeTitle + 50, QLatin1Char('t')), "d", longLink)
        << QString(FieldBounds::NoticeTitle, QLatin1Char('t')) << "d" << "";
    QTest::newRow("oversized notice shows empty")
        << noticeXml("T", QString(BoardItem::MaxNoticeChars, QLatin1Char('d'))) << "" << "" << "";
    QTest::newRow("markup shown as text") << noticeXml("<b>bold</b><img src=\"x\">", "<a href=\"y\">link</a>")
                                          << "<b>bold</b><img src=\"x\">" << "<a href=\"y\">link</a>" << Link;
}

void TestNoticeBoard::noticeFields()
{
    QFETCH(QString, xml);
    QFETCH(QString, title);
    QFETCH(QString, desc);
    QFETCH(QString, url);
    BoardItem item(Board, QStringLiteral("X1"), QString(), xml, Sender, base, false, *AppSession::app()->chatManager());
    QCOMPARE(item.titleLabel()->text(), title);
    QCOMPARE(item.descriptionLabel()->text(), desc);
    QCOMPARE(item.link(), url);
    for (const QLabel *label :
         std::initializer_list<const QLabel *>{item.titleLabel(), item.descriptionLabel(), item.senderLabel()})
        QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY(item.senderLabel()->text().endsWith(QStringLiteral("  2024-06-03")));
}

void TestNoticeBoard::markingRead()
{
    // One card from its context menu: the row and the count.
    BoardItem *card = m_page->items().at(2);
    card->setReaded();
    QVERIFY(card->isRead());
    QCOMPARE(count(), 24);
    QCOMPARE(queryValue("SELECT Msg_State FROM vel_Msg_App WHERE Msg_ID = 'N22'").toInt(), 0);
    card->setReaded();
    QCOMPARE(count(), 24);

    // The whole board, loaded or not: the count drops by the rows changed.
    QSignalSpy readSignals(m_page->items().at(0), &BoardItem::sgnReaded);
    m_page->setReaded();
    QCOMPARE(unreadRows(), 0);
    QCOMPARE(count(), 0);
    QCOMPARE(readSignals.size(), 1);
    for (const BoardItem *item : m_page->items())
        QCOMPARE(item->stateLabel()->text(), QStringLiteral("Readed"));
    m_page->setReaded();
    QCOMPARE(count(), 0);
}

// By keyboard the page is its notices' buttons, each named after its
// notice, and every stop has a name.
void TestNoticeBoard::tabStopsAreNamed()
{
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    m_page->activateWindow();
    QPushButton *first = m_page->items().at(0)->browseButton();
    first->setFocus(Qt::TabFocusReason);
    QSet<QString> names;
    // Forward through the notices, then back past the first one.
    const Qt::Key keys[] = {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Backtab,
                            Qt::Key_Backtab, Qt::Key_Backtab};
    for (Qt::Key key : keys) {
        QWidget *stop = m_page->focusWidget();
        QVERIFY(stop);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(stop);
        const QString name = iface ? iface->text(QAccessible::Name) : QString();
        QVERIFY2(!name.isEmpty(), stop->metaObject()->className());
        // The column of notices is no stop of its own between its buttons.
        QVERIFY(!qobject_cast<QScrollArea *>(stop));
        if (qobject_cast<QPushButton *>(stop))
            names << name;
        QTest::keyClick(stop, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    }
    // Back past the first notice: a named control, not the column itself.
    QWidget *before = m_page->focusWidget();
    QVERIFY(before);
    QVERIFY2(!qobject_cast<QScrollArea *>(before), before->metaObject()->className());
    QVERIFY(names.contains(QStringLiteral("Browse \"Notice 24\"")));
    QVERIFY2(names.size() >= 2, qPrintable(QStringList(names.values()).join(QLatin1Char('|'))));
}

void TestNoticeBoard::screenshots()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QVERIFY(QDir().mkpath(folder));
    m_page->items().at(1)->setReaded();
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    QVERIFY(m_page->grab().save(folder + QStringLiteral("/noticeboard.png")));

    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/Velmor5.qm")));
    QCoreApplication::installTranslator(&chinese);
    BoardChatWidget page(Board, *AppSession::app()->chatManager());
    QCoreApplication::removeTranslator(&chinese);
    page.resize(460, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(page.items().at(0)->browseButton()->text(), QStringLiteral("浏览"));
    QVERIFY(page.grab().save(folder + QStringLiteral("/noticeboard-zh.png")));
}

VEL_APP_TEST_MAIN(TestNoticeBoard)
#include "tst_noticeboard.moc"
