// The message view as a keyboard and a screen reader meet it: each message
// is read by its sender, time and what it holds; Tab stands on its links and
// pictures one by one, draws a mark there, tells a reader and keeps the view
// where it is; Return or Space opens what it stands on.
#include "Chat/Engine/chatmanager.h"
#include "Text/logtextbrowser.h"
#include "Text/styletextbrowser.h"
#include "Text/textaccessible.h"
#include "support/messageviewfixture.h"
#include "testviewservices.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// Every message in these tests carries this one time, which is why the expected names can spell
// out "03/04 12:00".
const QDateTime Noon(QDate(2026, 3, 4), QTime(12, 0));
// Sender ids as messages carry them. The view turns them into the names a reader hears through
// m_names.
const QString Me = QStringLiteral("me");
const QString Anna = QStringLiteral("u2");

QString vmf(const QString &children)
{
    return QStringLiteral("<VMF>%1</VMF>").arg(children);
}

// The name goes in twice, as the attribute and in the body: p.png with ID1 gives the body
// "p.png;ID1".
QString picture(const QString &name, const QString &id)
{
    return QStringLiteral("<File name=\"%1\" size=\"10\" fshost=\"FileServer_Default\" type=\"2\">%1;%2</File>")
        .arg(name, id);
}

// Looks at direct children only and keeps their order, so callers can compare the result with an
// ordered list. Null children and other roles are skipped.
QStringList childNames(QAccessibleInterface *iface, QAccessible::Role role)
{
    QStringList names;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        if (child && child->role() == role)
            names << child->text(QAccessible::Name);
    }
    return names;
}

// The interface the view reports as focused, below its messages.
QAccessibleInterface *focusedStop(QAccessibleInterface *view)
{
    // Two levels are searched, the messages and then the stops inside each, and the first stop
    // whose state says focused is returned.
    for (int i = 0; i < view->childCount(); ++i) {
        QAccessibleInterface *message = view->child(i);
        for (int j = 0; message && j < message->childCount(); ++j) {
            if (message->child(j)->state().focused)
                return message->child(j);
        }
    }
    // Null means that no stop inside a message has the focus; the tests use it to show that Tab
    // has left the view.
    return nullptr;
}

// Pixels of the highlight colour on the edge of rect.
int markPixels(const QImage &image, const QRect &rect, const QColor &mark)
{
    int found = 0;
    // The mark is looked for just outside the rect. A rect with left 10, top 20, width 50 and
    // height 16 becomes left 7 to right 61 and top 18 to bottom 36, so 55 wide. Clipping to the
    // image keeps pixelColor() in range; an empty overlap counts 0.
    const QRect edge = rect.adjusted(-3, -2, 2, 1).intersected(image.rect());
    for (int x = edge.left(); x <= edge.right(); ++x) {
        // Only the two top and two bottom rows are sampled, so the sides count just where they
        // cross these rows. The colour must match exactly; a blended pixel adds nothing.
        for (int y : {edge.top(), edge.top() + 1, edge.bottom(), edge.bottom() - 1})
            found += image.pixelColor(x, y) == mark ? 1 : 0;
    }
    return found;
}

} // namespace

class TestMessageKeyboard : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() once, then init() and cleanup() around each test, so each test
    // gets a new window and view.
    void initTestCase();
    void init();
    void cleanup();

    void messagesReadBySenderTimeAndContent();
    void tabWalksLinksAndPictures();
    void returnAndSpaceOpen();
    void favouritesViewerAlike();

private:
    // Queried on each call rather than kept, because init() replaces m_view.
    QAccessibleInterface *viewInterface() const { return QAccessible::queryAccessibleInterface(m_view); }

    TestViewServices m_services;
    QTemporaryDir m_dir;
    QString m_report;
    // The views are given a pointer to this map, so it has to outlive them. It is declared before
    // m_window and is therefore destroyed after it.
    QMap<QString, QString> m_names{{Anna, QStringLiteral("Anna Becker")}, {Me, QStringLiteral("Lin Xiaoming")}};
    // Names of the pictures the views asked to show, filled by the showPicture callbacks.
    QStringList m_shown;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window through its parent, as is m_after. Both pointers are stale after cleanup()
    // until the next init().
    StyleTextBrowser *m_view = nullptr;
    QLineEdit *m_after = nullptr;
};

void TestMessageKeyboard::initTestCase()
{
    QVERIFY(openMessageStore());
    // The client installs it at start; this test has no client.
    QAccessible::installFactory(TextAccessible::factory);
    // Turns accessibility on without waiting for a screen reader to ask for it.
    QAccessible::setActive(true);
    m_report = m_dir.filePath(QStringLiteral("report.pdf"));
    QFile file(m_report);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The size has to agree with the 2048 given to addFinishUpload() and with the size expected in
    // the card's name. The file is flushed and closed when it goes out of scope.
    file.write(QByteArray(2048, 'r'));
}

