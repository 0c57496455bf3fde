// The favourites window against the test server: reading bodies, the list
// newest first with its kind filter, Sync, the server's list replacing the
// table, Delete accepted and refused, Forward, picture downloads, a message
// collected from a chat page, and screenshots.
#include "Chat/chatfavourites.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/Store/messagestore.h"
#include "Chat/personchatdialog.h"
#include "Text/vmfbody.h"
#include "Data/datamanager.h"
#include "Data/orgdepnode.h"
#include "Data/organizationmanager.h"
#include "Tool/addmemberdlg.h"
#include "Network/commonsocket.h"
#include "Tool/MyCollection/collectionlistdelegate.h"
#include "Data/picturedecoder.h"
#include "Tool/MyCollection/collectionwidget.h"
#include "Text/logtextbrowser.h"
#include "Text/messageframeproperty.h"
#include "Data/Store/logentry.h"
#include "Tool/imagepreviewwidget.h"
#include "Tool/qbasemessagebox.h"
#include "Workstation/tabwidget_recent.h"
#include "messagerelay.h"
#include "support/accessibletree.h"
#include "support/apptestmain.h"
#include "support/conversationlogin.h"
#include "support/paintsettled.h"
#include "support/queryvalue.h"
#include "support/runningapp.h"
#include "support/screenshots.h"
#include "support/testtime.h"
#include "support/textrecorder.h"
#include "support/recenttab.h"
#include "fileserver.h"
#include "testserver.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QToolButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTemporaryDir>
#include <QTranslator>
#include <QUuid>
#include <QtTest>

namespace {

// Puts favourites on a test server through the client's own socket and checks what the favourites
// window makes of them. The usual path is collect(), which returns once the client's own table
// holds the body, then openWindow(), which builds a window over that table, then refresh(), which
// brings in the server's list. Login happens once, so the server, the client's store and the clock
// are shared between tests, and cleanup() empties the favourites after each one. Results are read
// from the window's records, the relay, the stored rows, the viewer's document and recorded
// painting.
const QString Peer = QStringLiteral("U00002");
const QString Stranger = QStringLiteral("U99999"); // no such person in the directory

// Takes markup, not plain text: words have to go through VmfBody::textElement() first, as text()
// does. Elements can be joined by simple concatenation before they are wrapped.
QString vmf(const QString &children)
{
    return VmfBody::typedMessage(QStringLiteral("Sans"), 10, children);
}

QString text(const QString &t)
{
    return vmf(VmfBody::textElement(t));
}

// Builds the element by plain substitution: File, "a.txt" and "F9" give name="a.txt" size="10" and
// the content "a.txt;F9", name and id parted by a semicolon. Nothing is escaped, so a name must
// hold no markup and no percent sign followed by a digit, which a later arg() would take for a
// place marker.
QString fileElement(int type, const QString &name, const QString &fileId, quint64 size = 10)
{
    return QStringLiteral("<File name=\"%1\" size=\"%2\" fshost=\"%3\" type=\"%4\">%1;%5</File>")
        .arg(name)
        .arg(size)
        .arg(VmfBody::DefaultFileServer)
        .arg(type)
        .arg(fileId);
}

// Reads the model the view shows, top to bottom, so the result holds just the rows the kind filter
// leaves, in the order on screen.
QStringList rowsShown(CollectionWidget *window)
{
    QStringList ids;
    QAbstractItemModel *model = window->listView()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        ids << model->index(row, 0).data(CollectionIdRole).toString();
    return ids;
}

// A red picture as the file server keeps it.
QByteArray redPng()
{
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer is not open yet; the image writer opens an unopened device for writing by itself.
    image.save(&buffer, "PNG");
    return png;
}

// Clicks a row of the list as the user does.
void clickRow(CollectionWidget *window, int row)
{
    QListView *list = window->listView();
    // visualRect() is in viewport coordinates, which is why the click goes to the viewport and not
    // to the list. The row has to be scrolled into view, or the point lies outside what can be
    // clicked.
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// Picks an entry of the kind filter with the mouse: opens the combo's list
// and clicks the entry. The list takes no click within a double-click's time
// of opening; that time is cut to nothing here rather than waited for.
void clickKind(CollectionWidget *window, int entry)
{
    const int doubleClick = QApplication::doubleClickInterval();
    QApplication::setDoubleClickInterval(0);
    // Runs on each way out, also when a QTRY_VERIFY below fails and returns early; otherwise the
    // zero interval would stay set for the whole application and later tests.
    const auto restore = qScopeGuard([doubleClick] { QApplication::setDoubleClickInterval(doubleClick); });
    QComboBox *combo = window->kindCombo();
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView *popup = combo->view();
    // A failure returns from this helper alone. The calling test runs on, so its next checks may
    // fail as a consequence of this one.
    QTRY_VERIFY(popup->isVisible());
    // Handles what opening the list has queued before the entry's position is read.
    QCoreApplication::processEvents();
    // The entry's rows may reach past the list's width: its visible middle.
    const QPoint at(popup->viewport()->width() / 2, popup->visualRect(combo->model()->index(entry, 0)).center().y());
    // A moving mouse makes the entry under it current, so the list is in the state a real pointer
    // would have brought about before the button goes down.
    QMouseEvent move(QEvent::MouseMove, at, popup->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(popup->viewport(), &move);
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, at);
    QTRY_VERIFY(!popup->isVisible());
}

// The colour at the middle of the viewer's picture of that name; invalid
// while it has none.
QColor pictureColour(LogTextBrowser *viewer, const QString &name)
{
    // The document may hold the picture as a QImage or as a QPixmap, so both are tried. The name
    // is the key under which the viewer registers the resource.
    const QVariant resource = viewer->document()->resource(QTextDocument::ImageResource, QUrl(name));
    QImage image = resource.value<QImage>();
    if (image.isNull())
        image = resource.value<QPixmap>().toImage();
    // An invalid colour equals no valid one. A check that the picture is "not red yet" therefore
    // passes both while nothing is there and while a placeholder is shown; a 10 by 10 picture is
    // sampled at (5, 5).
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// Renders the list as it shows and checks every text and picture lies
// inside one row, and that on each row shown the date is drawn whole with
// the sender's name, whole or cut short with an ellipsis, before it.
void checkRowsHoldTheirPaint(QListView *list)
{
    // The recorder stands in for the screen: it keeps each text and picture with the area it was
    // drawn in. texts() and textAreas() run in parallel, so index i means the same drawing in
    // both.
    TextRecorder recorder;
    list->viewport()->render(&recorder);
    const QAbstractItemModel *model = list->model();
    QVector<QRectF> rows;
    for (int row = 0; row < model->rowCount(); ++row)
        rows << QRectF(list->visualRect(model->index(row, 0)));
    // Gives the row that holds the whole area, or -1 when it crosses a row's edge or lies outside
    // the rows. Touching a row is not enough, which is what turns a drawing that spills into its
    // neighbour into a failure.
    const auto rowOf = [&rows](const QRectF &area) {
        for (int row = 0; row < rows.size(); ++row) {
            if (rows.at(row).contains(area))
                return row;
        }
        return -1;
    };
    for (const QRectF &area : recorder.pictureAreas())
        QVERIFY2(rowOf(area) >= 0, qPrintable(QStringLiteral("a picture drawn across rows at y %1 to %2")
                                                  .arg(area.top())
                                                  .arg(area.bottom())));
    const QStringList &texts = recorder.texts();
    for (int i = 0; i < texts.size(); ++i)
        QVERIFY2(rowOf(recorder.textAreas().at(i)) >= 0,
                 qPrintable(texts.at(i) + QStringLiteral(" drawn across rows")));

    for (int row = 0; row < rows.size(); ++row) {
        // A row scrolled out of the viewport is not painted, so no date or name can be asked of
        // it.
        if (!rows.at(row).intersects(list->viewport()->rect()))
            continue;
        const QModelIndex index = model->index(row, 0);
        const QString date = index.data(CollectionTimeRole).toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
        int at = -1;
        for (int i = 0; i < texts.size() && at < 0; ++i) {
            // The text must match and also lie in this row, since another row could carry the same
            // date.
            if (texts.at(i) == date && rowOf(recorder.textAreas().at(i)) == row)
                at = i;
        }
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("row %1 lacks its date %2").arg(row).arg(date)));
        const QRectF dateArea = recorder.textAreas().at(at);
        QString name;
        for (int i = 0; i < texts.size(); ++i) {
            const QRectF area = recorder.textAreas().at(i);
            // Keeps the texts that share the date's line. With a date from y 4 to y 18, a summary
            // starting at y 18 is passed over because its top is not above the date's bottom.
            if (i == at || rowOf(area) != row || area.bottom() <= dateArea.top() || area.top() >= dateArea.bottom())
                continue;
            QVERIFY2(area.right() <= dateArea.left(), qPrintable(texts.at(i) + QStringLiteral(" runs under the date")));
            // A name may be drawn in several runs, for instance when its scripts need different
            // fonts, so the pieces are joined in the order they were drawn.
            name += texts.at(i);
        }
        const QString sender = index.data(Qt::DisplayRole).toString();
        // Accepts the full name, or a cut one such as "Anna Beck…": without its last character it
        // must be the start of the sender's name. The size check rules out a lone ellipsis, for
        // which the empty rest would match any name.
        QVERIFY2(name == sender
                     || (name.endsWith(QChar(0x2026)) && name.size() > 1 && sender.startsWith(name.chopped(1))),
                 qPrintable(name));
    }
}

// The table as the window reads it, counting the characters of the bodies
// it is given.
class CountedFavourites : public ChatFavourites
{
public:
    using ChatFavourites::ChatFavourites;
    // Leaves the reading to the base class and counts what came back, so the number is what the
    // window was really given and not the length of the stored body. A favourite that is not found
    // adds nothing.
    bool favouriteBody(const QString &id, QString *body) override
    {
        const bool found = ChatFavourites::favouriteBody(id, body);
        if (found)
            charsRead += body->size();
        return found;
    }
    // A running total that is not reset; a test takes the value before and after a step and uses
    // the difference.
    int charsRead = 0;
};

} // namespace

