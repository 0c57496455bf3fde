// The new-message toast: one at a time, refreshed in place, placed at the top
// right of the primary screen, opening its conversation when clicked.
#include "support/runningapp.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/datamanager.h"
#include "Data/recentmanager.h"
#include "Workstation/maindialog.h"
#include "Workstation/shownewmessagetipwidget.h"
#include "support/apptestmain.h"
#include "support/screenshots.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Passes the running application to the toast as its PanelHost. The pointer is dereferenced at
// once, so the application must exist before a test calls this.
PanelHost &host()
{
    return *runningApp();
}

} // namespace

// Qt Test runs cleanup() after each test function and each data row, and feeds a test from the
// slot of the same name ending in _data. The toast is reached through the static m_showW, which
// the tests share, so a test may start only when that pointer is null again.
class TestToast : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void oneToastForTwoMessages();
    void placement();
    void elidedLines_data();
    void elidedLines();
    void longTextWraps_data();
    void longTextWraps();
    void destroyRemovesIt();
    void withdrawal_data();
    void withdrawal();
    void clickRestoresPanelAndOpensConversation();
    void readConversationClosesIt();
};

void TestToast::cleanup()
{
    ShowNewMessageTipWidget::destroy();
    // destroy() leaves the widget alive until its deferred deletion is delivered. Sending that
    // event here makes the deletion happen now; otherwise the next test would refresh the old
    // toast instead of making its own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!ShowNewMessageTipWidget::m_showW);
}

void TestToast::oneToastForTwoMessages()
{
    ShowNewMessageTipWidget::showNewMessageTip(host(), BaseNode::Person, "u1", QPixmap(), "Anna", "first");
    // A QPointer turns null when its widget is deleted, so a toast that was deleted and made anew
    // would fail the comparison below.
    QPointer<ShowNewMessageTipWidget> toast = ShowNewMessageTipWidget::m_showW;
    QVERIFY(toast);
    QVERIFY(toast->isVisible());
    const QPoint place = toast->pos();

    // Type, id, title and text all differ from the first message, so a value left over from it
    // fails one of the checks that follow.
    ShowNewMessageTipWidget::showNewMessageTip(host(), BaseNode::Group, "G1", QPixmap(), "Team", "second");
    QCOMPARE(ShowNewMessageTipWidget::m_showW, toast.data());
    QCOMPARE(toast->conversationType(), BaseNode::Group);
    QCOMPARE(toast->conversationId(), QStringLiteral("G1"));
    QCOMPARE(toast->titleText(), QStringLiteral("Team"));
    QCOMPARE(toast->bodyText(), QStringLiteral("second"));
    QCOMPARE(toast->pos(), place);
    QCOMPARE(toast->findChildren<ShowNewMessageTipWidget *>().size(), 0);
    // A screen reader hears what it is and what it now says.
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(toast.data());
    QCOMPARE(read->text(QAccessible::Name), QStringLiteral("New message"));
    // The description joins title and text with a colon, so it has to follow a refresh as the
    // labels do.
    QCOMPARE(read->text(QAccessible::Description), QStringLiteral("Team: second"));
}

