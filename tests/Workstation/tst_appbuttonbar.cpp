// The application button bar: one button per application with its red dot
// (and number for the notice board), the row that hides what does not fit
// behind the arrow, rebuilding, and a press announced after the token.

#include "Data/webapplicationservice.h"
#include "Network/packet.h"
#include "Workstation/buttoncontainer.h"
#include "Workstation/buttonlayout.h"
#include "Workstation/buttonwithredpoint.h"
#include "Workstation/toolbarextension.h"
#include "support/appsession.h"
#include "support/apptestmain.h"

#include <QPointer>

namespace {

// Builds the answer to a plugin list request by hand and passes it straight to the service's
// handler, so no server is asked and the new list is in place on return: buttonsFollowTheList
// checks the bar right after, without waiting. The s4 value is the key the tests look buttons up
// by. A non-empty boardName adds one more entry, after the numbered ones.
void loadList(int applications, const QString &boardName = QString())
{
    QByteArray body = "<l>";
    for (int i = 0; i < applications; ++i) {
        // Two digits, filled with a zero: i = 3 gives "App03".
        const QByteArray name = QStringLiteral("App%1").arg(i, 2, 10, QLatin1Char('0')).toUtf8();
        body += "<a s4=\"" + name + "\" s6=\"1\" s5=\"[webserver]/" + name + "\" s11=\"About " + name + "\"/>";
    }
    if (!boardName.isEmpty())
        body += "<a s4=\"" + boardName.toUtf8() + "\" s14=\"board\" s6=\"1\" s5=\"[webserver]/board\"/>";
    body += "</l>";
    Packet packet(Command::GetPlugins);
    packet.setParameters({QStringLiteral("0")});
    packet.setBody(body);
    AppSession::app()->webApplications()->handleCmdGetPlugins(&packet);
}

// Counts the pixels in the dot's range of red: red above 200, green and blue both from 61 to 119.
// A pixel of 230, 80, 80 counts; pure red (255, 0, 0) and white do not.
int redPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The condition is a bool, so it adds 1 for a match and 0 otherwise.
            n += c.red() > 200 && c.green() > 60 && c.green() < 120 && c.blue() > 60 && c.blue() < 120;
        }
    }
    return n;
}

} // namespace

class TestAppButtonBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void buttonsFollowTheList();
    void dotAndNumber_data();
    void dotAndNumber();
    void overflow();
    void pressAfterToken();

private:
    // One login serves all the tests, but the application list in it is shared too, so each test
    // that builds a bar loads its own list first.
    AppSession m_session;
};

void TestAppButtonBar::initTestCase()
{
    QVERIFY(m_session.login());
}

void TestAppButtonBar::buttonsFollowTheList()
{
    // The list is there before the bar is built, so this half checks what the constructor makes of
    // it; the second loadList checks the bar's answer to a change.
    loadList(3);
    ButtonContainer bar(AppSession::app()->webApplications());
    QCOMPARE(bar.buttons().size(), 3);
    ButtonWithRedPoint *first = bar.button(QStringLiteral("App00"));
    QVERIFY(first);
    QCOMPARE(first->toolTip(), QStringLiteral("About App00"));
    QCOMPARE(first->iconSize(), QSize(18, 18));
    QVERIFY(!first->icon().isNull());

    // A new list replaces every button.
    QPointer<ButtonWithRedPoint> old = first;
    loadList(2);
    // A QPointer turns null when its object is destroyed, so this shows that the old button is
    // already gone when loadList returns. From here on first must not be used.
    QVERIFY(!old);
    QCOMPARE(bar.buttons().size(), 2);
    // A number or picture may be announced for a key that has no button; both calls have to pass
    // without effect.
    bar.onpluginNumberChanged(QStringLiteral("nobody"), 4);
    bar.onpluginImageChanged(QStringLiteral("nobody"));
    bar.onpluginNumberChanged(QStringLiteral("App01"), 4);
    QCOMPARE(bar.button(QStringLiteral("App01"))->num(), 4);
}

// Qt Test pairs this table with dotAndNumber by its name. The second row is the telling one: seven
// on an ordinary application gives a dot but leaves the width alone.
void TestAppButtonBar::dotAndNumber_data()
{
    QTest::addColumn<bool>("board");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("dot");
    QTest::addColumn<bool>("wider");

    QTest::newRow("board with 7") << true << 7 << true << true;
    QTest::newRow("other with 7") << false << 7 << true << false;
    QTest::newRow("board with 0") << true << 0 << false << false;
}