// One fixture for all tests, with state that outlives each of them. A test may leave its window
// and its favourites behind, because cleanup() removes both, but whatever else it changes on the
// server or in the application it has to put back itself, as the scope guards do.
class TestCollectionWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void readsBodies_data();
    void readsBodies();
    void listsNewestFirstAndFilters();
    void listReplyReplacesTheSet();
    void deleteAcceptedAndRefused();
    void forwardsOnceToEachRecipient();
    void picturesDownloadOncePerFile();
    void pictureIsKeptOnceDownloaded();
    void pictureOpenedBeforeItsDownload();
    void pictureOpensAndSavesWhole();
    void filterLeavesNoHiddenFavouriteOnShow();
    void longSummaryEndsInAnEllipsis();
    void voiceWithoutFileSaysSo();
    void hostileFavouritesStayBounded_data();
    void hostileFavouritesStayBounded();
    void collectedFromAChatPage();
    void ownSentFileIsTheUsersAndOnThisDisk();
    void rowsHoldWhatTheyDraw();
    void rowsReadWhatTheyHold();
    void screenshot();

private:
    // Adds a favourite on the server, minutes apart so the order is certain;
    // returns its id.
    QString collect(const QString &senderId, const QString &body, const QString &source = QStringLiteral("Anna"),
                    const QString &senderName = QString());
    // Asks for the list and waits until the window has it.
    void refresh();
    // The fixture keeps the window and deletes it in cleanup(). A second call in one test forgets
    // the first window, so m_window has to be deleted before, as screenshot() does between
    // languages.
    CollectionWidget *openWindow();

    TestServer m_server;
    // Texts of the message boxes that came up, filled by collectBoxTexts().
    QStringList m_boxes;
    // The relay's time in microseconds: collect() moves it on by 60 * 1000000, which is one
    // minute.
    quint64 m_time = 1700000000000000ULL;
    // Becomes null when a test deletes the window itself, so the delete in cleanup() is then
    // harmless.
    QPointer<CollectionWidget> m_window;
    // The window's table, while m_window lives.
    CountedFavourites *m_favourites = nullptr;
};

void TestCollectionWidget::initTestCase()
{
    collectBoxTexts(&m_boxes);
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    // The lambda reads the member each time the relay asks for the time, so raising m_time is all
    // it takes to date the next favourite later.
    m_server.relay().setClock([this] { return m_time; });
    QVERIFY(logInToConversations(m_server));
}

void TestCollectionWidget::init()
{
    // Starting from an empty list lets a test compare all of m_boxes with the boxes its own steps
    // brought up.
    m_boxes.clear();
    collectBoxTexts(&m_boxes);
}

void TestCollectionWidget::cleanup()
{
    // The window goes first, so it does not follow the deletions below. m_favourites points into
    // it and must not be used from here until the next openWindow().
    delete m_window;
    // Every test starts without favourites.
    for (const MessageRelay::Favourite &f : m_server.relay().favourites(QStringLiteral("demo"))) {
        app()->socket()->addDeleteCollectionMsgPacket(f.id);
        // Waits for each delete to reach the server before the next one is sent.
        QVERIFY(m_server.waitForCommand(Command::FavouriteDelete));
    }
    // A command that has arrived need not have been carried out yet, so the relay's own list is
    // what is waited for.
    QTRY_VERIFY(m_server.relay().favourites(QStringLiteral("demo")).isEmpty());
    // The server's list, now empty, replaces the client's table. This also clears rows that a test
    // wrote into the table directly and that the server does not know.
    refresh();
}

// Sends the favourite through the client and waits twice: until the relay has one more than
// before, then until the client's table has its body. Returns an empty string when either wait
// runs out, which callers see as a failed check or a missing id. Without a sender name the id is
// sent as the name, so collect(Peer, body) shows "U00002".
QString TestCollectionWidget::collect(const QString &senderId, const QString &body, const QString &source,
                                     const QString &senderName)
{
    // Moved on before sending, because the relay dates the favourite with this clock.
    m_time += 60 * 1000000ULL;
    const int before = m_server.relay().favourites(QStringLiteral("demo")).size();
    app()->socket()->addCollectMsgPacket(senderId, senderName.isEmpty() ? senderId : senderName, source, body);
    // A plain wait instead of QTRY_VERIFY, whose bare return does not compile in a method that
    // returns a value.
    if (!QTest::qWaitFor([&] { return m_server.relay().favourites(QStringLiteral("demo")).size() > before; },
                         scaledMsecs(20000)))
        return QString();
    // The relay appends, so the last entry is the one just sent. This holds as long as no second
    // favourite is under way at the same time.
    const QString id = m_server.relay().favourites(QStringLiteral("demo")).last().id;
    // The client keeps it once the server's answer is in.
    QString stored;
    if (!QTest::qWaitFor([&] { return chat()->store().collection().collectionContent(id, &stored); },
                         scaledMsecs(20000)))
        return QString();
    return id;
}

void TestCollectionWidget::refresh()
{
    // The spy is set before the request goes out, so that a quick answer cannot be missed. The
    // signal ends the wait for a refused list as well, which listReplyReplacesTheSet() relies on.
    QSignalSpy listed(chat(), &ChatManager::sgnGetCollectionListFinished);
    app()->socket()->addGetCollectionMsgListPacket();
    QVERIFY(listed.wait(scaledMsecs(20000)));
}

CollectionWidget *TestCollectionWidget::openWindow()
{
    auto favourites = std::make_unique<CountedFavourites>(*app()->chatManager());
    // Taken while the unique_ptr still owns the table; the next line hands it to the window, which
    // destroys it with itself.
    m_favourites = favourites.get();
    m_window = new CollectionWidget(*app(), std::move(favourites));
    m_window->show();
    return m_window;
}