// A group conversation: lines enough to scroll, then a line, a picture
// and a file card at the end, in sight.
void TestMessageKeyboard::init()
{
    MessageViewContext context = m_services.context();
    // Records the name instead of opening a window, so a test can count what was opened. It is set
    // before the view is built, since the constructor takes the context.
    context.windows.showPicture = [this](const ShownPicture &shown, QObject *, PicturePager) {
        m_shown << shown.name;
    };
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    m_view = new StyleTextBrowser(m_services.pictures, m_window.get(), true, context);
    m_view->setNameMap(&m_names);
    // Created after the view, so it is the next widget in the tab order and gives the focus a
    // place to go when Tab leaves the view.
    m_after = new QLineEdit(m_window.get());
    layout->addWidget(m_view);
    layout->addWidget(m_after);
    m_window->resize(500, 420);

    // These hold plain text only, so the first stop in the conversation is the picture in A2.
    for (int i = 0; i < 20; ++i)
        renderMessage(*m_view, QStringLiteral("L%1").arg(i), Anna, vmf(QStringLiteral("<Text>line %1</Text>").arg(i)),
                      0, DisplayRead, Noon);
    renderMessage(*m_view, QStringLiteral("A1"), Anna, vmf(QStringLiteral("<Text>Hello Anna, first line</Text>")), 0,
                  DisplayRead, Noon);
    renderMessage(*m_view, QStringLiteral("A2"), Anna,
                  vmf(QStringLiteral("<Text>look</Text>") + picture(QStringLiteral("p.png"), QStringLiteral("ID1"))), 0,
                  DisplayRead, Noon);
    // The card is inserted through a cursor, placed at the document's end so that it follows A2.
    QTextCursor cursor(m_view->document());
    cursor.movePosition(QTextCursor::End);
    QDateTime last = Noon;
    m_view->addFinishUpload(cursor, last, QStringLiteral("A3"), Me, QStringLiteral("report.pdf"), m_report, 2048, Noon,
                            MessageState::Read, false);
    m_window->show();
    // Focus checks through QApplication::focusWidget() need an active window, so the test waits
    // for it.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Done once the window is shown, because the scroll range depends on the laid out size. With
    // the end in sight, the Tab walk has no need to scroll.
    m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->maximum());
}

void TestMessageKeyboard::cleanup()
{
    // Deletes the view and the line edit with the window.
    m_window.reset();
    m_shown.clear();
}

void TestMessageKeyboard::messagesReadBySenderTimeAndContent()
{
    QAccessibleInterface *view = viewInterface();
    QCOMPARE(view->role(), QAccessible::Document);
    const QStringList messages = childNames(view, QAccessible::ListItem);
    QVERIFY2(messages.contains(QStringLiteral("Anna Becker, 03/04 12:00: Hello Anna, first line")),
             qPrintable(messages.join(QLatin1Char('\n'))));
    QVERIFY2(messages.contains(QStringLiteral("Anna Becker, 03/04 12:00: look picture")),
             qPrintable(messages.join(QLatin1Char('\n'))));
    // The size text follows the locale of the machine, so it is computed rather than written out;
    // in English 2048 bytes read "2.00 KiB".
    const QString card = QStringLiteral("Lin Xiaoming, 03/04 12:00: file report.pdf, %1, File is uploaded")
                             .arg(QLocale().formattedDataSize(2048));
    QVERIFY2(messages.contains(card), qPrintable(messages.join(QLatin1Char('\n'))));
    // No message is read as bare object characters or frame marks.
    for (const QString &message : messages) {
        for (QChar mark : {QChar(QChar::ObjectReplacementCharacter), QChar(0xfdd0), QChar(0xfdd1)})
            QVERIFY2(!message.contains(mark), qPrintable(message));
    }
    // The card offers its links, the picture's message its picture.
    QAccessibleInterface *cardItem = nullptr;
    QAccessibleInterface *pictureItem = nullptr;
    for (int i = 0; i < view->childCount(); ++i) {
        const QString name = view->child(i)->text(QAccessible::Name);
        // Each variable keeps its earlier match when the name differs. The card is matched whole,
        // the picture's message by its ending, as sender and time come first.
        cardItem = name == card ? view->child(i) : cardItem;
        pictureItem = name.endsWith(QStringLiteral("look picture")) ? view->child(i) : pictureItem;
    }
    QVERIFY(cardItem && pictureItem);
    QCOMPARE(childNames(cardItem, QAccessible::Link), (QStringList{"Open", "Open directory"}));
    QCOMPARE(childNames(pictureItem, QAccessible::Graphic), QStringList{"picture"});
    QCOMPARE(view->indexOfChild(cardItem) >= 0, true);
    // Parent and child must lead back to the very same interface object, since pointers are
    // compared here.
    QCOMPARE(cardItem->child(0)->parent(), cardItem);
}

