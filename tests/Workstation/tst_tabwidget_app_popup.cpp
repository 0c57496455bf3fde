// The applications page of a client logged in to the test server: the grid
// follows the application list, the search matches literally, a press opens
// the filled address in the web window or the system browser once a token
// has come, and the count badge.

#include "Data/webapplicationservice.h"
#include "Network/packet.h"
#include "Tool/MyCollection/collectionwidget.h"
#include "Tool/searchlineedit.h"
#include "Tool/urlview.h"
#include "Tool/basetoolbutton.h"
#include "Workstation/tabwidget_app_delegate.h"
#include "Workstation/tabwidget_app_popup.h"
#include "support/appsession.h"
#include "support/apptestmain.h"
#include "support/badgepixels.h"
#include "support/screenshots.h"
#include "support/textrecorder.h"
#include "support/viewoptions.h"

#include <QDesktopServices>
#include <QListView>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyle>
#include <QTranslator>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// Receives what would go to the system browser.
class BrowserProbe : public QObject
{
    Q_OBJECT

public slots:
    // Has to stay a slot that takes one QUrl, because setUrlHandler() calls it by the name "open".
    void open(const QUrl &url) { urls << url; }

public:
    // Grows over the whole run, so a test clears it before the press it wants to watch.
    QList<QUrl> urls;
};

// With no elements this makes an empty list, which leaves just the favourites tile in the grid.
Packet applicationList(const QByteArray &elements)
{
    Packet packet(Command::GetPlugins);
    packet.setParameters({QStringLiteral("0")});
    packet.setBody("<l>" + elements + "</l>");
    return packet;
}

// The values go into the XML as they are, so an "&" in an address has to be written "&amp;" by the
// caller. The key is the one UrlView::window() later finds the web window by.
QByteArray app(const char *name, int mode, const char *address, const char *key = "", const char *size = "")
{
    return QByteArray("<a s4=\"") + name + "\" s6=\"" + QByteArray::number(mode) + "\" s5=\"" + address
        + "\" s14=\"" + key + "\" s8='" + size + "'/>";
}

// The option the delegate gives the style to draw a tile with.
class TileDelegate : public tabWidget_app_delegate
{
public:
    using tabWidget_app_delegate::initStyleOption;
};

} // namespace

// One login, one page and one browser handler serve all the tests. A test therefore loads the list
// it needs first and deletes the web window it may find under its key.
class TestTabWidgetAppPopup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Must stay ahead of the tests that call loadList(): it compares the grid with the list the
    // server sent, and Qt Test runs the slots in the order of declaration.
    void gridFollowsTheList();
    void search_data();
    void search();
    void opening_data();
    void opening();
    void secondPressBringsTheWindowForward();
    void staleTokenOpensNothing();
    void countsAndIcons();
    void badge_data();
    void badge();
    void myCollection();
    void browserThatWillNotStartIsReported();
    void chosenTileKeepsItsLook();
    void collectionNameFitsItsTile();
    void tilesSitInARow();

private:
    QStringList shownNames() const;
    QModelIndex entry(const QString &name) const;
    void loadList(const QByteArray &elements);

    AppSession m_session;
    // Has no parent, so cleanupTestCase() deletes it. It stays null if the login fails, which
    // delete accepts.
    tabwidget_app_popup *m_page = nullptr;
    BrowserProbe m_browser;
};

void TestTabWidgetAppPopup::initTestCase()
{
    QVERIFY(m_session.login());
    // The list comes over the network after the login, so it is waited for before the page is
    // built.
    QTRY_VERIFY(!AppSession::app()->webApplications()->plugins().isEmpty());
    m_page = new tabwidget_app_popup(*AppSession::app());
    m_page->resize(600, 400);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
}

void TestTabWidgetAppPopup::cleanupTestCase()
{
    // The handlers point at m_browser and must not outlive it.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    delete m_page;
}

// Reads the view's own model, so it gives the names left after the search filter, in the order
// shown.
QStringList TestTabWidgetAppPopup::shownNames() const
{
    QStringList names;
    const QAbstractItemModel *model = m_page->view()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

// Gives the first row of that name, or an invalid index if the filter or the list leaves it out.
// Fetch the index again after loading a list, since it may no longer point at the same row.
QModelIndex TestTabWidgetAppPopup::entry(const QString &name) const
{
    const QAbstractItemModel *model = m_page->view()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == name)
            return model->index(row, 0);
    }
    return QModelIndex();
}