void TestCollectionWidget::readsBodies_data()
{
    // Each row gives a body, the kind as a plain number, the list's summary and the file name.
    // Most rows join two elements or leave something out, because the rules lie in how elements
    // affect each other.
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("fileName");

    const QString hi = VmfBody::textElement(QStringLiteral("hi"));
    const QString picture = fileElement(VmfBody::Picture, QStringLiteral("p.png"), QStringLiteral("NOFILE1"));
    // 5,000,000,000 does not fit in 32 bits: a size cut to that width would come out as
    // 705,032,704.
    const QString file = fileElement(VmfBody::File, QStringLiteral("report.pdf"), QStringLiteral("F1"), 5000000000ULL);
    // The kind follows the later element while the summary keeps both in order. Text then picture
    // gives 1 and "hi[Pic]"; the next row turns them round and gets 0 and "[Pic]hi".
    QTest::newRow("text then picture") << vmf(hi + picture) << 1 << "hi[Pic]" << "";
    QTest::newRow("picture then text") << vmf(picture + hi) << 0 << "[Pic]hi" << "";
    // Unlike a picture, a file drops the text before it from the summary, and its name is kept
    // apart for the list to show.
    QTest::newRow("file replaces what came before") << vmf(hi + file) << 2 << "[File]" << "report.pdf";
    QTest::newRow("folder alone adds nothing")
        << vmf(fileElement(VmfBody::Folder, QStringLiteral("docs"), QStringLiteral("F2"))) << 0 << "" << "";
    // The content "noid" has no semicolon and so no file id. The element is skipped, but the text
    // before it still counts.
    QTest::newRow("file without id adds nothing")
        << vmf(hi + QStringLiteral("<File name=\"a\" size=\"1\" fshost=\"x\" type=\"0\">noid</File>")) << 0 << "hi"
        << "";
    QTest::newRow("voice") << vmf(fileElement(VmfBody::Voice, QStringLiteral("v.wav"), QStringLiteral("F3"))) << 3
                           << "[Voice]" << "";
    QTest::newRow("video") << vmf(fileElement(VmfBody::Video, QStringLiteral("v.mp4"), QStringLiteral("F4"))) << 4
                           << "[Video],please view it on your phone!" << "";
    // The name is followed directly by the next text, with no space put in, hence "@Anna
    // Beckerhi". A mention without a semicolon has no name and leaves a bare "@".
    QTest::newRow("mention") << vmf(QStringLiteral("<at>U00002;Anna Becker</at>") + hi) << 0 << "@Anna Beckerhi"
                             << "";
    QTest::newRow("mention without name") << vmf(QStringLiteral("<at>U00002</at>")) << 0 << "@" << "";
    // Looks like the start of an emoticon code but matches none, so it has to come through
    // unchanged.
    QTest::newRow("slash colon that is no code") << text(QStringLiteral("a/:zzzz b")) << 0 << "a/:zzzz b" << "";
    // Markup that breaks off gives an empty summary of kind 0, not the part that could be read
    // before the break.
    QTest::newRow("not XML") << QStringLiteral("<VMF><Text>open") << 0 << "" << "";
}

void TestCollectionWidget::readsBodies()
{
    QFETCH(QString, body);
    QFETCH(int, kind);
    QFETCH(QString, summary);
    QFETCH(QString, fileName);

    // This window is not shown and is not m_window. getContentInfo() gets the body as an argument,
    // so these rows need no favourite on the server.
    CollectionWidget window(*app(), std::make_unique<ChatFavourites>(*app()->chatManager()));
    collectMsgInfo record;
    window.getContentInfo(record, QStringLiteral("FAV"), Peer, body);
    QCOMPARE(record.kind, kind);
    QCOMPARE(record.summary, summary);
    QCOMPARE(record.fileName, fileName);
    if (kind == collectMsgInfo::File)
        QCOMPARE(record.fileSize, 5000000000ULL);
}

void TestCollectionWidget::listsNewestFirstAndFilters()
{
    // A built-in emoticon makes a text a picture favourite.
    QVERIFY(!chat()->m_emoticonMap.isEmpty());
    // The first key here and first() further down name the same entry of the map; its first member
    // is the path of the emoticon's picture.
    const QString code = chat()->m_emoticonMap.firstKey();
    const QString plain = collect(Peer, text(QStringLiteral("plain")));
    const QString face = collect(Peer, text(QStringLiteral("look ") + code));
    const QString file = collect(Stranger, vmf(fileElement(VmfBody::File, QStringLiteral("a.txt"), QStringLiteral("F9"))));
    const QString voice = collect(Peer, vmf(fileElement(VmfBody::Voice, QStringLiteral("v.wav"), QStringLiteral("F8"))));
    QVERIFY(!voice.isEmpty());

    CollectionWidget *window = openWindow();
    refresh();
    // The stranger's favourite is listed as well.
    const QStringList newestFirst{voice, file, face, plain};
    QCOMPARE(window->messageIds(), newestFirst);
    QCOMPARE(window->record(face).summary, QStringLiteral("look [Face]"));
    QCOMPARE(window->record(face).picturePath, chat()->m_emoticonMap.first().first);

    // Pairs an entry of the kind combo with the ids it must leave. Entry 4 leaves none, and going
    // back to entry 0 must bring all four back, which shows that filtering hides rows and does not
    // drop them.
    const QList<QPair<int, QStringList>> filters{
        {1, {face}}, {2, {file}}, {3, {voice}}, {4, {}}, {0, newestFirst}};
    for (const auto &filter : filters) {
        window->kindCombo()->setCurrentIndex(filter.first);
        QCOMPARE(rowsShown(window), filter.second);
    }

    // Sync adds only what the table has and the list lacks: nothing here.
    QSignalSpy inserted(window->listView()->model(), &QAbstractItemModel::rowsInserted);
    // refresh() has just filled the list from the same table, so a sync that inserted rows again
    // would be caught by the spy.
    window->on_btn_sync_clicked();
    QCOMPARE(inserted.count(), 0);
    // A favourite stored meanwhile is added at the top, without a request.
    chat()->store().collection().addCollectionMsgLog(QStringLiteral("LOCAL1"), Peer, QStringLiteral("Anna"), QString(),
                                                     QDateTime::currentDateTime(), 0, 0, text(QStringLiteral("new")),
                                                     QString());
    // Called twice on purpose: the first sync adds LOCAL1, the second must not add it again, so 4
    // + 1 = 5 rows remain. LOCAL1 is dated with the real time, which is later than the relay's
    // clock, and therefore sorts to the top.
    window->on_btn_sync_clicked();
    window->on_btn_sync_clicked();
    QCOMPARE(window->messageIds().first(), QStringLiteral("LOCAL1"));
    QCOMPARE(window->messageIds().size(), 5);
}

void TestCollectionWidget::listReplyReplacesTheSet()
{
    const QString kept = collect(Peer, text(QStringLiteral("kept")));
    // A favourite deleted on another device is only in this table.
    chat()->store().collection().addCollectionMsgLog(QStringLiteral("GONE1"), Peer, QStringLiteral("Anna"), QString(),
                                                     QDateTime::currentDateTime(), 0, 0, text(QStringLiteral("gone")),
                                                     QString());
    CollectionWidget *window = openWindow();
    // Sync reads the table without asking the server, so both favourites must be listed before the
    // reply is allowed to remove one of them.
    window->on_btn_sync_clicked();
    QCOMPARE(window->messageIds().size(), 2);
    refresh();
    QCOMPARE(window->messageIds(), QStringList{kept});
    QString body;
    // The stale row has to go from the table and not just from the window, or the next sync would
    // bring it back.
    QVERIFY(!chat()->store().collection().collectionContent(QStringLiteral("GONE1"), &body));
    // A refused list is no list: the stored set stays.
    m_server.replyError(Command::FavouriteList, 500);
    refresh();
    QCOMPARE(window->messageIds(), QStringList{kept});
}

