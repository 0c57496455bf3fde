/*
 * Opens address windows through the static open calls and checks which window results, what
 * address its page asks for, its size, its title and when it goes away. Tests that need only an
 * address use a dead loopback port; those about downloads and tokens run small web servers inside
 * the test process and read back what was requested. Windows are found again by key or among the
 * top-level widgets. Message boxes are answered by a handler set before each test, and cleanup
 * closes the round by deleting the windows left over and checking that the key map is empty.
 */
#include "Tool/qbasemessagebox.h"
#include "Tool/urlview.h"
#include "support/apptestmain.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QPushButton>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineDownloadItem>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

// Nothing listens there, so pages fail fast and nothing leaves the machine.
QUrl localUrl(const QString &path)
{
    return QUrl(QStringLiteral("http://127.0.0.1:9/") + path);
}

// Hidden windows count too, since Qt lists top-level widgets whether shown or not. A closed window
// therefore stays in the result until it is really deleted.
QList<UrlView *> openWindows()
{
    QList<UrlView *> views;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *view = qobject_cast<UrlView *>(widget))
            views << view;
    }
    return views;
}

// Reads the address asked for, not the one loaded, so it works although the dead port never
// delivers a page. The view must already hold its web view, because the lookup result is used
// unchecked.
QUrl requestedUrl(UrlView *view)
{
    return view->findChild<QWebEngineView *>()->page()->requestedUrl();
}

QPoint centredTopLeft(const QSize &size)
{
    // Uses the full screen, not the area left by panels. QRect::center() rounds down: on an
    // 800x600 screen it is (399, 299), so a 600x450 window belongs at (99, 74).
    const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
    return QPoint(centre.x() - size.width() / 2, centre.y() - size.height() / 2);
}