// Hands the packet straight to the service without the network, so the grid has changed by the
// time this returns and callers can check it at once.
void TestTabWidgetAppPopup::loadList(const QByteArray &elements)
{
    Packet packet = applicationList(elements);
    AppSession::app()->webApplications()->handleCmdGetPlugins(&packet);
}

void TestTabWidgetAppPopup::gridFollowsTheList()
{
    // The server's applications in key order, then the favourites.
    QStringList expected = AppSession::app()->webApplications()->plugins().keys();
    expected << QStringLiteral("My collection");
    QCOMPARE(shownNames(), expected);
    const QModelIndex last = entry(QStringLiteral("My collection"));
    QCOMPARE(last.data(tabwidget_app_popup::KindRole).toInt(), 1);
    QCOMPARE(last.data(Qt::SizeHintRole).toSize(), QSize(110, 104));
    // Compared as a QVariant, because toInt() would give 0 for a role that was never set, too.
    QCOMPARE(entry(expected.first()).data(tabwidget_app_popup::KindRole), QVariant(0));

    loadList(QByteArray());
    QCOMPARE(shownNames(), QStringList{"My collection"});
}

// Read as a regular expression, "." would match every name, and "C++" and "(B" would not be plain
// text. The row with bars comes down to "gg", the initials of gong gao.
void TestTabWidgetAppPopup::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("initials, lower case") << "gg" << QStringList{"公告"};
    QTest::newRow("initials, upper case") << "SP" << QStringList{"审批"};
    QTest::newRow("full pinyin") << "gonggao" << QStringList{"公告"};
    QTest::newRow("bars are ignored") << "|g|g|" << QStringList{"公告"};
    QTest::newRow("pattern characters are literal") << "C++" << QStringList{"C++ (BETA)"};
    QTest::newRow("an open bracket") << "(B" << QStringList{"C++ (BETA)"};
    QTest::newRow("a dot is a dot") << "." << QStringList{"V1.2"};
    QTest::newRow("nothing") << "zzz" << QStringList{};
}

void TestTabWidgetAppPopup::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);

    loadList(app("公告", 1, "[webserver]/a") + app("审批", 1, "[webserver]/b") + app("C++ (BETA)", 1, "[webserver]/c")
             + app("V1.2", 1, "[webserver]/d"));
    m_page->searchEdit()->setText(text);
    QCOMPARE(shownNames(), shown);
    QCOMPARE(m_page->searchEdit()->m_clearButton->isVisibleTo(m_page->searchEdit()), true);
    m_page->searchEdit()->clear();
    // The four applications loaded above and the favourites tile.
    QCOMPARE(shownNames().size(), 5);
    QCOMPARE(m_page->searchEdit()->m_clearButton->isVisibleTo(m_page->searchEdit()), false);
}

// The mode decides where an address opens: 1 in the web window, 2 in the system browser, others
// nowhere. The last row has mode 2 and still opens nothing, so the kind of address is checked as
// well as the mode.
void TestTabWidgetAppPopup::opening_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QString>("opens"); // "window", "browser" or "nothing"

    QTest::newRow("web window") << 1 << QByteArray("[webserver]/w?uid=[uid]&amp;n=[uname]&amp;t=[token]&amp;s=[ssid]")
                                << "window";
    QTest::newRow("system browser") << 2 << QByteArray("[webserver]/b?uid=[uid]&amp;n=[uname]&amp;t=[token]")
                                    << "browser";
    QTest::newRow("mode 0") << 0 << QByteArray("[webserver]/x?t=[token]") << "nothing";
    QTest::newRow("mode 3") << 3 << QByteArray("[webserver]/x?t=[token]") << "nothing";
    QTest::newRow("not a web address") << 2 << QByteArray("file:///etc/passwd?t=[token]") << "nothing";
}