void TestCollectionWidget::deleteAcceptedAndRefused()
{
    const QString first = collect(Peer, text(QStringLiteral("one")));
    const QString second = collect(Peer, text(QStringLiteral("two")));
    CollectionWidget *window = openWindow();
    refresh();
    QCOMPARE(window->messageIds(), (QStringList{second, first}));

    QAbstractItemModel *model = window->listView()->model();
    window->listView()->setCurrentIndex(model->index(1, 0));
    // Making a row current does not open it; the click handler is called directly for that. Row 1
    // holds the older favourite, "one".
    window->onItemClicked(model->index(1, 0));
    // Page 2 is the one on show while a favourite is open; a delete that succeeds must switch to
    // ClearedPage.
    QCOMPARE(window->stack()->currentIndex(), 2);
    QVERIFY(window->menuButton()->isEnabled());
    // Set before the delete is started, so the server's answer cannot slip by. The same spy serves
    // the refused case further down.
    QSignalSpy deleted(chat(), &ChatManager::sgnDeleteCollectionSucceed);
    window->on_act_deleted();
    QCOMPARE(m_boxes, QStringList{QStringLiteral("Are you sure you want to delete the selected collection?")});
    QVERIFY(deleted.wait(scaledMsecs(20000)));
    // Checked after the signal, because the row is taken out on the server's answer and not on the
    // click.
    QCOMPARE(window->messageIds(), QStringList{second});
    QVERIFY(!window->menuButton()->isEnabled());
    QVERIFY(window->sourceLabel()->isHidden());
    QCOMPARE(window->stack()->currentIndex(), int(CollectionWidget::ClearedPage));
    // Gone from the table too, for windows that never listed it.
    QString body;
    QVERIFY(!chat()->store().collection().collectionContent(first, &body));

    // Refused: a favourite the server does not have; the row and the table stay.
    const QString local = QStringLiteral("LOCALONLY");
    chat()->store().collection().addCollectionMsgLog(local, Peer, QStringLiteral("Anna"), QString(),
                                                     QDateTime::currentDateTime(), 0, 0, text(QStringLiteral("local")),
                                                     QString());
    window->on_btn_sync_clicked();
    QCOMPARE(window->messageIds(), (QStringList{local, second}));
    // After the sync the local favourite is the newest, so row 0 is the one the server knows
    // nothing of.
    window->listView()->setCurrentIndex(model->index(0, 0));
    window->on_act_deleted();
    QVERIFY(m_server.waitForCommand(Command::FavouriteDelete));
    // Nothing can be awaited when a signal must not come, so this uses up its 300 ms. The command
    // is already known to have reached the server, so the time goes to the answer alone.
    QVERIFY(!deleted.wait(300));
    QCOMPARE(window->messageIds(), (QStringList{local, second}));
    QVERIFY(chat()->store().collection().collectionContent(local, &body));
    chat()->store().collection().removeCollection(local);
}

void TestCollectionWidget::forwardsOnceToEachRecipient()
{
    // 30 characters of 3 bytes: the subject keeps the 26 that fit in 80 bytes.
    const QString cjk = QString(30, QChar(0x6D4B));
    const QString id = collect(Peer, text(cjk));
    CollectionWidget *window = openWindow();
    refresh();
    QAbstractItemModel *model = window->listView()->model();
    window->listView()->setCurrentIndex(model->index(0, 0));

    // The smallest department of two or more: its members once each, the
    // peer once although picked alone as well, and an unknown id reported.
    OrganizationManager *org = app()->dataManager()->organizationManager();
    // The department is searched for instead of named, so the test does not depend on one
    // particular directory entry. It has to be filled before the picker's keys are built from it.
    QString department;
    QStringList members;
    // A std::function, because the lambda calls itself for the departments below. It starts from
    // the root's children, so the root is not a candidate.
    std::function<void(OrgDepNode *)> visit = [&](OrgDepNode *node) {
        const QStringList ids = org->getDepPersonList(node->departmentId());
        // Needs two or more members and passes over departments that hold U00001. The strict
        // comparison keeps the first of several equally small ones.
        if (ids.size() >= 2 && !ids.contains(QStringLiteral("U00001"))
            && (members.isEmpty() || ids.size() < members.size())) {
            department = node->departmentId();
            members = ids;
        }
        for (DepNode *child : node->departments())
            visit(static_cast<OrgDepNode *>(child));
    };
    for (DepNode *child : org->root()->departments())
        visit(static_cast<OrgDepNode *>(child));
    QVERIFY(!department.isEmpty());
    QSet<QString> expected(members.begin(), members.end());
    // Changes nothing if the peer is in that department; otherwise it adds the one picked alone.
    // Either way a set counts the peer once, as the server should.
    expected.insert(Peer);

    const int accepted = m_server.relay().acceptedCount();
    window->on_act_forward();
    // on_act_forward() has to return with the picker still open as a child of the window, so that
    // the choice can be made here and accepted by hand.
    auto *picker = window->findChild<addMemberDlg *>();
    QVERIFY(picker);
    // Keys carry their type before the "@". The peer comes twice, and possibly a third time
    // through the department, to show that recipients are reduced to one each.
    picker->m_selectedKeys = QStringList{QStringLiteral("Person@") + Peer, QStringLiteral("Dep@") + department,
                              QStringLiteral("Person@") + Peer, QStringLiteral("Person@") + Stranger};
    picker->accept();

    // The one who could not be reached is named.
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY2(m_boxes.first().contains(Stranger), qPrintable(m_boxes.first()));
    QTRY_COMPARE(m_server.relay().acceptedCount(), accepted + expected.size());
    // The rows are read with a query of the test's own, so messages the store still holds back
    // have to be written first.
    QVERIFY(chat()->store().flush());
    // Stored once for each, under the subject cut at whole characters.
    QSqlQuery rows = boundQuery(QStringLiteral("SELECT User_ID, COUNT(*) FROM vel_Msg WHERE Msg_Subject = ? "
                                               "GROUP BY User_ID"),
                                {cjk.left(26)});
    QVERIFY(rows.exec());
    QSet<QString> stored;
    while (rows.next()) {
        stored.insert(rows.value(0).toString());
        QCOMPARE(rows.value(1).toInt(), 1);
    }
    QCOMPARE(stored, expected);
    Q_UNUSED(id)
}