// A loopback web server of a few pages, logging every target asked for.
class PageServer : public QTcpServer
{
public:
    PageServer()
    {
        // With no port given the system picks a free one, so two servers can run side by side;
        // base() reports the port chosen.
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, hence the loop until none is
            // left.
            while (QTcpSocket *socket = nextPendingConnection()) {
                // The socket is the context object, so the lambda cannot run once the socket is
                // deleted.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    // The path starts with a slash and has no query, since answer() cuts the query off before
    // looking it up. Setting a path again replaces its page.
    void setPage(const QByteArray &path, const QByteArray &type, const QByteArray &body)
    {
        m_pages.insert(path, qMakePair(type, body));
    }
    // Kept in order of arrival with their query, and also for paths that have no page, so a
    // request answered with 404 still shows up here.
    QList<QByteArray> targets;
    QList<QByteArray> heads; // of every request, with its headers

private:
    void answer(QTcpSocket *socket)
    {
        // A request may arrive in pieces, so they are gathered per socket until the blank line
        // that ends the headers. The reference points into the hash and must not be used after the
        // remove() below.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        // "GET /app?uid=u1 HTTP/1.1" split at blanks gives "/app?uid=u1" at index 1; value()
        // yields an empty target instead of asserting when there is no such part.
        const QByteArray target = buffer.split(' ').value(1);
        targets << target;
        heads << buffer.left(buffer.indexOf("\r\n\r\n"));
        const QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
        const bool known = m_pages.contains(path);
        const QPair<QByteArray, QByteArray> page = m_pages.value(path, qMakePair(QByteArray("text/plain"), QByteArray()));
        socket->write(QByteArray(known ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") + "Content-Type: " + page.first
                      + "\r\nContent-Length: " + QByteArray::number(page.second.size())
                      + "\r\nConnection: close\r\n\r\n" + page.second);
        // Closes only after the pending bytes are written, so the answer is not cut short.
        socket->disconnectFromHost();
        m_buffers.remove(socket);
    }

    QHash<QByteArray, QPair<QByteArray, QByteArray>> m_pages;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each one and around
// each row of a _data() table, so no window or recorded box carries over between rows.
class TestUrlView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void navigatingOpenReusesWindowOfKey();
    void titledOpenOnlyActivatesOpenKey();
    void titledOpenSizes_data();
    void titledOpenSizes();
    void emptyKeyAlwaysOpensNewWindow();
    void closingFreesKey();
    void escapeClosesTheWindow();
    void closesFromInsideThePage_data();
    void closesFromInsideThePage();
    void titleFollowsShortPageTitles();
    void refusesOtherSchemes_data();
    void refusesOtherSchemes();
    void downloadsOnlyFromTheUsersPress();
    void tokenStaysWithItsOrigin();

private:
    // Texts of the message boxes raised during the current test or row, in order.
    QStringList m_boxes;
};

void TestUrlView::init()
{
    m_boxes.clear();
    QBaseMessageBox::setAnswerHandler([this](QBaseMessageBox *box) {
        m_boxes << box->text();
        return int(QDialog::Accepted);
    });
}

void TestUrlView::cleanup()
{
    // A failed check returns from its test early, so handlers and windows are cleared here rather
    // than at the end of the tests. The save chooser of the download test refers to a local
    // variable that no longer exists by now.
    QBaseMessageBox::setAnswerHandler(nullptr);
    UrlView::setSaveChooser(nullptr);
    qDeleteAll(openWindows());
    // Deleting a window must also take its key out of the map, or a later open would find a
    // dangling entry. This check comes last because a failure leaves the function.
    QVERIFY(UrlView::m_urlMap.isEmpty());
}

void TestUrlView::navigatingOpenReusesWindowOfKey()
{
    UrlView::openUrl(localUrl("first"), QStringLiteral("Notice"), nullptr);
    UrlView *view = UrlView::window(QStringLiteral("Notice"));
    QVERIFY(view);
    QVERIFY(view->isVisible());
    QVERIFY(view->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(view->size(), QSize(810, 610));
    QCOMPARE(view->geometry().topLeft(), centredTopLeft(QSize(810, 610)));

    // A size unlike the default of 810x610, so that a second open resetting the size would be
    // noticed.
    view->resize(700, 500);
    UrlView::openUrl(localUrl("second"), QStringLiteral("Notice"), nullptr);
    QCOMPARE(openWindows().size(), 1);
    QCOMPARE(UrlView::window(QStringLiteral("Notice")), view);
    QTRY_COMPARE(requestedUrl(view), localUrl("second"));
    QCOMPARE(view->size(), QSize(700, 500));
    QVERIFY(m_boxes.isEmpty());
}

void TestUrlView::titledOpenOnlyActivatesOpenKey()
{
    UrlView::openUrl(QStringLiteral("Mail"), localUrl("mail"), QStringLiteral("app.mail"), 0, 0, nullptr);
    UrlView *view = UrlView::window(QStringLiteral("app.mail"));
    QVERIFY(view);
    QCOMPARE(view->windowTitle(), QStringLiteral("Mail"));
    QTRY_COMPARE(requestedUrl(view), localUrl("mail"));

    // Title, address and size all differ from the first call, so whichever of them was wrongly
    // applied to the open window would show below.
    UrlView::openUrl(QStringLiteral("Other"), localUrl("elsewhere"), QStringLiteral("app.mail"), 1000, 700,
                     nullptr);
    QCOMPARE(openWindows().size(), 1);
    QCOMPARE(view->windowTitle(), QStringLiteral("Mail"));
    QCOMPARE(view->size(), QSize(600, 450));
    // A page load starts within the call; what it queued runs here.
    QCoreApplication::processEvents();
    // Compared once, without retrying: the value must stay unchanged, and a retry would pass at
    // once anyway.
    QCOMPARE(requestedUrl(view), localUrl("mail"));
}

void TestUrlView::titledOpenSizes_data()
{
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("no size") << QSize(0, 0) << QSize(600, 450);
    // Each side is raised to its minimum on its own: the width goes from 300 to 600 while the
    // height keeps its 800.
    QTest::newRow("below minimum") << QSize(300, 800) << QSize(600, 800);
    QTest::newRow("given") << QSize(1000, 700) << QSize(1000, 700);
}

void TestUrlView::titledOpenSizes()
{
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);

    UrlView::openUrl(QStringLiteral("Link"), localUrl("link"), QString(), requested.width(),
                     requested.height(), nullptr);
    // Opened without a key, the window cannot be looked up by one, so it is found among the
    // top-level widgets.
    const QList<UrlView *> views = openWindows();
    QCOMPARE(views.size(), 1);
    QCOMPARE(views.first()->size(), expected);
    QCOMPARE(views.first()->geometry().topLeft(), centredTopLeft(expected));
}

void TestUrlView::emptyKeyAlwaysOpensNewWindow()
{
    UrlView::openUrl(QStringLiteral("Link"), localUrl("a"), QString(), 0, 0, nullptr);
    // Same title and address as before; without a key even that gives a second window, and neither
    // is entered in the map.
    UrlView::openUrl(QStringLiteral("Link"), localUrl("a"), QString(), 0, 0, nullptr);
    QCOMPARE(openWindows().size(), 2);
    QVERIFY(UrlView::m_urlMap.isEmpty());
}

void TestUrlView::closingFreesKey()
{
    UrlView::openUrl(localUrl("n1"), QStringLiteral("Notice"), nullptr);
    // The QPointer turns null when the window is destroyed. Deletion on close is deferred to the
    // event loop, which is why the check below retries.
    QPointer<UrlView> first = UrlView::window(QStringLiteral("Notice"));
    QVERIFY(first);
    first->close();
    QTRY_VERIFY(!first);
    QVERIFY(!UrlView::window(QStringLiteral("Notice")));

    UrlView::openUrl(localUrl("n2"), QStringLiteral("Notice"), nullptr);
    UrlView *second = UrlView::window(QStringLiteral("Notice"));
    QVERIFY(second);
    QTRY_COMPARE(requestedUrl(second), localUrl("n2"));
}

void TestUrlView::escapeClosesTheWindow()
{
    UrlView::openUrl(localUrl("e"), QStringLiteral("Notice"), nullptr);
    QPointer<UrlView> view = UrlView::window(QStringLiteral("Notice"));
    QVERIFY(view);
    QTest::keyClick(view, Qt::Key_Escape);
    QTRY_VERIFY(!view);
}

// With the focus in the page, where the web engine takes the keys, and no
// title bar from a window manager: the window's own Close and Escape.
void TestUrlView::closesFromInsideThePage_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Close button") << false;
    QTest::newRow("Escape in the page") << true;
}

void TestUrlView::closesFromInsideThePage()
{
    QFETCH(bool, byEscape);
    UrlView::openUrl(localUrl("c"), QStringLiteral("Notice"), nullptr);
    QPointer<UrlView> view = UrlView::window(QStringLiteral("Notice"));
    QVERIFY(view);
    view->activateWindow();
    // Only the active window can give keyboard focus to a widget inside it, so the focus steps
    // below depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(view));
    QPushButton *close = view->closeButton();
    QVERIFY(close && close->isVisible());
    QCOMPARE(close->text(), UrlView::tr("Close"));
    // The button must lie wholly inside the window, its corner being mapped to window coordinates
    // first.
    QVERIFY(view->rect().contains(QRect(close->mapTo(view, QPoint()), close->size())));

    auto *web = view->findChild<QWebEngineView *>();
    QVERIFY(web);
    // The web view hands its focus to an inner widget that may appear only later, so wait for it
    // before focusing it.
    QTRY_VERIFY(web->focusProxy());
    web->focusProxy()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(web->focusProxy()->hasFocus());
    // Taken in one row only, and before the press that destroys the window.
    if (!byEscape)
        QVERIFY(view->grab().save(screenshotFolder() + QStringLiteral("/notice-window.png")));

    // The key goes to whichever widget holds the focus, here the page's inner one, not to the
    // window as in escapeClosesTheWindow().
    if (byEscape)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else
        QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY(!view);
    QVERIFY(!UrlView::window(QStringLiteral("Notice")));
}

void TestUrlView::titleFollowsShortPageTitles()
{
    UrlView::openUrl(QStringLiteral("Start"), localUrl("t"), QStringLiteral("titles"), 0, 0, nullptr);
    UrlView *view = UrlView::window(QStringLiteral("titles"));
    QVERIFY(view);

    view->onTitleChange(QString(49, QLatin1Char('x')));
    QCOMPARE(view->windowTitle(), QString(49, QLatin1Char('x')));
    // The limit lies between the two lengths: 49 characters are taken, 50 are ignored and the
    // former title stays.
    view->onTitleChange(QString(50, QLatin1Char('y')));
    QCOMPARE(view->windowTitle(), QString(49, QLatin1Char('x')));

    // A title the page itself announces.
    view->findChild<QWebEngineView *>()->setHtml(QStringLiteral("<title>Team news</title><p>hi"));
    QTRY_COMPARE(view->windowTitle(), QStringLiteral("Team news"));
}

void TestUrlView::refusesOtherSchemes_data()
{
    QTest::addColumn<QUrl>("url");

    QTest::newRow("file") << QUrl(QStringLiteral("file:///etc/passwd"));
    QTest::newRow("javascript") << QUrl(QStringLiteral("javascript:alert(1)"));
    QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://127.0.0.1/x"));
    QTest::newRow("resource") << QUrl(QStringLiteral("qrc:/images/Tool/bullen.png"));
    QTest::newRow("no scheme") << QUrl(QStringLiteral("127.0.0.1/x"));
}

void TestUrlView::refusesOtherSchemes()
{
    QFETCH(QUrl, url);

    UrlView::openUrl(url, QStringLiteral("Notice"), nullptr);
    // Both ways of opening must refuse, each with its own box, which makes the two counted below.
    UrlView::openUrl(QStringLiteral("Link"), url, QString(), 0, 0, nullptr);
    QVERIFY(openWindows().isEmpty());
    QCOMPARE(m_boxes.size(), 2);
    QVERIFY(m_boxes.first().contains(url.toDisplayString()));

    // An open window is not navigated away either.
    UrlView::openUrl(localUrl("safe"), QStringLiteral("Notice"), nullptr);
    UrlView *view = UrlView::window(QStringLiteral("Notice"));
    // Wait until the good address is in place, or the comparison at the end could not tell a kept
    // page from one not yet requested.
    QTRY_COMPARE(requestedUrl(view), localUrl("safe"));
    UrlView::openUrl(url, QStringLiteral("Notice"), nullptr);
    // The static open on a used key and the window's own openUrl() add one box each, bringing the
    // count from 2 to 4.
    view->openUrl(url);
    QCOMPARE(m_boxes.size(), 4);
    QCoreApplication::processEvents();
    QCOMPARE(requestedUrl(view), localUrl("safe"));
}

// A page that offers a download by itself, at once and again and again, gets
// no dialog; the user's click in the page gets one, once.
void TestUrlView::downloadsOnlyFromTheUsersPress()
{
    PageServer server;
    server.setPage("/file.bin", "application/octet-stream", "payload");
    // The link fills the whole page, so a click in the centre is sure to hit it. The script offers
    // its own download on loading and again every 300 ms.
    server.setPage("/files", "text/html",
                   "<html><head><title>Files</title></head><body style='margin:0'>"
                   "<a id=link href='/file.bin' download='chosen.bin' "
                   "style='display:block;width:100vw;height:100vh'>Get it</a>"
                   "<script>function offer() { var a = document.createElement('a'); a.href = '/file.bin';"
                   " a.download = 'pushed.bin'; document.body.appendChild(a); a.click(); }"
                   " offer(); setInterval(offer, 300);</script></body></html>");
    int asked = 0;
    UrlView::setSaveChooser([&asked](QWidget *, const QString &caption, const QString &) {
        ++asked;
        return caption == QLatin1String("Save File") ? QString() : QStringLiteral("?");
    });
    // Guarded pointers, as the engine may delete an item while the list still holds it.
    QList<QPointer<QWebEngineDownloadItem>> offered;
    QMetaObject::Connection spy = connect(QWebEngineProfile::defaultProfile(), &QWebEngineProfile::downloadRequested,
                                          this, [&offered](QWebEngineDownloadItem *item) { offered << item; });
    // The default profile outlives this test and the lambda writes to a local list, so the
    // connection must end here, even when a check returns early.
    const auto disconnectSpy = qScopeGuard([spy] { QObject::disconnect(spy); });

    UrlView::openUrl(QUrl(server.base() + QStringLiteral("/files")), QStringLiteral("files"), nullptr);
    UrlView *view = UrlView::window(QStringLiteral("files"));
    QVERIFY(view);
    QVERIFY(QTest::qWaitForWindowExposed(view));
    // Two offers cover both the one at loading and a repeat from the timer.
    QTRY_VERIFY_WITH_TIMEOUT(offered.size() >= 2, 20000);
    QCOMPARE(asked, 0);
    for (const QPointer<QWebEngineDownloadItem> &item : qAsConst(offered))
        QVERIFY(!item || item->state() == QWebEngineDownloadItem::DownloadCancelled);

    auto *web = view->findChild<QWebEngineView *>();
    QTRY_VERIFY(web->focusProxy());
    // Mouse input for the page is received by the inner widget, not by the web view around it.
    QTest::mouseClick(web->focusProxy(), Qt::LeftButton, {}, web->focusProxy()->rect().center());
    QTRY_COMPARE_WITH_TIMEOUT(asked, 1, 20000);
    // The page goes on offering by itself: refused, no dialog.
    const int before = offered.size();
    QTRY_VERIFY_WITH_TIMEOUT(offered.size() >= before + 2, 20000);
    QCOMPARE(asked, 1);
    QVERIFY(m_boxes.isEmpty());
}

// The token of the address the client opened goes to that origin only: the
// page cannot take the window elsewhere nor send it there, and it never
// shows in the title, even of a page titled by its address.
void TestUrlView::tokenStaysWithItsOrigin()
{
    const QString token = QStringLiteral("5ec2e70ken");
    PageServer home;
    PageServer elsewhere;
    // Both servers share the host and differ only in port, which is enough to make another origin.
    const QByteArray other = elsewhere.base().toUtf8();
    // The page tries in turn an image whose Referer would hold the full address, an image and a
    // move that both carry the query, and after 200 ms a move without it. The fetch of /done 200
    // ms later marks the end, and can only come if the page is still there.
    home.setPage("/app", "text/html",
                 "<html><body>no title of its own"
                 "<img referrerpolicy='unsafe-url' src='" + other + "/badge.png'><script>"
                 "new Image().src = '" + other + "/pixel' + location.search;"
                 "location.href = '" + other + "/landing' + location.search;"
                 "setTimeout(function() { location.href = '" + other + "/plain';"
                 " setTimeout(function() { fetch('/done'); }, 200); }, 200);"
                 "</script></body></html>");
    home.setPage("/done", "text/plain", "ok");

    UrlView::openUrl(QUrl(home.base() + QStringLiteral("/app?uid=u1&token=") + token), QStringLiteral("apps"),
                     nullptr);
    UrlView *view = UrlView::window(QStringLiteral("apps"));
    QVERIFY(view);
    QStringList titles;
    connect(view, &QWidget::windowTitleChanged, this, [&titles](const QString &title) { titles << title; });
    QTRY_VERIFY_WITH_TIMEOUT(home.targets.contains("/done") && elsewhere.targets.contains("/badge.png"), 20000);
    // Only what carries no token went there, not even in its Referer.
    QCOMPARE(elsewhere.targets, QList<QByteArray>{"/badge.png"});
    for (const QByteArray &head : qAsConst(elsewhere.heads))
        QVERIFY2(!head.contains(token.toLatin1()), head.constData());
    QCOMPARE(requestedUrl(view).host(), QStringLiteral("127.0.0.1"));
    // The host is the same for both servers, so it is the port that proves the window stayed.
    QCOMPARE(requestedUrl(view).port(), int(home.serverPort()));
    // The page's title is its address, the token cut out.
    QTRY_VERIFY(!titles.isEmpty());
    for (const QString &title : qAsConst(titles))
        QVERIFY2(!title.contains(token), qPrintable(title));
    // The rest of the address must survive, so a title that was simply blanked would not pass.
    QVERIFY(titles.last().contains(QStringLiteral("/app")));

    // Whatever title the page sets, as it stands or as an address encodes it.
    view->onTitleChange(QStringLiteral("see %1").arg(token));
    QCOMPARE(view->windowTitle(), QStringLiteral("see "));
    // The key is in use, so the same window takes the new address and with it a new token. Its
    // decoded form a+b and its encoded form a%2Bb are both cut, each leaving the two blanks around
    // it.
    UrlView::openUrl(QUrl(home.base() + QStringLiteral("/app?token=a%2Bb")), QStringLiteral("apps"), nullptr);
    view->onTitleChange(QStringLiteral("x a+b y a%2Bb z"));
    QCOMPARE(view->windowTitle(), QStringLiteral("x  y  z"));
}

VEL_APP_TEST_MAIN(TestUrlView)
#include "tst_urlview.moc"