// A press does not open anything by itself. It stores the application's name as the pressed key
// and asks for a token; when the token comes, the key is emptied and the address is filled in and
// opened.
void TestTabWidgetAppPopup::opening()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, address);
    QFETCH(QString, opens);

    const QString key = QStringLiteral("probe-window");
    // Windows are kept by key, so one left from an earlier row would pass for this row's result.
    // Deleting null does nothing.
    delete UrlView::window(key);
    loadList(app("Probe", mode, address.constData(), "probe-window", "{width:640,height:480}"));
    m_browser.urls.clear();
    // Set up before the press, so the signal cannot be missed.
    QSignalSpy tokens(AppSession::app(), &VelApplication::getTokenFinished);
    m_page->onPluginPressed(entry(QStringLiteral("Probe")));
    QCOMPARE(m_page->pressedKey(), QStringLiteral("Probe"));
    QTRY_COMPARE(tokens.count(), 1);
    QVERIFY(m_page->pressedKey().isEmpty());

    const LoginValues &login = AppSession::app()->loginValues();
    QUrl url;
    if (opens == QLatin1String("window")) {
        UrlView *window = UrlView::window(key);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Probe"));
        QCOMPARE(window->size(), QSize(640, 480));
        // The requested address is known whether or not the page has loaded.
        url = window->findChild<QWebEngineView *>()->page()->requestedUrl();
        QVERIFY(m_browser.urls.isEmpty());
    } else if (opens == QLatin1String("browser")) {
        QCOMPARE(m_browser.urls.size(), 1);
        url = m_browser.urls.first();
        QVERIFY(!UrlView::window(key));
    } else {
        QVERIFY(m_browser.urls.isEmpty());
        QVERIFY(!UrlView::window(key));
        return;
    }
    // The slash makes sure the address leads to this very server and not to a longer name that
    // begins the same way.
    QVERIFY(url.toString().startsWith(login.webServer + '/'));
    const QUrlQuery query(url);
    QCOMPARE(query.queryItemValue(QStringLiteral("uid")), login.userId);
    // The name and token are percent-encoded in the address, so they are decoded before they are
    // compared.
    QCOMPARE(query.queryItemValue(QStringLiteral("n"), QUrl::FullyDecoded), login.displayName);
    QCOMPARE(query.queryItemValue(QStringLiteral("t"), QUrl::FullyDecoded), login.webToken);
    QVERIFY(!login.webToken.isEmpty());
    // The name is not spliced in raw.
    QVERIFY(!url.toString(QUrl::FullyEncoded).contains(login.displayName));
}

void TestTabWidgetAppPopup::secondPressBringsTheWindowForward()
{
    const QString key = QStringLiteral("probe-window");
    delete UrlView::window(key);
    loadList(app("Probe", 1, "[webserver]/w?t=[token]", "probe-window", "{width:640,height:480}"));
    QSignalSpy tokens(AppSession::app(), &VelApplication::getTokenFinished);
    m_page->onPluginPressed(entry(QStringLiteral("Probe")));
    // Waiting here lets the window open before the second press. In staleTokenOpensNothing() both
    // presses come before either token.
    QTRY_COMPARE(tokens.count(), 1);
    UrlView *first = UrlView::window(key);
    QVERIFY(first);
    const QUrl firstUrl = first->findChild<QWebEngineView *>()->page()->requestedUrl();
    m_page->onPluginPressed(entry(QStringLiteral("Probe")));
    QTRY_COMPARE(tokens.count(), 2);
    // The second press gets a token of its own, yet it must reuse the window and leave its address
    // alone, so the page is not loaded anew.
    QCOMPARE(UrlView::window(key), first);
    QCOMPARE(first->findChild<QWebEngineView *>()->page()->requestedUrl(), firstUrl);
    delete first;
}

void TestTabWidgetAppPopup::staleTokenOpensNothing()
{
    const QString key = QStringLiteral("probe-window");
    delete UrlView::window(key);
    loadList(app("Probe", 1, "[webserver]/w?t=[token]", "probe-window"));
    QSignalSpy tokens(AppSession::app(), &VelApplication::getTokenFinished);
    m_page->onPluginPressed(entry(QStringLiteral("Probe")));
    // Pressed again while the first token is still on its way. Both requests are answered, and the
    // window must be there afterwards.
    m_page->onPluginPressed(entry(QStringLiteral("Probe")));
    QTRY_COMPARE(tokens.count(), 2);
    QVERIFY(UrlView::window(key));
    // With the window gone, one found after the third token could only have been opened by that
    // token. No press is waiting then, so none may appear.
    delete UrlView::window(key);
    // A token asked for elsewhere opens nothing here.
    AppSession::app()->getToken();
    QTRY_COMPARE(tokens.count(), 3);
    QVERIFY(!UrlView::window(key));
}