void TestCollectionWidget::picturesDownloadOncePerFile()
{
    // Two favourites of one picture the file server does not have.
    const QString picture = vmf(fileElement(VmfBody::Picture, QStringLiteral("../p.png"), QStringLiteral("MISSING1")));
    collect(Peer, picture);
    collect(Peer, picture);
    CollectionWidget *window = openWindow();
    QSignalSpy listed(chat(), &ChatManager::sgnGetCollectionListFinished);
    app()->socket()->addGetCollectionMsgListPacket();
    QVERIFY(listed.wait(scaledMsecs(20000)));
    // Listed at once; one download for both, running in the background.
    QCOMPARE(window->messageIds().size(), 2);
    QVERIFY(QFileInfo(window->record(window->messageIds().first()).picturePath).dir().dirName() != QStringLiteral(".."));
    // The count is already up when the list signal has been handled, so a later wait for 0 waits
    // for real work. Two favourites with the same file id share the one download.
    QCOMPARE(window->pictureDownloads(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(window->pictureDownloads(), 0, scaledMsecs(10000));
    // Failed: the next list does not ask again.
    refresh();
    // The failure is remembered for the file; without that each new list would start the same
    // hopeless download again.
    QCOMPARE(window->pictureDownloads(), 0);
}

void TestCollectionWidget::pictureIsKeptOnceDownloaded()
{
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    image.save(&buffer, "PNG");
    const QString fileId = m_server.files().addFile(QStringLiteral("red.png"), png);
    // Counts on the server's side, so a second download would be noticed even if the window did
    // not report it.
    QSignalSpy downloads(&m_server.files(), &FileServer::downloaded);
    const QString id = collect(Peer, vmf(fileElement(VmfBody::Picture, QStringLiteral("red.png"), fileId, png.size())));
    CollectionWidget *window = openWindow();
    refresh();
    QTRY_COMPARE(window->pictureDownloads(), 0);
    const QString saved = chat()->store().collection().collectionSavePath(id);
    // Equal size shows that the whole file was written, not a part of it.
    QVERIFY2(QFileInfo(saved).size() == png.size(), qPrintable(saved));
    QCOMPARE(window->record(id).picturePath, saved);
    // Decoded on the worker, never here: null until it is in.
    const qint64 guiDecodes = PictureDecoder::guiThreadDecodes();
    // Asking for a thumbnail that is not ready starts the decoding and gives null, so the call is
    // repeated until it is there. The size is in device pixels: 40 by 40 becomes 80 by 80 on a
    // screen with a ratio of 2.
    QTRY_COMPARE(window->listDelegate()->thumbnail(saved).size(), QSize(40, 40) * qApp->devicePixelRatio());
    QCOMPARE(PictureDecoder::guiThreadDecodes(), guiDecodes);
    // The next list takes the saved copy.
    refresh();
    QCOMPARE(window->pictureDownloads(), 0);
    QCOMPARE(window->record(id).picturePath, saved);
    QCOMPARE(downloads.count(), 1);

    // A body that announces a small picture does not get a huge one.
    const QString hugeId = m_server.files().addFile(QStringLiteral("huge.png"), QByteArray(256 * 1024, 'x'));
    // The body announces 100 bytes while the file has 256 * 1024 = 262,144. The download has to
    // end without a saved copy, which the empty save path shows.
    const QString huge = collect(Peer, vmf(fileElement(VmfBody::Picture, QStringLiteral("huge.png"), hugeId, 100)));
    refresh();
    QTRY_COMPARE(window->pictureDownloads(), 0);
    QVERIFY(chat()->store().collection().collectionSavePath(huge).isEmpty());
}

void TestCollectionWidget::pictureOpenedBeforeItsDownload()
{
    // A new name in each run matches no picture that an earlier run may have left on disk, so the
    // colour seen later can come from this download alone.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".png");
    const QByteArray png = redPng();
    const QString fileId = m_server.files().addFile(name, png);
    const QString id = collect(Peer, vmf(fileElement(VmfBody::Picture, name, fileId, png.size())));
    // The file server is slow: the favourite is opened while its picture is on the way.
    FileServer::Knobs slow = m_server.files().knobs();
    slow.blockDelayMsecs = 300;
    m_server.files().setKnobs(slow);
    // The file server is shared by all tests, so its default speed must come back even when a
    // check fails.
    const auto restore = qScopeGuard([this] { m_server.files().setKnobs(FileServer::Knobs()); });
    CollectionWidget *window = openWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    refresh();
    // Makes sure that the download is still under way; had it finished already, the click would
    // not test opening too early.
    QCOMPARE(window->pictureDownloads(), 1);
    clickRow(window, 0);
    QCOMPARE(window->shownFavourite(), id);
    QCOMPARE(window->stack()->currentIndex(), 2);
    QVERIFY(pictureColour(window->viewer(), name) != QColor(Qt::red));

    // Once it is in, the viewer shows it without another click.
    QTRY_COMPARE_WITH_TIMEOUT(window->pictureDownloads(), 0, scaledMsecs(10000));
    // No click lies between this and the opening, so the viewer itself has to put the picture in
    // when the download ends.
    QTRY_COMPARE(pictureColour(window->viewer(), name), QColor(Qt::red));
    QCOMPARE(window->shownFavourite(), id);
}

// The favourites viewer keeps a reduced copy; the picture viewer opened from
// it shows and saves the whole picture, as it does from a chat.
void TestCollectionWidget::pictureOpensAndSavesWhole()
{
    const QSize whole(600, 400);
    QImage image(whole, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".png");
    const QString fileId = m_server.files().addFile(name, png);
    collect(Peer, vmf(fileElement(VmfBody::Picture, name, fileId, png.size())));
    CollectionWidget *window = openWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    refresh();
    QTRY_COMPARE_WITH_TIMEOUT(window->pictureDownloads(), 0, scaledMsecs(10000));
    clickRow(window, 0);
    LogTextBrowser *viewer = window->viewer();
    QTRY_COMPARE_WITH_TIMEOUT(pictureColour(viewer, name), QColor(Qt::blue), scaledMsecs(10000));
    const QImage copy =
        viewer->document()->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
    // Proves that the viewer's copy is reduced. If it were the full 600 pixels wide, the size
    // checks on the preview could not tell the copy from the original.
    QVERIFY(copy.width() < whole.width());

    QPoint at;
    // Tries a grid of points 8 pixels apart until one lies on the picture. isNull() serves as "not
    // found yet", so both loops end at the first hit; a hit at (0, 0) is itself null, and the
    // search goes on to the next point.
    for (int y = 0; y < viewer->viewport()->height() && at.isNull(); y += 8)
        for (int x = 0; x < viewer->viewport()->width() && at.isNull(); x += 8)
            if (viewer->pictureAt(QPoint(x, y)).name == name)
                at = QPoint(x, y);
    QVERIFY(!at.isNull());
    QTest::mouseDClick(viewer->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ImagePreviewWidget *preview = ImagePreviewWidget::current();
    QVERIFY(preview && preview->isVisible());
    // The preview opens at once and loads the full picture afterwards, so its size means nothing
    // until loading is over.
    QTRY_VERIFY_WITH_TIMEOUT(!preview->isLoading(), scaledMsecs(20000));
    QCOMPARE(preview->picture().size(), whole);
    preview->grab().save(screenshotFolder() + QStringLiteral("/collection-picture-viewer.png"));

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("saved.png"));
    QString proposed;
    // Replaces the file dialog, which would block the test, and notes the name it would have
    // offered. The lambda refers to local variables, so the guard below must remove it before they
    // go out of scope.
    ImagePreviewWidget::setSaveFileChooser([&](QWidget *, const QString &, const QString &offer) {
        proposed = offer;
        return target;
    });
    const auto restore = qScopeGuard([] { ImagePreviewWidget::setSaveFileChooser({}); });
    // Saving ends some time after onSaveAs() returns; the signal's first argument tells whether it
    // worked.
    QSignalSpy finished(preview, &ImagePreviewWidget::saveFinished);
    preview->onSaveAs();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, scaledMsecs(20000));
    QVERIFY(finished.at(0).at(0).toBool());
    QCOMPARE(QFileInfo(proposed).suffix(), QStringLiteral("png"));
    QCOMPARE(QImage(target).size(), whole);
    // The preview is one shared instance and not a part of m_window, so cleanup() would leave it
    // open.
    ImagePreviewWidget::destoryInstance();
}

void TestCollectionWidget::filterLeavesNoHiddenFavouriteOnShow()
{
    // Collected first and therefore older, so the file stands in row 1 and the text in row 0.
    const QString file = collect(Peer, vmf(fileElement(VmfBody::File, QStringLiteral("a.txt"), QStringLiteral("F1"))));
    const QString plain = collect(Peer, text(QStringLiteral("only under all types")));
    CollectionWidget *window = openWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    refresh();
    QCOMPARE(window->messageIds(), (QStringList{plain, file}));

    // A file favourite stays on show under "File".
    clickRow(window, 1);
    QCOMPARE(window->shownFavourite(), file);
    clickKind(window, 2);
    QCOMPARE(rowsShown(window), QStringList{file});
    QCOMPARE(window->shownFavourite(), file);
    QCOMPARE(window->stack()->currentIndex(), 2);

    // A text favourite is hidden by "Picture": the viewer lets it go.
    clickKind(window, 0);
    clickRow(window, 0);
    QCOMPARE(window->shownFavourite(), plain);
    QVERIFY(window->viewer()->toPlainText().contains(QStringLiteral("only under all types")));
    clickKind(window, 1);
    // With no row left, all traces of the open favourite have to go together: its id, page, source
    // line, menu and text. A menu still enabled could delete or forward something the user no
    // longer sees.
    QCOMPARE(rowsShown(window), QStringList());
    QVERIFY(window->shownFavourite().isEmpty());
    QCOMPARE(window->stack()->currentIndex(), int(CollectionWidget::ClearedPage));
    QVERIFY(window->sourceLabel()->isHidden());
    QVERIFY(!window->menuButton()->isEnabled());
    QVERIFY(window->viewer()->toPlainText().isEmpty());
}

void TestCollectionWidget::longSummaryEndsInAnEllipsis()
{
    // 51 characters four times over make 204, which no usual width of the list can hold.
    const QString words = QStringLiteral("a summary far wider than the list of favourites is ").repeated(4);
    collect(Peer, text(words));
    CollectionWidget *window = openWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    refresh();
    QListView *list = window->listView();
    // The delegate is called directly, so the option has to be filled by hand with what the view
    // would give it. The rectangle comes from the view, so the text is cut for the width it really
    // has.
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.widget = list;
    option.decorationSize = list->iconSize();
    option.rect = list->visualRect(list->model()->index(0, 0));
    TextRecorder recorder;
    QPainter painter(&recorder);
    painter.setFont(list->font());
    list->itemDelegate()->paint(&painter, option, list->model()->index(0, 0));
    painter.end();
    QString summary;
    for (const QString &drawn : recorder.texts()) {
        if (drawn.startsWith(QStringLiteral("a summary")))
            summary = drawn;
    }
    QVERIFY2(summary.endsWith(QChar(0x2026)), qPrintable(summary));
    // Guards against an ellipsis put at the end of a text that is still too wide.
    QVERIFY(QFontMetrics(list->font()).horizontalAdvance(summary) < list->width());
}

void TestCollectionWidget::voiceWithoutFileSaysSo()
{
    collect(Peer, vmf(QStringLiteral("<File name=\"note.wav\" size=\"10\" fshost=\"%1\" type=\"3\">note.wav;</File>")
                          .arg(VmfBody::DefaultFileServer)));
    CollectionWidget *window = openWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    refresh();
    clickRow(window, 0);
    QVERIFY2(window->viewer()->toPlainText().trimmed().startsWith(QStringLiteral("Voice failed download ")),
             qPrintable(window->viewer()->toPlainText()));
    // The content "note.wav;" ends after the semicolon, so there is no id to ask the file server
    // for, and no download may have been started.
    QCOMPARE(window->viewer()->runningClipDownloads(), 0);
}

void TestCollectionWidget::hostileFavouritesStayBounded_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("kind");
    // The list reads only the start of a long body: its summary is of that.
    QTest::addColumn<QString>("summaryStart");
    // Data functions run after initTestCase(), so the login is done and the emoticon map can be
    // used here.
    const QString code = chat()->m_emoticonMap.isEmpty() ? QString() : chat()->m_emoticonMap.firstKey();
    QTest::newRow("20,000 emoticon codes") << text(code.repeated(20000)) << int(collectMsgInfo::Picture)
                                           << QStringLiteral("[Face][Face]");
    QTest::newRow("8 MB of text") << text(QStringLiteral("words and ").repeated(800000)) << int(collectMsgInfo::Text)
                                  << QStringLiteral("words and words");
    // Written as references past where the list stops reading.
    QTest::newRow("escaped markup") << text(QStringLiteral("<&\"").repeated(100000)) << int(collectMsgInfo::Text)
                                    << QStringLiteral("<&\"<&\"");
}