void TestAppButtonBar::dotAndNumber()
{
    QFETCH(bool, board);
    QFETCH(int, count);
    QFETCH(bool, dot);
    QFETCH(bool, wider);

    // The plain button never gets a number. It has the same board flag and icon size as the other,
    // so a difference in width can only come from setNum.
    ButtonWithRedPoint plain(nullptr, board);
    plain.setIconSize(QSize(18, 18));
    const QSize before = plain.sizeHint();
    ButtonWithRedPoint button(nullptr, board);
    button.setIconSize(QSize(18, 18));
    button.setNum(count);
    QCOMPARE(button.sizeHint().width() > before.width(), wider);
    if (wider)
        QCOMPARE(button.minimumSize(), button.sizeHint());
    // No layout sizes this lone button, so it gets its hint as its size before grab() paints it.
    button.resize(button.sizeHint());
    QCOMPARE(redPixels(button.grab().toImage()) > 0, dot);
}

void TestAppButtonBar::overflow()
{
    loadList(8);
    ButtonContainer bar(AppSession::app()->webApplications());
    bar.resize(1000, 40);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    buttonLayout *row = bar.rowLayout();
    // The row is laid out as events are handled, hence the retrying check; the hidden list can be
    // read directly once the arrow's state is right.
    QTRY_VERIFY(!row->extension()->isVisible());
    QVERIFY(row->getHiddenList().isEmpty());

    const int buttonWidth = bar.buttons().first()->sizeHint().width();
    // Room for four and a half buttons: the arrow takes the right end.
    const int width = 4 * (buttonWidth + 5) + buttonWidth / 2;
    bar.resize(width, 40);
    QTRY_VERIFY(row->extension()->isVisible());
    // What the buttons may use once the arrow is shown. If a button were 24 wide, width would be 4
    // * 29 + 12 = 128 and available 109; the fourth button would end at 87 + 24 = 111 and be the
    // first one hidden.
    const int available = width - 1 - 5 - 13;
    QList<QWidget *> expected;
    int x = 0;
    for (ButtonWithRedPoint *button : bar.buttons()) {
        // After the first button that does not fit, all later ones are expected to be hidden too,
        // even one narrow enough for the space left.
        if (x + button->sizeHint().width() > available || !expected.isEmpty())
            expected << button;
        x += button->sizeHint().width() + 5;
    }
    QVERIFY(!expected.isEmpty());
    QCOMPARE(row->getHiddenList(), expected);
    for (QWidget *hidden : expected)
        QVERIFY(!hidden->isVisible());
    // QRect::right() is left + width - 1, so in a bar 128 wide the 14 pixel arrow covers columns
    // 113 to 126.
    QCOMPARE(row->extension()->geometry().right(), width - 2);
    QCOMPARE(row->extension()->size(), QSize(14, 20));
    row->extension()->click();
    QCOMPARE(bar.hiddenKeys().size(), expected.size());

    bar.resize(1000, 40);
    QTRY_VERIFY(!row->extension()->isVisible());
    QVERIFY(row->getHiddenList().isEmpty());
    for (ButtonWithRedPoint *button : bar.buttons())
        QVERIFY(button->isVisible());
}

void TestAppButtonBar::pressAfterToken()
{
    loadList(2);
    ButtonContainer bar(AppSession::app()->webApplications());
    QSignalSpy pressed(&bar, &ButtonContainer::sgnPluginPressed);
    QSignalSpy tokens(AppSession::app(), &VelApplication::getTokenFinished);
    bar.button(QStringLiteral("App01"))->click();
    // The click alone announces nothing; the press is held until the token arrives.
    QCOMPARE(pressed.count(), 0);
    QTRY_COMPARE(tokens.count(), 1);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(pressed.first().first().toString(), QStringLiteral("App01"));
    // A second token with no new click must not announce App01 again: the held press is used up by
    // the first one.
    AppSession::app()->getToken();
    QTRY_COMPARE(tokens.count(), 2);
    QCOMPARE(pressed.count(), 1);
}

VEL_APP_TEST_MAIN(TestAppButtonBar)
#include "tst_appbuttonbar.moc"