void TestTabWidgetAppPopup::countsAndIcons()
{
    loadList(app("公告", 1, "[webserver]/a") + app("审批", 1, "[webserver]/b"));
    m_page->onPluginNumChange(QStringLiteral("审批"), 5);
    // A count for a name that is not in the list must not end up on another tile.
    m_page->onPluginNumChange(QStringLiteral("unknown"), 9);
    QCOMPARE(entry(QStringLiteral("审批")).data(tabwidget_app_popup::CountRole).toInt(), 5);
    QCOMPARE(entry(QStringLiteral("公告")).data(tabwidget_app_popup::CountRole).toInt(), 0);
    // No check follows, as the call just has to cope with a name that has no tile.
    m_page->onPluginImageChanged(QStringLiteral("unknown"));

    // A new list (a relogin) starts the counts again.
    loadList(app("公告", 1, "[webserver]/a") + app("审批", 1, "[webserver]/b"));
    QCOMPARE(entry(QStringLiteral("审批")).data(tabwidget_app_popup::CountRole).toInt(), 0);
    QCOMPARE(entry(QStringLiteral("审批")).data(tabwidget_app_popup::KindRole).toInt(), 0);
}

void TestTabWidgetAppPopup::badge_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("drawn");

    QTest::newRow("five") << 5 << true;
    QTest::newRow("zero") << 0 << false;
    QTest::newRow("negative") << -1 << false;
    QTest::newRow("1500") << 1500 << true;
}