void TestCollectionWidget::hostileFavouritesStayBounded()
{
    QFETCH(QString, body);
    QFETCH(int, kind);
    QFETCH(QString, summaryStart);
    // A favourite of one line gives the measure: the long one is held to about the same number of
    // edits and layouts, not to fixed numbers.
    const QString small = collect(Peer, text(QStringLiteral("one line")));
    const QString id = collect(Peer, body);
    QVERIFY(!id.isEmpty());
    CollectionWidget *window = openWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    refresh();
    QCOMPARE(window->record(id).kind, kind);
    QVERIFY(window->record(id).summary.size() <= CollectionWidget::SummaryChars);
    QVERIFY2(window->record(id).summary.startsWith(summaryStart), qPrintable(window->record(id).summary.left(40)));

    // The edits and layouts of opening a favourite, the characters kept and
    // those read from the table.
    LogTextBrowser *viewer = window->viewer();
    struct Work
    {
        int edits, layouts, kept, read;
    };
    // Opens a favourite with a click and returns what that one click cost. The spies sit on the
    // document and layout the viewer has before the click, so a viewer that put in another
    // document would escape the count.
    const auto open = [&](const QString &favourite) {
        QSignalSpy edits(viewer->document(), &QTextDocument::contentsChange);
        QSignalSpy layouts(viewer->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged);
        const int readBefore = m_favourites->charsRead;
        clickRow(window, window->messageIds().indexOf(favourite));
        return Work{int(edits.count()), int(layouts.count()), viewer->document()->characterCount(),
                    m_favourites->charsRead - readBefore};
    };
    // Each opening replaces a shown favourite.
    open(small);
    // The first opening is thrown away because it fills an empty viewer. This one replaces a shown
    // favourite, just as the long one does next, so the two can be compared.
    const Work line = open(small);
    const Work hostile = open(id);
    QCOMPARE(window->shownFavourite(), id);
    qInfo("characters kept %d, edits %d, layouts %d, movies %d", hostile.kept, hostile.edits, hostile.layouts,
          int(viewer->moviePositions().size()));
    // No more work than for one line, and a bounded document.
    QVERIFY(hostile.edits <= line.edits);
    // One more at most: the scroll bar a long favourite brings narrows the page.
    QVERIFY(hostile.layouts <= line.layouts + 1);
    // The 16 leave room for the few characters the viewer adds around a cut body, such as the
    // ellipsis.
    QVERIFY(hostile.kept <= LogTextBrowser::MaxCollectionChars + 16);
    QVERIFY(viewer->moviePositions().size() <= GIFTextBrowser::AnimatedEmoticonsPerInsert);
    // The click is one turn of the window: what it lays out and places stays
    // within a budget that a busy machine gets through well inside 100 ms,
    // and the table gives no more than the viewer can use of the body (twice
    // what it cuts a body to, its markup written as references) and the
    // length of one collected message.
    constexpr int CharsPerClick = 12 * 1024;
    constexpr int EmoticonsPerClick = 1200;
    QVERIFY2(hostile.kept <= CharsPerClick, qPrintable(QString::number(hostile.kept)));
    // A picture in a document appears as one object replacement character in its plain text, so
    // counting those counts the emoticons placed.
    QVERIFY(viewer->document()->toPlainText().count(QChar::ObjectReplacementCharacter) <= EmoticonsPerClick);
    // Ties the limit to the viewer's own constant, so changing where bodies are cut moves this
    // check along with it.
    QVERIFY2(hostile.read <= 2 * LogTextBrowser::CutAboveChars + 2048, qPrintable(QString::number(hostile.read)));

    // What the user sees of it: its start, scrolled to the end, the ellipsis.
    viewer->verticalScrollBar()->setValue(viewer->verticalScrollBar()->maximum());
    settlePaints(window);
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QVERIFY(QDir().mkpath(folder));
    // Makes a file name of the data tag: "20,000 emoticon codes" becomes "20000-emoticon-codes".
    const QString name = QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(',')).replace(' ', '-');
    QVERIFY(window->grab().save(folder + QStringLiteral("/collectionwidget-huge-%1.png").arg(name)));
}