void TestToast::placement()
{
    ShowNewMessageTipWidget::showNewMessageTip(host(), BaseNode::Person, "u1", QPixmap(), "Anna", "hi");
    ShowNewMessageTipWidget *toast = ShowNewMessageTipWidget::m_showW;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // QRect::right() is the last column inside the rectangle. On a 1920 by 1080 screen at the
    // origin it is 1919, so the toast starts at x 1664 and ends at 1913, leaving six columns free,
    // with its top at y 30.
    QCOMPARE(toast->geometry(), QRect(screen.right() - 255, screen.top() + 30, 250, 70));
    QVERIFY(toast->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(toast->testAttribute(Qt::WA_DeleteOnClose));
}

void TestToast::elidedLines_data()
{
    QTest::addColumn<int>("repeat");
    QTest::newRow("short") << 1;
    QTest::newRow("long") << 60;
}

void TestToast::elidedLines()
{
    QFETCH(int, repeat);
    // Sixty repeats make 300 characters, 299 once the last space is trimmed; one repeat gives
    // plain "Name".
    const QString title = QStringLiteral("Name ").repeated(repeat).trimmed();
    ShowNewMessageTipWidget::showNewMessageTip(host(), BaseNode::Person, "u1", QPixmap(), title, title);
    ShowNewMessageTipWidget *toast = ShowNewMessageTipWidget::m_showW;
    const QFontMetrics metrics(toast->font());
    // The branch follows the measured width, not the row's name, because the width of the same
    // text depends on the font in use.
    if (metrics.horizontalAdvance(title) <= 190) {
        QCOMPARE(toast->titleText(), title);
        QCOMPARE(toast->bodyText(), title);
    } else {
        QVERIFY(toast->titleText().endsWith(QChar(0x2026)));
        QVERIFY(metrics.horizontalAdvance(toast->titleText()) <= 190);
        // The text is not cut at the title's width: it wraps.
        const QStringList lines = toast->bodyText().split(QLatin1Char('\n'));
        QVERIFY(lines.size() > 1);
        // The first line must be the very beginning of the text, which rules out a wrap that drops
        // or reorders words.
        QVERIFY(title.startsWith(lines.first()));
    }
}

void TestToast::longTextWraps_data()
{
    QTest::addColumn<bool>("withdrawal");
    QTest::addColumn<QString>("text");
    // The sentence has 55 characters with its last space, so eight of them make 440, far more than
    // the toast can show.
    const QString words = QStringLiteral("Meeting moved to room four because the projector broke ").repeated(8);
    QTest::newRow("long preview") << false << words;
    QTest::newRow("long withdrawal notice") << true << words;
    // With no space to break at, the wrap has to split inside the word.
    QTest::newRow("one endless word") << false << QString(400, QLatin1Char('x'));
    QTest::newRow("line breaks and markup stay text") << false << QStringLiteral("<b>bold</b>\nsecond line\r\nthird ").repeated(4);
}

// A text that does not fit one line takes the toast's lines, each within
// the line width, the last elided when the text goes on; the toast keeps
// its size, and the text is shown as typed, never as markup.
void TestToast::longTextWraps()
{
    QFETCH(bool, withdrawal);
    QFETCH(QString, text);
    ShowNewMessageTipWidget::showNewMessageTip(host(), BaseNode::Person, "u1", QPixmap(), "Anna",
                                               withdrawal ? QStringLiteral("first") : text, "m1");
    // The notice takes the place of the text "first" in the toast already shown, so the long text
    // arrives by the withdrawal path and must meet the same limits as a preview.
    if (withdrawal)
        ShowNewMessageTipWidget::messageWithdrawn(BaseNode::Person, "u1", "m1", text);
    ShowNewMessageTipWidget *toast = ShowNewMessageTipWidget::m_showW;
    toast->show();
    const QFontMetrics metrics(toast->font());
    const QStringList lines = toast->bodyText().split(QLatin1Char('\n'));
    QVERIFY2(lines.size() >= 2, qPrintable(toast->bodyText()));
    // The bound is one line plus as many line spacings as fit in the height left over. With a font
    // height and line spacing of 15, 70 - 8 - 30 leaves 32, and 32 / 15 rounds down to 2, so at
    // most three lines are allowed.
    QVERIFY(lines.size() <= 1 + (70 - 8 - 2 * metrics.height()) / metrics.lineSpacing());
    for (const QString &line : lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= 190, qPrintable(line));
    QString flat = text;
    // A "\r\n" becomes two spaces here, which does no harm because the comparison below drops the
    // spaces on both sides.
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Nothing is left out between the lines: they are the text's beginning.
    QString joined;
    for (const QString &line : lines)
        joined += line;
    joined.remove(QChar(0x2026));
    // Spaces are taken out of both texts because a wrap may swallow the one it breaks at. The
    // ellipsis is removed from the shown text too, since it is not part of the message.
    QString compact = flat;
    compact.remove(QLatin1Char(' '));
    joined.remove(QLatin1Char(' '));
    QVERIFY2(compact.startsWith(joined), qPrintable(joined));
    // Fewer characters shown than given means the text was cut, and then the last line has to say
    // so.
    if (compact.size() > joined.size())
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
    // This takes the last label among the toast's children for the text, so a label added behind
    // it would be the one checked instead.
    auto *label = toast->findChildren<QLabel *>().last();
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(toast->size(), QSize(250, 70));
    // bottom() is the label's last row, so 69 is the largest value that still lies inside a toast
    // 70 high.
    QVERIFY(label->geometry().bottom() < 70);
    if (QTest::currentDataTag() == QByteArray("long preview"))
        toast->grab().save(screenshotFolder() + QStringLiteral("/toast-long-preview.png"));
}

void TestToast::destroyRemovesIt()
{
    ShowNewMessageTipWidget::showNewMessageTip(host(), BaseNode::Bulk, "B1", QPixmap(), "Bulk", "news");
    QPointer<ShowNewMessageTipWidget> toast = ShowNewMessageTipWidget::m_showW;
    ShowNewMessageTipWidget::destroy();
    // Until the deletion runs, a new message refreshes the same toast.
    ShowNewMessageTipWidget::showNewMessageTip(host(), BaseNode::Bulk, "B2", QPixmap(), "Bulk", "more");
    QCOMPARE(ShowNewMessageTipWidget::m_showW, toast.data());
    // The refresh did not cancel the deletion asked for earlier: once the event is delivered the
    // toast goes, together with the newer message in it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(toast.isNull());
    QVERIFY(!ShowNewMessageTipWidget::m_showW);
}

void TestToast::withdrawal_data()
{
    QTest::addColumn<int>("type"); // of the withdrawn message's conversation
    QTest::addColumn<QString>("chatId");
    QTest::addColumn<QString>("msgId");
    QTest::addColumn<QString>("body");
    QTest::newRow("the message shown") << int(BaseNode::Person) << "u1" << "m2" << "Anna withdrew.";
    QTest::newRow("an earlier one") << int(BaseNode::Person) << "u1" << "m1" << "second";
    // Conversation id and message id both match the toast here; only the type differs, so a
    // comparison by ids alone would fail this row.
    QTest::newRow("another conversation") << int(BaseNode::Group) << "u1" << "m2" << "second";
}

void TestToast::withdrawal()
{
    QFETCH(int, type);
    QFETCH(QString, chatId);
    QFETCH(QString, msgId);
    QFETCH(QString, body);
    ShowNewMessageTipWidget::showNewMessageTip(host(), BaseNode::Person, "u1", QPixmap(), "Anna", "first", "m1");
    // This replaces m1 by m2 in the toast, so withdrawing m1 afterwards must leave "second"
    // standing.
    ShowNewMessageTipWidget::showNewMessageTip(host(), BaseNode::Person, "u1", QPixmap(), "Anna", "second", "m2");
    ShowNewMessageTipWidget::messageWithdrawn(BaseNode::Type(type), chatId, msgId, "Anna withdrew.");
    QCOMPARE(ShowNewMessageTipWidget::m_showW->bodyText(), body);
    QCOMPARE(ShowNewMessageTipWidget::m_showW->titleText(), QStringLiteral("Anna"));
}

void TestToast::clickRestoresPanelAndOpensConversation()
{
    VelApplication *app = runningApp();
    app->showMainDialog();
    MainDialog *panel = app->mainDialog();
    QVERIFY(panel);
    panel->showMinimized();
    // The window system reports the minimised state later than the call, so the test waits for it
    // before going on.
    QTRY_VERIFY(panel->isMinimized());

    ShowNewMessageTipWidget::showNewMessageTip(host(), BaseNode::Person, "u1", QPixmap(), "Anna", "first");
    // The toast now stands for u2, and the click has to open that conversation rather than the one
    // it was first made for.
    ShowNewMessageTipWidget::showNewMessageTip(host(), BaseNode::Person, "u2", QPixmap(), "Ben", "second");
    QPointer<ShowNewMessageTipWidget> toast = ShowNewMessageTipWidget::m_showW;
    // Connected just before the click, the spy counts what the click causes and nothing earlier.
    QSignalSpy chats(app->chatManager(), &ChatManager::sgnSetChat);
    QTest::mouseClick(toast.data(), Qt::LeftButton);

    QTRY_VERIFY(!panel->isMinimized());
    QCOMPARE(chats.count(), 1);
    QCOMPARE(chats.at(0).at(0).toInt(), int(BaseNode::Person));
    QCOMPARE(chats.at(0).at(1).toString(), QStringLiteral("u2"));
    QTRY_VERIFY(toast.isNull());

}

// Once its conversation is read, by its page in sight or elsewhere, the
// toast goes; reading another conversation leaves it.
void TestToast::readConversationClosesIt()
{
    RecentManager *recent = host().dataManager()->recentManager();
    QVERIFY(recent->updateItem(RecentManager::Person, QStringLiteral("u3")));
    QVERIFY(recent->updateItem(RecentManager::Person, QStringLiteral("u4")));
    // Two unread messages for u3 allow a step in which the count falls without reaching zero.
    recent->changeUnread(RecentManager::Person, QStringLiteral("u3"), 2);
    recent->changeUnread(RecentManager::Person, QStringLiteral("u4"), 1);
    ShowNewMessageTipWidget::showNewMessageTip(host(), BaseNode::Person, "u3", QPixmap(), "Cara", "08:25");
    QPointer<ShowNewMessageTipWidget> toast = ShowNewMessageTipWidget::m_showW;

    recent->cheanUnread(RecentManager::Person, QStringLiteral("u4"));
    // One of the two messages in u3 is still unread after this, so the toast must stay.
    recent->changeUnread(RecentManager::Person, QStringLiteral("u3"), -1);
    // A toast that had wrongly been marked for deletion would vanish here, before the check that
    // it is still there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(toast && toast->isVisible());

    recent->cheanUnread(RecentManager::Person, QStringLiteral("u3"));
    QTRY_VERIFY(toast.isNull());
    QVERIFY(!ShowNewMessageTipWidget::m_showW);
}

VEL_APP_TEST_MAIN(TestToast)
#include "tst_toast.moc"