// Paints the delegate on a small model of its own that sets nothing but the caption and the count,
// so neither the page nor the service is involved.
void TestTabWidgetAppPopup::badge()
{
    QFETCH(int, count);
    QFETCH(bool, drawn);

    QStandardItemModel model;
    auto *item = new QStandardItem(QStringLiteral("App"));
    item->setData(count, tabwidget_app_popup::CountRole);
    model.appendRow(item);
    QListView view;
    view.setModel(&model);
    tabWidget_app_delegate delegate;
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = QRect(0, 0, 110, 104);
    option.widget = &view;
    auto render = [&](QStandardItem *shown) {
        QImage image(110, 104, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        delegate.paint(&painter, option, shown->index());
        return image;
    };
    const QImage image = render(item);
    QCOMPARE(orangePixels(image) > 20, drawn);
    // A count of 1500 must look exactly like 999. The second item sits in another row, but both
    // are painted into the same rectangle, so the images can be compared as a whole.
    if (count > 999) {
        auto *capped = new QStandardItem(QStringLiteral("App"));
        capped->setData(999, tabwidget_app_popup::CountRole);
        model.appendRow(capped);
        QCOMPARE(render(capped), image);
    }
}

// Unlike a web window, the favourites window is not reused: two presses give two windows, and each
// asks the server for the list. The count of 2 holds as long as no other test leaves such a window
// under the page.
void TestTabWidgetAppPopup::myCollection()
{
    loadList(QByteArray());
    // Drops requests that came in earlier, so the two packets read below belong to these presses.
    m_session.skipPackets(Command::FavouriteList);
    const QModelIndex favourites = entry(QStringLiteral("My collection"));
    m_page->onPluginPressed(favourites);
    m_page->onPluginPressed(favourites);
    QCOMPARE(m_page->findChildren<CollectionWidget *>().size(), 2);
    QVERIFY(m_session.nextPacket(Command::FavouriteList));
    QVERIFY(m_session.nextPacket(Command::FavouriteList));
    for (CollectionWidget *window : m_page->findChildren<CollectionWidget *>()) {
        QVERIFY(window->isVisible());
        window->close();
    }
}

void TestTabWidgetAppPopup::browserThatWillNotStartIsReported()
{
    // Offscreen there is no system browser: the opening fails as on a
    // desktop without one.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    loadList(app("Wiki", 2, "[webserver]/wiki?t=[token]"));
    // Boxes from earlier tests would spoil the count of 1 below.
    m_session.boxes.clear();
    QSignalSpy tokens(AppSession::app(), &VelApplication::getTokenFinished);
    m_page->onPluginPressed(entry(QStringLiteral("Wiki")));
    QTRY_COMPARE(tokens.count(), 1);
    // Put back before the checks on the box, so a failure there does not leave later tests without
    // the handler.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
    QCOMPARE(m_session.boxes.size(), 1);
    const QString text = m_session.boxes.first();
    QVERIFY2(text.contains(AppSession::app()->loginValues().webServer + QStringLiteral("/wiki")), qPrintable(text));
    // The token stays out of sight.
    QVERIFY(!text.contains(AppSession::app()->loginValues().webToken));
}

void TestTabWidgetAppPopup::chosenTileKeepsItsLook()
{
    // A search result is chosen for the user; it must still say which one.
    QFile style(QStringLiteral(":/style/velmor.qss"));
    QVERIFY(style.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
    loadList(QByteArray());
    QListView *view = m_page->view();
    const QModelIndex tile = entry(QStringLiteral("My collection"));
    const QRect rect = view->visualRect(tile);
    // The icon is 30 by 30, centred across the tile and 25 below its top. The name is looked for
    // from 75 down, which in a tile 104 high is the last 29 rows.
    const QRect icon(rect.center().x() - 15, rect.top() + 25, 30, 30);
    const QRect name(rect.left(), rect.top() + 75, rect.width(), rect.height() - 75);
    // The picture starts at the tile's corner, so positions in it are relative to the tile and not
    // to the viewport. The fixed format lets two pictures be compared directly.
    auto grabTile = [&] {
        view->viewport()->repaint();
        return view->viewport()->grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
    };
    // Counts pixels darker than a lightness of 150 in the name's strip, so pale text on a pale
    // background counts as missing.
    auto darkPixels = [&](const QImage &image) {
        int n = 0;
        for (int y = name.top() - rect.top(); y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y).lightness() < 150;
        }
        return n;
    };
    view->selectionModel()->clear();
    const QImage plain = grabTile();
    view->selectionModel()->setCurrentIndex(tile, QItemSelectionModel::ClearAndSelect);
    const QImage chosen = grabTile();
    // Taken off before the checks, because a failed check returns at once and the style sheet
    // would stay on for the tests that follow.
    qApp->setStyleSheet(QString());

    QVERIFY(darkPixels(plain) > 20);
    QVERIFY2(darkPixels(chosen) > 20, "the chosen tile's name is not readable");
    const QRect iconInTile = icon.translated(-rect.topLeft());
    // The icon must be the same pixel for pixel, so choosing the tile may not tint it.
    QCOMPARE(chosen.copy(iconInTile), plain.copy(iconInTile));
}

// Runs once in English and once in Chinese, as the width of the caption depends on the language.
// It checks the place the style reserves for the name and then the texts as they are really drawn.
void TestTabWidgetAppPopup::collectionNameFitsItsTile()
{
    // A resource linked in from a static library is not registered by itself, so this call makes
    // the translations available.
    Q_INIT_RESOURCE(translations);
    QListView *view = m_page->view();
    TileDelegate delegate;
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh_CN")}) {
        QTranslator translator;
        if (language != QLatin1String("en")) {
            QVERIFY(translator.load(QStringLiteral(":/Velmor5.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        // Takes the translator out at the end of each pass, even when a failed check returns
        // early. Declared after the translator, it runs before that object is destroyed. In the
        // English pass there is nothing to remove.
        auto removeTranslator = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        // Loaded once the translator is in place, so the favourites tile gets its caption in this
        // language.
        loadList(app("公告", 1, "[webserver]/notice") + app("Wiki", 2, "[webserver]/wiki"));
        const QString name = tabwidget_app_popup::tr("My collection");
        // Proves that the translation is really in use; otherwise the Chinese pass would just test
        // the English name again.
        QCOMPARE(name == QLatin1String("My collection"), language == QLatin1String("en"));
        const QModelIndex tile = entry(name);
        QVERIFY(tile.isValid());

        // The line the style writes the name on lies in the tile.
        QStyleOptionViewItem option = ViewOptions::of(view);
        option.rect = view->visualRect(tile);
        delegate.initStyleOption(&option, tile);
        const QRect line = view->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, view);
        QVERIFY(option.rect.contains(line));

        // Every caption as drawn: inside its tile and in the grid's one font;
        // this one whole, on a second line where one is too narrow for it.
        TextRecorder drawn;
        view->viewport()->render(&drawn);
        QStringList shown;
        for (int i = 0; i < drawn.texts().size(); ++i) {
            const QString text = drawn.texts().at(i);
            QVERIFY2(drawn.textFonts().at(i).pointSizeF() == view->font().pointSizeF(), qPrintable(text));
            QVERIFY2(drawn.textFonts().at(i).pixelSize() == view->font().pixelSize(), qPrintable(text));
            // A drawn text belongs to the tile under its centre, and its whole area must then lie
            // within that tile.
            const QModelIndex under = view->indexAt(drawn.textAreas().at(i).center().toPoint());
            QVERIFY2(under.isValid() && QRectF(view->visualRect(under)).contains(drawn.textAreas().at(i)),
                     qPrintable(text));
            if (under == tile)
                shown << text.trimmed();
        }
        QVERIFY2(shown.size() <= 2, qPrintable(shown.join(QLatin1Char('|'))));
        // "My collection" passes in one piece or as "My" and "collection" on two lines. A
        // shortened name ending in "…" does not.
        QCOMPARE(shown.join(QLatin1Char(' ')), name);
        QCOMPARE(tile.data(Qt::ToolTipRole).toString(), name);

        view->viewport()->repaint();
        QVERIFY(m_page->grab().save(screenshotFolder() + QStringLiteral("/apps-tab-%1.png").arg(language)));
    }
    // The translator is gone by now, so this load gives the tile its English name back for the
    // tests that look it up.
    loadList(QByteArray());
}

// The grid follows the list's width: tiles laid out while the page was still
// narrow (shown before the panel's layout reached it) sit in a row once the
// list is as wide as the panel's smallest.
void TestTabWidgetAppPopup::tilesSitInARow()
{
    QWidget panel;
    // A second page on the same service, so loadList() fills it along with m_page. The panel is
    // its parent and deletes it.
    auto *page = new tabwidget_app_popup(*AppSession::app(), &panel);
    // With tiles 110 wide, 150 has room for one in a row, as two would need 220.
    page->setGeometry(0, 0, 150, 502);
    panel.resize(752, 502);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    loadList(app("Wiki", 2, "[webserver]/wiki") + app("公告", 1, "[webserver]/notice")
             + app("审批", 1, "[webserver]/approve"));
    QListView *view = page->view();
    const QAbstractItemModel *tiles = view->model();
    QCOMPARE(tiles->rowCount(), 4);
    // Makes sure the narrow layout was really in effect, with the second tile below the first.
    // Without it, the check after the resize would not show that the tiles had moved.
    QVERIFY(view->visualRect(tiles->index(1, 0)).top() > view->visualRect(tiles->index(0, 0)).top());

    page->setGeometry(0, 0, 752, 502);
    // Four tiles need 4 * 110 = 440 of the 752, so the last one fits beside the first. The view
    // may lay them out later from the event loop, hence the wait.
    QTRY_COMPARE(view->visualRect(tiles->index(3, 0)).top(), view->visualRect(tiles->index(0, 0)).top());
    for (int row = 1; row < tiles->rowCount(); ++row) {
        const QRect left = view->visualRect(tiles->index(row - 1, 0));
        const QRect tile = view->visualRect(tiles->index(row, 0));
        // Neighbours must share the same top and may not overlap, so tiles piled on one spot fail
        // too.
        QVERIFY2(tile.top() == left.top() && tile.left() > left.right(),
                 qPrintable(QStringLiteral("tile %1 at %2,%3").arg(row).arg(tile.x()).arg(tile.y())));
    }
    QVERIFY(page->grab().save(screenshotFolder() + QStringLiteral("/apps-tab-752.png")));
    loadList(QByteArray());
}

VEL_APP_TEST_MAIN(TestTabWidgetAppPopup)
#include "tst_tabwidget_app_popup.moc"