// Tab from the view's own stop: the picture, then the card's two links,
// then out; Shift+Tab comes back. Each is marked and focused for a reader
// (the event itself is read on the bus, tst_screenreader_xvfb), and the
// view, already showing them, does not move.
void TestMessageKeyboard::tabWalksLinksAndPictures()
{
    // Focus arriving by Tab rests on the view itself; the next Tab key moves to the first stop.
    m_view->setFocus(Qt::TabFocusReason);
    const int scrolled = m_view->verticalScrollBar()->value();
    const QColor mark = m_view->palette().color(QPalette::Highlight);
    const QStringList walk{"picture", "Open", "Open directory"};
    for (const QString &expected : walk) {
        QTest::keyClick(m_view, Qt::Key_Tab);
        // Moving between stops stays inside the view, so the focus widget does not change.
        QCOMPARE(QApplication::focusWidget(), m_view);
        QAccessibleInterface *stop = focusedStop(viewInterface());
        QVERIFY(stop);
        QCOMPARE(stop->text(QAccessible::Name), expected);
        QCOMPARE(m_view->verticalScrollBar()->value(), scrolled);
        const QRect at = m_view->stopRect(m_view->focusStop());
        QVERIFY(m_view->viewport()->rect().contains(at));
        // The viewport is painted into an image, so this tests what is drawn. For a stop 50 wide
        // the edge rows are 55 wide, and at least 51 highlighted pixels are needed.
        QVERIFY2(markPixels(m_view->viewport()->grab().toImage(), at, mark) > at.width(), qPrintable(expected));
    }
    QTest::keyClick(m_view, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_after);
    QVERIFY(!focusedStop(viewInterface()));

    // Entering backwards, the first Shift+Tab lands on the last link, so the list is walked from
    // index 2 down to 0.
    m_view->setFocus(Qt::BacktabFocusReason);
    for (int i = walk.size() - 1; i >= 0; --i) {
        QTest::keyClick(m_view, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusedStop(viewInterface())->text(QAccessible::Name), walk.at(i));
    }
    QCOMPARE(m_view->verticalScrollBar()->value(), scrolled);
    // Without the focus the mark goes.
    m_after->setFocus(Qt::MouseFocusReason);
    const QRect at = m_view->stopRect(m_view->focusStop());
    QCOMPARE(markPixels(m_view->viewport()->grab().toImage(), at, mark), 0);
}

void TestMessageKeyboard::returnAndSpaceOpen()
{
    QSignalSpy links(m_view, &QTextBrowser::anchorClicked);
    m_view->setFocus(Qt::TabFocusReason);
    QTest::keyClick(m_view, Qt::Key_Tab);
    QTest::keyClick(m_view, Qt::Key_Return);
    QCOMPARE(m_shown.size(), 1);
    QVERIFY(m_shown.first().contains(QStringLiteral("p")));
    // Opening a picture goes through showPicture alone and must not also be reported as a clicked
    // link.
    QCOMPARE(links.count(), 0);

    // Two Tabs lead from the picture past "Open" to "Open directory", so Space is expected to give
    // the folder that holds the report, not the report itself.
    QTest::keyClick(m_view, Qt::Key_Tab);
    QTest::keyClick(m_view, Qt::Key_Tab);
    QTest::keyClick(m_view, Qt::Key_Space);
    QCOMPARE(links.count(), 1);
    QCOMPARE(links.first().first().toUrl(), QUrl::fromLocalFile(m_dir.path()));
    QCOMPARE(m_shown.size(), 1);
}

// The favourites viewer reads and walks its messages the same way.
void TestMessageKeyboard::favouritesViewerAlike()
{
    MessageViewContext context = m_services.context();
    context.windows.showPicture = [this](const ShownPicture &shown, QObject *, PicturePager) {
        m_shown << shown.name;
    };
    // On the stack, so the viewer and line edit go with it even when a failed check returns early.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *viewer = new LogTextBrowser(m_services.pictures, &window, context);
    viewer->setNameMap(&m_names);
    auto *after = new QLineEdit(&window);
    layout->addWidget(viewer);
    layout->addWidget(after);
    viewer->appendMessage(QStringLiteral("F1"), Anna, Noon, QStringLiteral("Anna"),
                          vmf(QStringLiteral("<Text>kept</Text>") + picture(QStringLiteral("f.png"), QStringLiteral("ID2"))),
                          MessageState::Read, false, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    const QStringList messages = childNames(QAccessible::queryAccessibleInterface(viewer), QAccessible::ListItem);
    // The pattern fixes the start and the end of the name and allows other text between the time
    // and "kept picture".
    QVERIFY2(!messages.filter(QRegularExpression(QStringLiteral("^Anna Becker, 03/04 12:00: .*kept picture$"))).isEmpty(),
             qPrintable(messages.join(QLatin1Char('\n'))));
    viewer->setFocus(Qt::TabFocusReason);
    QTest::keyClick(viewer, Qt::Key_Tab);
    QCOMPARE(focusedStop(QAccessible::queryAccessibleInterface(viewer))->text(QAccessible::Name),
             QStringLiteral("picture"));
    QTest::keyClick(viewer, Qt::Key_Return);
    QCOMPARE(m_shown.size(), 1);
    // The picture is the only stop here, so one more Tab leaves the viewer.
    QTest::keyClick(viewer, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), after);
}

// Supplies main() with an application object. The moc output is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestMessageKeyboard)
#include "tst_messagekeyboard.moc"