void TestCollectionWidget::collectedFromAChatPage()
{
    const QString msgId = VelApplication::createUuid();
    chat()->addLog({Peer, msgId, QDateTime::currentDateTime(), text(QStringLiteral("worth keeping")), QString(), false,
                    ChatManager::Read, 0, QString(), QString(), 0, QString(), 0});
    // The chat page is made for a person from the directory, so that person's data has to be
    // loaded first.
    QTRY_VERIFY(app()->dataManager()->findPersonData(Peer));
    recentTab()->CreateChat(BaseNode::Person, Peer);
    PersonChatDialog *page = recentTab()->getPersonDialog(Peer);
    QVERIFY(page);
    // Hands over just the message's id; the page has to find the body in the stored log, which is
    // why addLog() comes first.
    page->addCollectionMsg(msgId);
    QTRY_COMPARE(m_server.relay().favourites(QStringLiteral("demo")).size(), 1);

    CollectionWidget *window = openWindow();
    refresh();
    QCOMPARE(window->messageIds().size(), 1);
    QCOMPARE(window->record(window->messageIds().first()).summary, QStringLiteral("worth keeping"));
}

// A file the user sent to Anna, added from its own bubble, is the user's
// favourite, collected from the chat with Anna, and lies on this disk: the
// viewer offers to open it. Anna's file offers its download. Tab reaches
// "More" and every link the viewer shows.
void TestCollectionWidget::ownSentFileIsTheUsersAndOnThisDisk()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QFile file(path);
    // The file really exists and has the 1234 bytes that the message and the file log both state.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(1234, 'r')) == 1234);
    file.close();
    const QString msgId = VelApplication::createUuid();
    LogEntry sent = LogEntry::outgoing(Peer, msgId, QDateTime::currentDateTime(),
                                       vmf(fileElement(VmfBody::File, QStringLiteral("report.pdf"),
                                                       QStringLiteral("F-OWN"), 1234)),
                                       QStringLiteral("[File]"));
    sent.state = ChatManager::Read;
    chat()->addLog(sent);
    // Ties the message to the path on this disk. This is how the viewer can offer "Open" where it
    // would otherwise offer a download.
    chat()->addFileLog(QStringLiteral("report.pdf"), 1234, msgId, path, true);
    QTRY_VERIFY(app()->dataManager()->findPersonData(Peer));
    recentTab()->CreateChat(BaseNode::Person, Peer);
    PersonChatDialog *page = recentTab()->getPersonDialog(Peer);
    QVERIFY(page);
    page->addCollectionMsg(msgId);
    QTRY_COMPARE(m_server.relay().favourites(QStringLiteral("demo")).size(), 1);
    const MessageRelay::Favourite kept = m_server.relay().favourites(QStringLiteral("demo")).first();
    const QString me = app()->loginValues().userId;
    const QString myName = app()->loginValues().displayName;
    // The log entry is filed under the peer, so taking that id as the sender would be wrong here:
    // the user wrote the message, and the peer is just the source.
    QCOMPARE(kept.senderId, me);
    QCOMPARE(kept.senderName, myName);
    QCOMPARE(kept.source, QStringLiteral("Anna Becker"));
    QString stored;
    // The relay has the favourite before the client has stored it, so the table is waited for on
    // its own.
    QTRY_VERIFY(chat()->store().collection().collectionContent(kept.id, &stored));
    const QString theirs = collect(Peer, vmf(fileElement(VmfBody::File, QStringLiteral("theirs.txt"),
                                                         QStringLiteral("F-PEER"), 10)),
                                   QStringLiteral("Anna Becker"), QStringLiteral("Anna Becker"));

    CollectionWidget *window = openWindow();
    refresh();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Looked up, not assumed, because the peer's file was collected later and stands above this
    // one.
    const int ownRow = rowsShown(window).indexOf(kept.id);
    QVERIFY(ownRow >= 0);
    QCOMPARE(window->listView()->model()->index(ownRow, 0).data().toString(), myName);

    // Each favourite as it shows, and what Tab reaches from its row.
    const auto linksShown = [window] {
        QStringList links;
        for (QTextBlock block = window->viewer()->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                // A link is a run of text with an anchor format, so its fragments give the
                // captions in the order the viewer shows them.
                if (it.fragment().charFormat().isAnchor())
                    links << it.fragment().text();
            }
        }
        return links;
    };
    const auto tabbed = [window] {
        QStringList reached;
        // Ten presses reach past the menu button and the few links. Each goes to whichever widget
        // has the focus at that moment, as a real key press would.
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            if (focus == window->menuButton())
                reached << QStringLiteral("More");
            else if (focus == window->viewer() && window->viewer()->focusStop().isValid())
                reached << window->viewer()->focusStop().text;
        }
        return reached;
    };
    struct Case
    {
        QString id;
        QStringList links;
    };
    // The own one with the mouse, Anna's, newer and above it, with the keyboard.
    for (const Case &shown : {Case{kept.id, {QStringLiteral("Open"), QStringLiteral("Open directory")}},
                              Case{theirs, {QStringLiteral("Download"), QStringLiteral("Download as")}}}) {
        // Both cases start from this click, which takes the focus back to the list from wherever
        // the tabbing of the case before left it.
        clickRow(window, ownRow);
        if (shown.id == theirs) {
            QVERIFY(window->listView()->hasFocus());
            QTest::keyClick(window->listView(), Qt::Key_Up);
            QCOMPARE(window->listView()->currentIndex().data(CollectionIdRole).toString(), theirs);
        }
        QCOMPARE(window->sourceLabel()->text(), QStringLiteral("Source:Anna Becker "));
        QCOMPARE(linksShown(), shown.links);
        QVERIFY(!window->viewer()->toPlainText().contains(QStringLiteral("Did not download the file")));
        const QStringList reached = tabbed();
        QVERIFY2(reached.contains(QStringLiteral("More")), qPrintable(reached.join(',')));
        for (const QString &link : shown.links)
            QVERIFY2(reached.contains(link), qPrintable(reached.join(',')));
    }
    // Its card carries the mark of a file at hand, not the cross.
    clickRow(window, ownRow);
    // Searches the frames level by level: each frame looked at adds its children to the end of the
    // queue. The card is the first frame that carries MsgDone at all; whether it is set to true is
    // checked afterwards.
    QList<QTextFrame *> frames{window->viewer()->document()->rootFrame()};
    QTextFrame *card = nullptr;
    while (!frames.isEmpty() && !card) {
        QTextFrame *frame = frames.takeFirst();
        if (frame->frameFormat().hasProperty(MsgDone))
            card = frame;
        frames += frame->childFrames();
    }
    QVERIFY(card);
    QVERIFY(card->frameFormat().property(MsgDone).toBool());
    settlePaints(window);
    QVERIFY(window->grab().save(QCoreApplication::applicationDirPath()
                                + QStringLiteral("/../screenshots/collectionwidget-own-file.png")));
}

