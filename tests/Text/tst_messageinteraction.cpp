// The message view's menu rules, its link actions and link cards, opening a
// must-sign message, and the picture viewer's paging.
#include "Chat/Engine/chatmanager.h"
#include "Network/chattransferkeeper.h"
#include "Text/linkanchor.h"
#include "Text/messagefiles.h"
#include "Text/styletextbrowser.h"
#include "Tool/imagepreviewwidget.h"
#include "Tool/qbasemessagebox.h"
#include "fileserver.h"
#include "support/linkclicks.h"
#include "support/menuentries.h"
#include "support/picturehttp.h"
#include "support/messageviewfixture.h"
#include "support/testtime.h"
#include "Data/Store/userdatabase.h"
#include "testviewservices.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>

#include <memory>

namespace {

const QString Site = QStringLiteral("S10001");
const QDateTime Noon(QDate(2026, 3, 4), QTime(12, 0));
const QString Me = QStringLiteral("me");

QDateTime fakeNow;
// The view gets this function as its clock and reads fakeNow at the time of the call, so a test
// can age a message that is already rendered just by assigning fakeNow.
QDateTime fakeClock()
{
    return fakeNow;
}

// The children go in as markup. Text that may hold "&" or "<" has to be escaped by the caller
// first, as clickedLinksOpen() does.
QString vmf(const QString &children)
{
    return QStringLiteral("<VMF>%1</VMF>").arg(children);
}

QByteArray png(const QColor &color)
{
    return pngBytes(color);
}

// Dates each message at Noon, so its age is simply fakeNow less Noon.
void render(StyleTextBrowser &view, const QString &msgId, const QString &senderId, const QString &body, int state,
            int flags)
{
    renderMessage(view, msgId, senderId, body, state, flags, Noon);
}

QTextFrame *frameOf(StyleTextBrowser &view, const QString &msgId)
{
    return frameWithId(view, msgId);
}

// The rectangle is in document coordinates; it matches the viewport only while the view is not
// scrolled.
QRectF rectOf(StyleTextBrowser &view, QTextFrame *frame)
{
    return view.document()->documentLayout()->frameBoundingRect(frame);
}

// A point in the viewport inside the bubble of a frame.
QPoint bubblePoint(StyleTextBrowser &view, QTextFrame *frame)
{
    const QRectF r = rectOf(view, frame);
    // Taking off the scroll offset turns document into viewport coordinates: a centre at y 900 in
    // a view scrolled by 700 is clicked at y 200.
    return QPoint(int(r.center().x()), int(r.center().y())) - QPoint(0, view.verticalScrollBar()->value());
}

// Gives a document position, or -1 if the frame holds no such object. Only the frame's own blocks
// are searched: at a child frame the iterator's block is invalid and has no fragments.
int firstObject(QTextFrame *frame, int objectType)
{
    for (auto it = frame->begin(); !it.atEnd(); ++it)
        for (auto f = it.currentBlock().begin(); !f.atEnd(); ++f)
            if (f.fragment().charFormat().objectType() == objectType)
                return f.fragment().position();
    return -1;
}

// Takes the same viewport point twice, once as it is and once in global coordinates. A null menu
// is reported as "<no menu>", so that it cannot be mistaken for a menu without entries.
QStringList menuAt(StyleTextBrowser &view, const QPoint &pos)
{
    std::unique_ptr<QMenu> menu(view.createContextMenu(pos, view.viewport()->mapToGlobal(pos)));
    return menu ? menuEntries(menu.get()) : QStringList{QStringLiteral("<no menu>")};
}

// The text must match exactly, and null means no such entry. Callers trigger the result at once,
// so they may ask only for entries that the message's state puts in the menu.
QAction *actionOf(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// QDesktopServices calls its handler as a slot found by name, which is why this is a QObject with
// a slot "open" taking a URL and not a plain function like the other recorders.
class Opener : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

struct WebOpening
{
    QString title;
    QUrl url;
    int width = 0;
    int height = 0;
};
// Kept at file scope because recordWebPage() is a free function with no object to write to; init()
// empties it for each test.
QList<WebOpening> webOpenings;

void recordWebPage(const QString &title, const QUrl &url, int width, int height)
{
    webOpenings << WebOpening{title, url, width, height};
}

// Counts the questions, not the consents, so a test can also prove that no question was asked.
int signAnswers = 0;
bool signAnswer = false;
// Answers at once with signAnswer, so no password dialog has to be operated here.
bool answerSign(QWidget *)
{
    ++signAnswers;
    return signAnswer;
}

} // namespace

class TestMessageInteraction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Comes first, since several tests insert rows through the user database's connection.
        QVERIFY(openMessageStore());
        // Makes "/:wx" an emoticon; menuOnPicturesAvatarsAndLinkCards() needs one to tell from a
        // picture.
        m_emoticons.insert(QStringLiteral("/:wx"),
                           qMakePair(QStringLiteral(":/images/Chat/0.png"), QStringLiteral("smile")));
        StyleTextBrowser::setClock(fakeClock);
        // With a handler for each of the four schemes, openUrl() ends in m_opener and no browser
        // or other desktop program starts during the test.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_opener, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_opener, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("ftp"), &m_opener, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opener, "open");
        // Each box is accepted in place of a user and its text kept, so that a test can check
        // which message came up, or that none did.
        QBaseMessageBox::setAnswerHandler([this](QBaseMessageBox *box) {
            m_boxes << box->text();
            return int(QDialog::Accepted);
        });
    }

    void cleanupTestCase()
    {
        // The handlers point to m_opener, a member of this object, and must not outlast it; the
        // same goes for the lambda below, which captures this.
        for (const char *scheme : {"http", "https", "ftp", "file"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        QBaseMessageBox::setAnswerHandler(nullptr);
    }

    void init()
    {
        // Replacing the pointer deletes the previous test's folder with its content. The cache
        // folder lies inside the new one, so no cached file passes from one test to the next.
        m_dir.reset(new QTemporaryDir);
        MessageFiles::setCacheFolder(m_dir->filePath(QStringLiteral("cache")));
        fakeNow = Noon;
        m_opener.opened.clear();
        m_boxes.clear();
        webOpenings.clear();
        signAnswers = 0;
        // Built last, once the cache folder and the clock are set. Tests that need a group view
        // replace it.
        m_view = makeView(false);
    }

    void cleanup()
    {
        m_view.reset();
        ImagePreviewWidget::destoryInstance();
    }

    void menuRules_data()
    {
        QTest::addColumn<int>("ageMsecs");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("chatWindow");
        QTest::addColumn<QStringList>("entries");
        // The end of the menu for a message in a chat window with nothing selected; rows put the
        // entry that depends on state or age in front of it.
        const QStringList tail{"-", "Select All", "Clear Screen", "Add to mycollection"};
        // The limit for withdrawing is 300000 ms, five minutes, and is exclusive: 299999 still
        // offers "Withdraw", 300000 no longer does. A message dated 5000 ms ahead has a negative
        // age and counts as fresh.
        QTest::newRow("own, 299999 ms old") << 299999 << 1 << int(DisplayOwn) << true << QStringList{"Withdraw"} + tail;
        QTest::newRow("own, 300000 ms old") << 300000 << 1 << int(DisplayOwn) << true << tail;
        QTest::newRow("own, dated ahead") << -5000 << 1 << int(DisplayOwn) << true << QStringList{"Withdraw"} + tail;
        // State 3 is a failed sending. It swaps "Withdraw" for "Resend" although the message is 0
        // ms old, so the state is stronger than the age.
        QTest::newRow("own, failed") << 0 << 3 << int(DisplayOwn) << true << QStringList{"Resend"} + tail;
        QTest::newRow("peer's") << 0 << 0 << 0 << true << tail;
        QTest::newRow("bulk window") << 0 << 0 << 0 << false << QStringList{"-", "Select All"};
    }

    void menuRules()
    {
        QFETCH(int, ageMsecs);
        QFETCH(int, state);
        QFETCH(int, flags);
        QFETCH(bool, chatWindow);
        QFETCH(QStringList, entries);
        m_view->m_chatActions = chatWindow;
        render(*m_view, QStringLiteral("M1"), QStringLiteral("u2"),
               vmf(QStringLiteral("<Text>a message long enough to click in</Text>")), state, flags);
        // Set after rendering: the menu has to work out the age when it is opened, not when the
        // message was drawn. For -5000 the clock stands at 11:59:55.
        fakeNow = Noon.addMSecs(ageMsecs);
        QCOMPARE(menuAt(*m_view, bubblePoint(*m_view, frameOf(*m_view, "M1"))), entries);
    }

    // This own message is fresh and sent, so without a selection it would offer "Withdraw" and
    // "Add to mycollection". With one, "Copy" takes the place of the entries that concern the
    // whole message.
    void menuWithSelectionOffersCopy()
    {
        m_view->m_chatActions = true;
        render(*m_view, QStringLiteral("M1"), Me, vmf(QStringLiteral("<Text>select me</Text>")), 1, DisplayOwn);
        m_view->selectAll();
        QCOMPARE(menuAt(*m_view, bubblePoint(*m_view, frameOf(*m_view, "M1"))),
                 (QStringList{"Copy", "-", "Select All", "Clear Screen"}));
    }

    void menuOnPicturesAvatarsAndLinkCards()
    {
        m_view->m_chatActions = true;
        const QString picture = m_dir->filePath(QStringLiteral("p.png"));
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png(Qt::red));
        file.close();
        QSqlQuery insert(UserDatabase::connection());
        // Ties the name p.png and the message id PIC to the local path. It must be stored before
        // the message is rendered, which then shows the picture itself.
        insert.prepare(QStringLiteral("INSERT INTO vel_Msg_Attach VALUES ('p.png', 1, 'PIC', ?, 1)"));
        insert.addBindValue(picture);
        QVERIFY(insert.exec());
        render(*m_view, QStringLiteral("PIC"), QStringLiteral("u2"),
               vmf(QStringLiteral("<File name=\"p.png\" size=\"1\" fshost=\"x\" type=\"2\">p.png;F</File>"
                                  "<Text>/:wx</Text>")),
               0, DisplayRead);
        QTextFrame *frame = frameOf(*m_view, "PIC");
        // Both are objects in the same frame, told apart by type: a picture is Qt's own image
        // object, an emoticon has the view's GifObjectType. Only the former may be added to the
        // face list.
        const QPoint onPicture = objectPoint(*m_view, firstObject(frame, QTextFormat::ImageObject));
        QVERIFY(menuAt(*m_view, onPicture).contains(QStringLiteral("Add to face list")));
        const QPoint onEmoticon = objectPoint(*m_view, firstObject(frame, GifObjectType));
        QVERIFY(!menuAt(*m_view, onEmoticon).contains(QStringLiteral("Add to face list")));

        // The avatar square of a peer's message: a click on the head, no menu.
        QSignalSpy heads(m_view.get(), &StyleTextBrowser::headClick);
        const QRectF r = rectOf(*m_view, frame);
        // Ten pixels in from the frame's top left corner is on the avatar. Asking for a menu there
        // gives none and emits headClick instead, with the sender's id as its second argument.
        QCOMPARE(menuAt(*m_view, QPoint(int(r.x()) + 10, int(r.y()) + 10)), QStringList{"<no menu>"});
        QCOMPARE(heads.count(), 1);
        QCOMPARE(heads.at(0).at(1).toString(), QStringLiteral("u2"));

        render(*m_view, QStringLiteral("APP"), QStringLiteral("app"), QStringLiteral("<r><title>T</title></r>"), 0,
               DisplayAppCard);
        const QStringList onCard = menuAt(*m_view, bubblePoint(*m_view, frameOf(*m_view, "APP")));
        QVERIFY(!onCard.contains(QStringLiteral("Add to mycollection")));
        QVERIFY(onCard.contains(QStringLiteral("Clear Screen")));
    }

    void menuActions()
    {
        m_view->m_chatActions = true;
        render(*m_view, QStringLiteral("F"), Me, vmf(QStringLiteral("<Text>failed one</Text>")), 3, DisplayOwn);
        render(*m_view, QStringLiteral("W"), Me, vmf(QStringLiteral("<Text>fresh one</Text>")), 1, DisplayOwn);
        QSignalSpy resent(m_view.get(), &StyleTextBrowser::sgnResend);
        QSignalSpy withdrawn(m_view.get(), &StyleTextBrowser::sgnWithdraw);
        QSignalSpy collected(m_view.get(), &StyleTextBrowser::sgnAddToMyCollection);
        QSignalSpy cleared(m_view.get(), &StyleTextBrowser::sgnClearChat);

        // The menu is never shown, only its actions are triggered, so the global position does not
        // matter.
        std::unique_ptr<QMenu> menu(m_view->createContextMenu(bubblePoint(*m_view, frameOf(*m_view, "F")), QPoint()));
        actionOf(menu.get(), QStringLiteral("Resend"))->trigger();
        QCOMPARE(resent.count(), 1);
        QCOMPARE(resent.at(0).at(0).toString(), QStringLiteral("F"));
        // Resending moves the message from state 3 to 2 and gives it a spinner at once, before any
        // answer to sgnResend.
        QCOMPARE(frameOf(*m_view, "F")->frameFormat().property(MsgState).toInt(), 2);
        QVERIFY(m_view->spinnerOf(QStringLiteral("F")));
        // Still the menu opened on F: its actions keep the message they were made for, even after
        // the state has changed.
        actionOf(menu.get(), QStringLiteral("Add to mycollection"))->trigger();
        QCOMPARE(collected.at(0).at(0).toString(), QStringLiteral("F"));

        // W needs a menu of its own, opened on its bubble, because the one for F offers no
        // "Withdraw".
        menu.reset(m_view->createContextMenu(bubblePoint(*m_view, frameOf(*m_view, "W")), QPoint()));
        actionOf(menu.get(), QStringLiteral("Withdraw"))->trigger();
        QCOMPARE(withdrawn.count(), 1);
        QCOMPARE(withdrawn.at(0).at(0).toString(), QStringLiteral("W"));
        actionOf(menu.get(), QStringLiteral("Clear Screen"))->trigger();
        QCOMPARE(cleared.count(), 1);
    }

    void withdrawingARunningUploadCancelsIt()
    {
        FileServer server(Site);
        QString error;
        // Port 0 lets the system choose a free port, which server.port() then tells to the
        // transfers.
        QVERIFY(server.listen(0, &error));
        FileServer::Knobs knobs;
        // A silent server keeps the upload from finishing, so it is still running when "Withdraw"
        // is triggered.
        knobs.silent = true;
        server.setKnobs(knobs);
        m_services.transfers.setEndpoint(QStringLiteral("127.0.0.1"), server.port(), Site);
        const QString local = m_dir->filePath(QStringLiteral("up.bin"));
        QFile file(local);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(200000, 'x'));
        file.close();
        QTextCursor cursor(m_view->document());
        QDateTime last = Noon;
        m_view->addBeginUpload(cursor, last, QStringLiteral("U"), Me, local, Noon);
        QSignalSpy withdrawn(m_view.get(), &StyleTextBrowser::sgnWithdraw);
        std::unique_ptr<QMenu> menu(m_view->createContextMenu(bubblePoint(*m_view, frameOf(*m_view, "U")), QPoint()));
        actionOf(menu.get(), QStringLiteral("Withdraw"))->trigger();
        // The frame goes only when the transfer has really stopped, which takes turns of the event
        // loop.
        QTRY_VERIFY_WITH_TIMEOUT(!frameOf(*m_view, "U"), scaledMsecs(20000));
        // The message had not gone out yet, so there is nothing to withdraw from the peer: the
        // upload is cancelled and sgnWithdraw stays silent.
        QCOMPARE(withdrawn.count(), 0);
    }

    // A link the view underlines opens when clicked, by the rule the
    // favourites viewer follows too.
    void clickedLinksOpen_data() { LinkClicks::addRows(); }

    void clickedLinksOpen()
    {
        QFETCH(QString, text);
        QFETCH(QString, link);
        QFETCH(QString, opened);
        m_view->resize(500, 400);
        m_view->show();
        // The row's text is escaped, so that an address with "&" reaches the view as the row
        // states it and does not break the markup.
        render(*m_view, QStringLiteral("L1"), QStringLiteral("u2"),
               vmf(QStringLiteral("<Text>%1</Text>").arg(text.toHtmlEscaped())), 0, DisplayRead);
        // The click is aimed at a place in the laid out text, so the window has to be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QVERIFY(LinkClicks::clickText(m_view.get(), link));
        // An empty "opened" stands for a text whose click must open nothing at all.
        QCOMPARE(m_opener.opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    }

    // Only web and ftp addresses leave the view; a "www." address opens as one.
    void openingLinks_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("opened");
        QTest::newRow("www") << "www.example.com/a?b=1" << "http://www.example.com/a?b=1";
        QTest::newRow("https") << "https://example.com/x" << "https://example.com/x";
        QTest::newRow("ftp") << "ftp://example.com/x" << "ftp://example.com/x";
        QTest::newRow("script") << "javascript:alert(1)" << "";
        QTest::newRow("unknown action") << "link9:x" << "";
    }

    void openingLinks()
    {
        QFETCH(QString, href);
        QFETCH(QString, opened);
        m_view->onOpenLink(QUrl(href));
        // Comparing the number first also protects first() below: a failed comparison leaves the
        // test before an empty list is read.
        QCOMPARE(m_opener.opened.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty())
            QCOMPARE(m_opener.opened.first(), QUrl(opened));
    }

    void openingLocalFiles()
    {
        const QString there = m_dir->filePath(QStringLiteral("a.txt"));
        QFile file(there);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        m_view->onOpenLink(QUrl::fromLocalFile(there));
        QCOMPARE(m_opener.opened, QList<QUrl>{QUrl::fromLocalFile(there)});
        QVERIFY(m_boxes.isEmpty());
        // A missing file ends in a message box and is not handed to the desktop; the count of 1
        // below is still the file opened before.
        m_view->onOpenLink(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("gone.txt"))));
        QCOMPARE(m_boxes, QStringList{QStringLiteral("File is not exsit!")});
        QCOMPARE(m_opener.opened.size(), 1);
    }

    void applicationCards_data()
    {
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // Without usable values in "ext" the page opens at 900 by 640. Each side falls back on its
        // own: a win_width of 1000 alone gives 1000 by 640, and text that is not JSON gives both
        // defaults.
        QTest::newRow("no ext") << false << "" << 900 << 640;
        QTest::newRow("width only, group") << true << "{\"win_width\":1000}" << 1000 << 640;
        QTest::newRow("both") << false << "{\"win_width\":300,\"win_height\":200}" << 300 << 200;
        QTest::newRow("not json") << false << "win_width=5" << 900 << 640;
    }

    void applicationCards()
    {
        QFETCH(bool, group);
        QFETCH(QString, ext);
        QFETCH(int, width);
        QFETCH(int, height);
        // The view made by init() is for a single chat; group or not is fixed when a view is
        // built, so it has to be replaced.
        m_view = makeView(group);
        const QString body = QStringLiteral("<r><icon></icon><title>Leave &amp; travel</title><desc>Approve it</desc>"
                                            "<target>https://apps.example/leave?id=7</target><ext>%1</ext></r>")
                                 .arg(ext);
        // An own application message stands on the peer side like any other.
        render(*m_view, QStringLiteral("APP"), Me, body, 0, DisplayAppCard | DisplayOwn);
        QTextFrame *card = frameOf(*m_view, "APP");
        QVERIFY(card);
        const QTextFrameFormat format = card->frameFormat();
        QCOMPARE(format.property(MsgKind).toInt(), int(KindLink));
        QCOMPARE(format.property(MsgSide).toInt(), int(SidePeer));
        // The card stands lower in a group view: 20 pixels of top margin instead of 2.
        QCOMPARE(format.topMargin(), group ? 20.0 : 2.0);
        // The title has "&amp;" in the markup and must show as a plain "&", decoded once.
        QCOMPARE(format.property(MsgCardName).toString(), QStringLiteral("Leave & travel"));
        const int at = firstObject(card, QTextFormat::ImageObject);
        QTextCursor cursor(m_view->document());
        // A cursor reports the format of the character before it, so it has to stand one past the
        // picture to read the picture's link.
        cursor.setPosition(at + 1);
        const QString href = cursor.charFormat().anchorHref();
        // The link carries what the page needs. Opening it must bring the title, address and size
        // from the body through to openWebPage.
        QVERIFY(href.startsWith(QStringLiteral("link4:")));
        m_view->onOpenLink(QUrl(href));
        QCOMPARE(webOpenings.size(), 1);
        QCOMPARE(webOpenings.at(0).title, QStringLiteral("Leave & travel"));
        QCOMPARE(webOpenings.at(0).url, QUrl(QStringLiteral("https://apps.example/leave?id=7")));
        QCOMPARE(webOpenings.at(0).width, width);
        QCOMPARE(webOpenings.at(0).height, height);
    }

    // Icons come only over http or https, only up to the size limit; the
    // card shows no icon otherwise once the redraw is done.
    void applicationCardIcons_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<int>("padding");
        QTest::addColumn<bool>("requested");
        QTest::addColumn<bool>("shown");
        QTest::newRow("small icon") << "http" << 0 << true << true;
        // The padding alone is as long as the limit, so with the picture in front of it the reply
        // is too large for certain. The picture would still decode, which leaves the size as the
        // only reason to refuse it.
        QTest::newRow("too large") << "http" << int(StyleTextBrowser::MaxIconBytes) << true << false;
        QTest::newRow("local file") << "file" << 0 << false << false;
    }

    void applicationCardIcons()
    {
        QFETCH(QString, scheme);
        QFETCH(int, padding);
        QFETCH(bool, requested);
        QFETCH(bool, shown);
        PictureHttp http;
        http.body = png(Qt::red) + QByteArray(padding, '\0');
        const QString icon = m_dir->filePath(QStringLiteral("icon.png"));
        QFile file(icon);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(http.body);
        file.close();
        const QString address = scheme == QLatin1String("http")
            ? QStringLiteral("http://127.0.0.1:%1/icon.png").arg(http.serverPort())
            : QUrl::fromLocalFile(icon).toString();
        // Served where the company's web server is.
        m_services.login.webServer = QStringLiteral("http://127.0.0.1:%1").arg(http.serverPort());
        QNetworkAccessManager network;
        m_view->setNetworkAccessManager(&network);
        render(*m_view, QStringLiteral("APP"), QStringLiteral("app"),
               QStringLiteral("<r><icon>%1</icon><title>T</title></r>").arg(address), 0, DisplayAppCard);
        // Reads the finished card picture, which the document keeps under the message id, at a
        // point within the icon. With no card there the colour is invalid, neither red nor
        // transparent, so the wait below goes on.
        auto iconPixel = [this] {
            const QImage card = m_view->document()
                                    ->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("APP")))
                                    .value<QImage>();
            return card.isNull() ? QColor() : card.pixelColor(30, 64);
        };
        QVERIFY(iconPixel().alpha() > 0); // the built-in icon first
        // The redraw ends in one of two ways, red for the icon that was served or transparent for
        // none; the built-in icon is neither. Which of the two it was is compared afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(iconPixel() == QColor(Qt::red) || iconPixel().alpha() == 0, scaledMsecs(10000));
        QCOMPARE(iconPixel() == QColor(Qt::red), shown);
        // Tells the two refusals apart: the icon that is too large is asked for and then dropped,
        // the local file is never requested.
        QCOMPARE(http.requests > 0, requested);
    }

    void cancellingAnOfferedFile()
    {
        struct_DownInfo info;
        // File id and message id differ on purpose: the cancel link names the message, "D", not
        // the file.
        info.fileId = QStringLiteral("ID");
        info.msgId = QStringLiteral("D");
        info.fileName = QStringLiteral("a.txt");
        info.senderId = QStringLiteral("u2");
        info.time = Noon;
        QTextCursor cursor(m_view->document());
        QDateTime last = Noon;
        m_view->addCancelDownload(cursor, last, info, QString(), false, true, false);
        // A cancel link for an unknown message must leave the other cards alone.
        m_view->onOpenLink(QUrl(LinkAnchor::cancelHref(QStringLiteral("other"))));
        QVERIFY(frameOf(*m_view, "D"));
        m_view->onOpenLink(QUrl(LinkAnchor::cancelHref(QStringLiteral("D"))));
        QVERIFY(!frameOf(*m_view, "D"));
        QVERIFY(m_view->toPlainText().contains(QStringLiteral("File transfer canceled")));
    }

    void downloadAsAsksForAFolder()
    {
        // Static, so that the chooser below can write to it without a capture. It outlives the
        // test function and is therefore cleared before use.
        static QStringList asked;
        asked.clear();
        StyleTextBrowser::setSaveFileChooser([](QWidget *, const QString &proposed, bool folder) {
            asked << proposed + (folder ? QStringLiteral(" [dirs]") : QString());
            // An empty path means that the user cancelled the dialog.
            return QString();
        });
        struct_DownInfo info;
        info.fileId = QStringLiteral("ID");
        info.msgId = QStringLiteral("D");
        info.fileName = QStringLiteral("photos");
        info.isFolder = true;
        info.time = Noon;
        QTextCursor cursor(m_view->document());
        QDateTime last = Noon;
        m_view->addCancelDownload(cursor, last, info, QString(), false, true, false);
        FileLinkData link;
        link.msgId = QStringLiteral("D");
        link.file = QStringLiteral("photos");
        link.folder = true;
        // This value in place of a path makes the link ask for a destination first.
        link.path = FileLinkData::AskWhereToSave;
        m_view->onOpenLink(QUrl(LinkAnchor::downloadHref(link)));
        // Taken back before the comparisons, because a failed one returns at once and would leave
        // the chooser in place for later tests.
        StyleTextBrowser::setSaveFileChooser(nullptr);
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().endsWith(QStringLiteral("/photos [dirs]")));
        // Left without a choice: the card still offers the file.
        QVERIFY(!frameOf(*m_view, "D")->frameFormat().hasProperty(MsgProgress));
    }

    void openingAMustSignMessage()
    {
        // The text is escaped twice on purpose. Reading the markup turns "&amp;lt;b" into "&lt;b",
        // and that is what must be shown; decoding once more would give "<b" and damage the
        // address.
        const QString body = vmf(QStringLiteral("<Text>pay www.a.org/?q=&amp;lt;b now</Text>"));
        QSqlQuery insert(UserDatabase::connection());
        insert.prepare(QStringLiteral("INSERT INTO vel_Msg (User_ID, Msg_ID, Msg_Content, Msg_State) VALUES ('u2', 'S1', ?, 1)"));
        insert.addBindValue(body);
        QVERIFY(insert.exec());
        render(*m_view, QStringLiteral("S1"), QStringLiteral("u2"), body, 0, DisplayMustSign);
        QTextFrame *frame = frameOf(*m_view, "S1");
        QSignalSpy asked(m_view.get(), &StyleTextBrowser::viewSignMessage);
        QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, bubblePoint(*m_view, frame));
        QCOMPARE(asked.count(), 1);
        const QString placeholder = QStringLiteral("You have a message need to sign, click to view");

        // Still in time after the double click: the click only emits viewSignMessage, and the
        // opening that asks the question waits for the event loop, which runs in the next line.
        signAnswer = false;
        QTRY_COMPARE(signAnswers, 1); // the queued opening asks
        QVERIFY(m_view->toPlainText().contains(placeholder));

        signAnswer = true;
        // Called directly, so it asks within the call and the frame can be examined right after
        // it. This is the second question.
        m_view->onViewSignMessage(frame);
        const QTextFrameFormat format = frame->frameFormat();
        // State 5 marks the message as signed. The bar on selecting its text is lifted, while the
        // message id stays on the frame, since frames are found by it.
        QCOMPARE(format.property(MsgState).toInt(), 5);
        QVERIFY(!format.hasProperty(MsgNoSelection));
        QCOMPARE(format.property(MsgId).toString(), QStringLiteral("S1"));
        const QString shown = m_view->toPlainText();
        QVERIFY(!shown.contains(placeholder));
        // The address keeps its text and opens on the web, never as a file.
        QVERIFY2(shown.contains(QStringLiteral("pay www.a.org/?q=&lt;b")), qPrintable(shown));
        QString href;
        for (auto it = frame->begin(); !it.atEnd(); ++it)
            for (auto f = it.currentBlock().begin(); !f.atEnd(); ++f)
                if (f.fragment().charFormat().isAnchor())
                    href = f.fragment().charFormat().anchorHref();
        QVERIFY2(href.startsWith(QStringLiteral("http://www.a.org/")), qPrintable(href));

        // Opened: no further question.
        QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, bubblePoint(*m_view, frame));
        QCOMPARE(asked.count(), 1);

        // Group views have no signing.
        auto group = makeView(true);
        // A group view must not put the question, so the count stays at 2: one refusal and one
        // consent from the single chat above.
        render(*group, QStringLiteral("S1"), QStringLiteral("u2"), body, 0, DisplayMustSign);
        group->onViewSignMessage(frameOf(*group, "S1"));
        QCOMPARE(signAnswers, 2);
    }

    // A release on the resend mark of a failed message sends it again; one
    // elsewhere in the bubble does not.
    void resendMark()
    {
        render(*m_view, QStringLiteral("F"), Me, vmf(QStringLiteral("<Text>did not go out</Text>")), 3, DisplayOwn);
        QTextFrame *frame = frameOf(*m_view, "F");
        const QTextFrameFormat format = frame->frameFormat();
        const QRectF r = rectOf(*m_view, frame);
        // The mark lies left of the bubble at its lower edge: its corner is 20 pixels left of the
        // frame's left margin and 16 above the bubble's bottom, and 9 more each way lands near its
        // middle. With x 0 and a left margin of 60 that is 40 + 9 = 49. Document coordinates will
        // do here, as one short message does not scroll.
        const QPoint mark(int(r.x() + format.leftMargin() - 20) + 9,
                          int(r.y() + r.height() - format.bottomMargin() - format.border() - 16) + 9);
        QSignalSpy resent(m_view.get(), &StyleTextBrowser::sgnResend);
        // Comes before the click on the mark, while the message is still in state 3; afterwards it
        // would prove nothing, as the state is then 2.
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, bubblePoint(*m_view, frame));
        QCOMPARE(resent.count(), 0);
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, mark);
        QCOMPARE(resent.count(), 1);
        QCOMPARE(frame->frameFormat().property(MsgState).toInt(), 2);
    }

    // A received file's card tells its saved path on its status line only.
    void fileCardToolTip()
    {
        struct_DownInfo info;
        info.msgId = QStringLiteral("D");
        info.fileName = QStringLiteral("report.pdf");
        info.senderId = QStringLiteral("u2");
        info.time = Noon;
        const QString saved = m_dir->filePath(QStringLiteral("report.pdf"));
        QTextCursor cursor(m_view->document());
        QDateTime last = Noon;
        m_view->addCancelDownload(cursor, last, info, saved, true, true, false);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QTextFrame *card = m_view->document()->rootFrame()->childFrames().last();
        const QRectF r = rectOf(*m_view, card);
        // The event goes to the view, not to its viewport, so the position is mapped to the parent
        // first. QToolTip::text() is read only if the view accepted the event, as it could
        // otherwise be the text of an earlier tip.
        auto tipAt = [this](const QPoint &viewportPos) {
            const QPoint pos = m_view->viewport()->mapToParent(viewportPos);
            QHelpEvent help(QEvent::ToolTip, pos, m_view->mapToGlobal(pos));
            const bool handled = QApplication::sendEvent(m_view.get(), &help) && help.isAccepted();
            return handled ? QToolTip::text() : QString();
        };
        // The status line begins 29 pixels below the card's top and 9 more reach into it; the
        // second point, 5 pixels down, is on the card but above that line.
        QCOMPARE(tipAt(QPoint(int(r.x()) + 100, int(r.y()) + 29 + 9)), saved);
        QCOMPARE(tipAt(QPoint(int(r.x()) + 100, int(r.y()) + 5)), QString());
    }

    // A double click on a video's picture opens the clip with the desktop.
    void videoOpensWithTheDesktop()
    {
        const QString clip = m_dir->filePath(QStringLiteral("clip.mp4"));
        QFile file(clip);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An empty file is enough: the clip is not played here, the desktop handler only records
        // its address.
        file.close();
        QTextCursor cursor(m_view->document());
        QDateTime last = Noon;
        m_view->addVideo(cursor, last, QStringLiteral("V"), QString(), QStringLiteral("u2"), clip, clip, Noon, false,
                         ChatManager::Unread);
        // The video is shown as an ordinary image object, so it is found and clicked like a
        // picture.
        const int at = firstObject(frameOf(*m_view, "V"), QTextFormat::ImageObject);
        QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, objectPoint(*m_view, at));
        QCOMPARE(m_opener.opened, QList<QUrl>{QUrl::fromLocalFile(clip)});
    }

    // "Resend" of a failed upload sends the path again under a new file id;
    // until it reports, the card offers only "Cancel".
    void resendLinkUploadsAgain()
    {
        FileServer server(Site);
        QString error;
        QVERIFY(server.listen(0, &error));
        m_services.transfers.setEndpoint(QStringLiteral("127.0.0.1"), server.port(), Site);
        // The blank in the name checks that the path comes through the resend link unchanged.
        const QString local = m_dir->filePath(QStringLiteral("my notes.txt"));
        QFile file(local);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("notes");
        file.close();
        FileServer::Knobs knobs;
        // Makes the first upload fail, because only a failed one can be sent again. The server
        // must know this before the upload starts.
        knobs.refuseUploadCode = 512;
        server.setKnobs(knobs);
        QTextCursor cursor(m_view->document());
        QDateTime last = Noon;
        m_view->addBeginUpload(cursor, last, QStringLiteral("U"), Me, local, Noon);
        // A card without progress means that the refusal has arrived. Changing the server's
        // behaviour earlier could let the first upload succeed.
        QTRY_VERIFY_WITH_TIMEOUT(!frameOf(*m_view, "U")->frameFormat().hasProperty(MsgProgress), scaledMsecs(20000));
        // Created after the failure, so it counts the report of the second upload alone.
        QSignalSpy uploaded(m_view.get(), &StyleTextBrowser::sgnFileUploaded);
        server.setKnobs(FileServer::Knobs());
        m_view->onOpenLink(QUrl(LinkAnchor::resendHref(QStringLiteral("U"), local)));
        QTextFrame *card = frameOf(*m_view, "U");
        // Read before the event loop runs again: the card must show a running upload as soon as
        // the link is opened, with its path on the status line.
        QVERIFY(card->frameFormat().hasProperty(MsgProgress));
        QCOMPARE(card->frameFormat().property(MsgStatusText).toString(), local);
        QVERIFY(m_view->toPlainText().contains(QStringLiteral("Cancel")));
        QVERIFY(!m_view->toPlainText().contains(QStringLiteral("Resend")));
        QTRY_COMPARE_WITH_TIMEOUT(uploaded.count(), 1, scaledMsecs(20000));
        const auto info = uploaded.at(0).at(1).value<struct_UpInfo>();
        QCOMPARE(info.localPath, local);
        // The id comes from the signal, not from the card's old data, so finding the content under
        // it proves that the new upload is the one that arrived.
        QCOMPARE(server.fileData(info.fileId), QByteArray("notes"));
    }

    // The viewer's previous and next are answered by the view that holds the
    // picture, and only by it.
    void pictureViewerPaging()
    {
        auto other = makeView(false);
        QTextCursor cursor(m_view->document());
        // Each picture is stored under its colour's name, so the view holds #ff0000, #00ff00 and
        // #0000ff in this order.
        for (const QColor &color : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
            QImage image(10, 10, QImage::Format_RGB32);
            image.fill(color);
            m_view->insertScaledImage(cursor, image, 250, 200, color.name());
        }
        QTextCursor elsewhere(other->document());
        QImage black(10, 10, QImage::Format_RGB32);
        black.fill(Qt::black);
        other->insertScaledImage(elsewhere, black, 250, 200, QStringLiteral("#000000"));
        other->insertScaledImage(elsewhere, black, 250, 200, QStringLiteral("#111111"));

        ImagePreviewWidget viewer(m_services.pictures, nullptr);
        // Both views listen to the one viewer, and each is asked about every paging request. A
        // view that does not hold the named picture must not answer.
        for (StyleTextBrowser *view : {m_view.get(), other.get()})
            ChatViewServices::followPaging(&viewer, view,
                                           [view](const QString &name, bool next) { return view->pictureBeside(name, next); });
        // Only the name matters for paging; the black picture is merely something to show.
        viewer.setInfo(black, QStringLiteral("#00ff00"));
        // True asks for the next picture, false for the previous one. From green the next is blue.
        emit viewer.sgnPreviewChanged(QStringLiteral("#00ff00"), true);
        QCOMPARE(viewer.name(), QStringLiteral("#0000ff"));
        // Blue is the last one, so there is no answer and the viewer keeps its name; in particular
        // the other view's pictures do not follow on.
        emit viewer.sgnPreviewChanged(QStringLiteral("#0000ff"), true);
        QCOMPARE(viewer.name(), QStringLiteral("#0000ff"));
        emit viewer.sgnPreviewChanged(QStringLiteral("#0000ff"), false);
        QCOMPARE(viewer.name(), QStringLiteral("#00ff00"));
        // Red is the first, so nothing comes before it. The viewer keeps #00ff00 from the step
        // above.
        emit viewer.sgnPreviewChanged(QStringLiteral("#ff0000"), false);
        QCOMPARE(viewer.name(), QStringLiteral("#00ff00"));
    }

private:
    // Gives a view that uses the shared services but has its two windows, web page and signing
    // question, replaced by the recorders. The windows are set before the view is built, because
    // the context is passed to its constructor.
    std::unique_ptr<StyleTextBrowser> makeView(bool group)
    {
        MessageViewContext context = m_services.context();
        context.windows.openWebPage = recordWebPage;
        context.windows.confirmSign = answerSign;
        std::unique_ptr<StyleTextBrowser> view(new StyleTextBrowser(m_services.pictures, nullptr, group, context));
        // A fixed size keeps the layout, and with it the points that tests click, the same for
        // each view.
        view->resize(500, 400);
        view->setOwnUserId(Me);
        // The view is handed a pointer to the map, so the map has to live as long as the view
        // does.
        view->setEmoticonMap(&m_emoticons);
        return view;
    }

    EmoticonMap m_emoticons;
    TestViewServices m_services;
    Opener m_opener;
    // The texts of the message boxes in the order they came up.
    QStringList m_boxes;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared last and so destroyed first, while the services and the emoticon map it was given
    // still exist.
    std::unique_ptr<StyleTextBrowser> m_view;
};

QTEST_MAIN(TestMessageInteraction)
#include "tst_messageinteraction.moc"