void TestCollectionWidget::rowsHoldWhatTheyDraw()
{
    QTemporaryDir dir;
    // Wide: the thumbnail squeezes it into its square.
    QImage image(400, 100, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString picturePath = dir.filePath(QStringLiteral("wide.png"));
    QVERIFY(image.save(picturePath));
    // Too long to fit beside the date, so the check for a name cut with an ellipsis is put to use.
    const QString longName = QStringLiteral("Anna Becker-Lindqvist von Hohenberg");
    collect(Peer, text(QStringLiteral("Meeting moved to 3 pm")), QStringLiteral("Project team"), longName);
    const QString picture =
        collect(Peer,
                vmf(VmfBody::textElement(QStringLiteral("Whiteboard "))
                    + fileElement(VmfBody::Picture, QStringLiteral("wide.png"), QStringLiteral("P2"))),
                longName, longName);
    collect(Stranger,
            vmf(fileElement(VmfBody::File, QStringLiteral("quarterly-budget-2027-all-departments-final.xlsx"),
                            QStringLiteral("F7"), 48213)),
            QStringLiteral("Finance"), QStringLiteral("李伟"));
    refresh();
    // Points the favourite at a local file while no window is open. The window then finds a saved
    // copy when it reads the table and has nothing to download.
    chat()->store().collection().setCollectionSavePath(picture, picturePath);

    CollectionWidget *window = openWindow();
    // Called by hand: it fills the list from the table as after a server reply, without sending a
    // request.
    window->onGetListFinished();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QListView *list = window->listView();
    QCOMPARE(list->model()->rowCount(), 3);
    // The picture is drawn once its thumbnail is decoded; rendering earlier would leave no picture
    // area to check.
    QTRY_VERIFY(!window->listDelegate()->thumbnail(picturePath).isNull());
    checkRowsHoldTheirPaint(list);
    // A failed check inside the helper ends just the helper, so the test has to stop itself here.
    if (QTest::currentTestFailed())
        return;

    // A scroll bar narrows the rows; the date moves in with them.
    window->resize(window->width(), window->minimumSizeHint().height());
    QTRY_VERIFY(list->verticalScrollBar()->isVisible());
    // Makes sure the bar takes its room from the rows; a bar lying over them would leave the width
    // unchanged and the second check without meaning.
    QVERIFY(list->viewport()->width() < list->width() - 1);
    checkRowsHoldTheirPaint(list);
}

// A screen reader walking the list hears each row by what it holds, then
// whose it is and when: four favourites of one colleague are four names.
void TestCollectionWidget::rowsReadWhatTheyHold()
{
    AccessibleTree::activate();
    const QString anna = QStringLiteral("Anna Becker");
    const QString longText = QStringLiteral("Meeting moved to 3 pm, room 401, bring the printed quarterly figures "
                                            "and the signed contracts for the northern region please");
    collect(Peer, text(longText), QStringLiteral("Project team"), anna);
    collect(Peer, vmf(VmfBody::textElement(QStringLiteral("Whiteboard "))
                      + fileElement(VmfBody::Picture, QStringLiteral("sky.png"), QStringLiteral("P1"))),
            anna, anna);
    collect(Peer, vmf(fileElement(VmfBody::File, QStringLiteral("budget-2027.xlsx"), QStringLiteral("F5"), 48213)),
            anna, anna);
    collect(Peer, vmf(fileElement(VmfBody::Voice, QStringLiteral("note.wav"), QStringLiteral("F6"))), anna, anna);
    refresh();
    CollectionWidget *window = openWindow();
    window->onGetListFinished();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    QAccessibleInterface *list = AccessibleTree::find(window, window->listView());
    QVERIFY(list);
    QCOMPARE(list->childCount(), 4);
    // Newest first: what each row holds, and the kind it is.
    const QList<QPair<QString, QString>> holds{{QStringLiteral("[Voice]"), QStringLiteral("Voice")},
                                               {QStringLiteral("budget-2027.xlsx"), QStringLiteral("File")},
                                               {QStringLiteral("Whiteboard [Pic]"), QStringLiteral("Picture")},
                                               {longText.left(40), QStringLiteral("Text")}};
    QSet<QString> names;
    for (int row = 0; row < list->childCount(); ++row) {
        QAccessibleInterface *cell = list->child(row);
        QVERIFY(cell);
        const QString name = cell->text(QAccessible::Name);
        const QModelIndex index = window->listView()->model()->index(row, 0);
        const QString time = index.data(CollectionTimeRole).toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
        QVERIFY2(name.startsWith(holds.at(row).first), qPrintable(name));
        QVERIFY2(name.contains(anna) && name.endsWith(time), qPrintable(name));
        // Leaves 40 characters beyond the text for the sender, the separators and the time: "Anna
        // Becker" has 11 and the time 16, together 27.
        QVERIFY2(name.size() < longText.size() + 40, qPrintable(name));
        QCOMPARE(cell->text(QAccessible::Description), holds.at(row).second);
        names << name;
    }
    // The set drops duplicates, so four entries mean that no two rows sound alike although the
    // sender is the same in each.
    QCOMPARE(names.size(), 4);
}

void TestCollectionWidget::screenshot()
{
    QTemporaryDir dir;
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(QColor(70, 140, 220));
    const QString picturePath = dir.filePath(QStringLiteral("sky.png"));
    QVERIFY(image.save(picturePath));
    const QString anna = QStringLiteral("Anna Becker");
    collect(Peer, text(QStringLiteral("Meeting moved to 3 pm, room 401.")), QStringLiteral("Project team"), anna);
    const QString picture = collect(Peer, vmf(VmfBody::textElement(QStringLiteral("Whiteboard "))
                                             + fileElement(VmfBody::Picture, QStringLiteral("sky.png"), QStringLiteral("P1"))),
                                    anna, anna);
    collect(Stranger, vmf(fileElement(VmfBody::File, QStringLiteral("budget-2027.xlsx"), QStringLiteral("F5"), 48213)),
            QStringLiteral("Finance"), QStringLiteral("李伟"));
    collect(Peer, vmf(fileElement(VmfBody::Voice, QStringLiteral("note.wav"), QStringLiteral("F6"))), anna, anna);
    refresh();
    chat()->store().collection().setCollectionSavePath(picture, picturePath);

    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QVERIFY(QDir().mkpath(folder));
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh_CN")}) {
        QTranslator chinese;
        if (language != QLatin1String("en")) {
            QVERIFY(chinese.load(QStringLiteral(":/Velmor5.qm")));
            // Installed before the window is built, because the window takes its texts from the
            // translator while it is being made.
            QCoreApplication::installTranslator(&chinese);
        }
        CollectionWidget *window = openWindow();
        window->onGetListFinished();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The picture favourite, its saved copy in the viewer.
        clickRow(window, window->messageIds().indexOf(picture));
        // Waits for the saved copy to be decoded and shown, so the screenshot does not catch the
        // viewer without its picture.
        QTRY_COMPARE(pictureColour(window->viewer(), QStringLiteral("sky.png")), QColor(70, 140, 220));
        settlePaints(window);
        const QImage shown = window->grab().toImage();
        QVERIFY(shown.save(folder + QStringLiteral("/collectionwidget-%1.png").arg(language)));

        // The menu button shows its picture, and a click opens Forward and Delete.
        QToolButton *menuButton = window->menuButton();
        const QImage button = menuButton->grab().toImage();
        // Compares the corner with a point further inside; a button drawn without its picture
        // would have one colour at both.
        QVERIFY(button.pixel(0, 0) != button.pixel(14, 14));
        QStringList offered;
        QImage withMenu;
        // Has to be queued before the click, because the menu runs its own event loop and the
        // click does not return while it is open. The timer fires inside that loop.
        QTimer::singleShot(0, window, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            for (QAction *action : menu->actions())
                offered << action->text();
            const QPoint at = menu->pos() - window->mapToGlobal(QPoint(0, 0));
            // The menu may reach beyond the window, so the picture covers both. A window of 800 by
            // 600 with a menu of 120 by 60 at (760, 40) gives an area 880 wide and 600 high;
            // subtracting its top left corner also allows for a menu that sticks out to the left
            // or above.
            const QRect area = window->rect().united(QRect(at, menu->size()));
            withMenu = QImage(area.size(), QImage::Format_ARGB32);
            withMenu.fill(Qt::white);
            QPainter painter(&withMenu);
            painter.drawImage(-area.topLeft(), shown);
            painter.drawPixmap(at - area.topLeft(), menu->grab());
            painter.end();
            // Ends the menu's event loop and lets the click below return.
            menu->close();
        });
        QTest::mouseClick(menuButton, Qt::LeftButton);
        // Stays empty when no menu came up, so that case fails here. The expected captions go
        // through tr() and follow the language of this round.
        QCOMPARE(offered, (QStringList{CollectionWidget::tr("Forward"), CollectionWidget::tr("Delete")}));
        QVERIFY(withMenu.save(folder + QStringLiteral("/collectionwidget-menu-%1.png").arg(language)));
        // Deleted before the next round calls openWindow(), which would otherwise lose hold of it.
        delete m_window;
        QCoreApplication::removeTranslator(&chinese);
    }
}

VEL_APP_TEST_MAIN(TestCollectionWidget)
#include "tst_collectionwidget.moc"
