/*
 * Paints buttons into images with grab() and judges them by their pixels: where the orange badge
 * lies, which pixmap a checked button takes and how the avatar's border changes under the mouse.
 * plainIcon() supplies icons of a single colour, so orange found in a picture comes from the
 * badge. Each test builds its own widgets and shares no state with the others. The last one paints
 * nothing and checks that a plain BaseTab creates no child and keeps default window flags.
 */
#include "Network/loginvalues.h"
#include "Workstation/basetab.h"
#include "Tool/basetoolbutton.h"
#include "Workstation/panelhost.h"
#include "Tool/userpixmapbutton.h"
#include "support/badgepixels.h"
#include "support/stubpanelhost.h"

#include <QPainter>
#include <QtTest>

namespace {

// Without a second colour, "on" is invalid and no checked pixmap is added. The checked one is
// added for Active as well as Normal, so it is found in either mode.
QIcon plainIcon(const QColor &off, const QColor &on = QColor())
{
    QIcon icon;
    QPixmap normal(64, 64);
    normal.fill(off);
    icon.addPixmap(normal, QIcon::Normal, QIcon::Off);
    if (on.isValid()) {
        QPixmap checked(64, 64);
        checked.fill(on);
        icon.addPixmap(checked, QIcon::Normal, QIcon::On);
        icon.addPixmap(checked, QIcon::Active, QIcon::On);
    }
    return icon;
}

} // namespace

class TestTabButtons : public QObject
{
    Q_OBJECT

private slots:
    void badge_data();
    void badge();
    void badgeGrowsToTheLeft();
    void checkedButtonShowsCheckedPixmap();
    void avatarButton();
    void baseTabHasNoPane();
};

void TestTabButtons::badge_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<int>("stored");

    QTest::newRow("zero") << 0 << false << 0;
    QTest::newRow("negative") << -4 << false << -4;
    QTest::newRow("seven") << 7 << true << 7;
    QTest::newRow("capped") << 12345 << true << 999;
}

// The number is read before and after grab(), because painting is what caps it: 12345 is returned
// unchanged at first and as 999 once drawn.
void TestTabButtons::badge()
{
    QFETCH(int, count);
    QFETCH(bool, drawn);
    QFETCH(int, stored);

    BaseToolButton button;
    button.setIconSize(QSize(30, 30));
    button.setIcon(plainIcon(Qt::white));
    button.resize(60, 60);
    button.setNum(count);
    QCOMPARE(button.num(), count);
    const QImage image = button.grab().toImage();
    QCOMPARE(orangePixels(image) > 10, drawn);
    QCOMPARE(button.num(), stored);
}

void TestTabButtons::badgeGrowsToTheLeft()
{
    BaseToolButton button;
    button.setIconSize(QSize(30, 30));
    button.setIcon(plainIcon(Qt::white));
    // Centred in 80, the 30 wide icon starts at (80 - 30) / 2 = 25.
    button.resize(80, 60);
    auto leftEdge = [&](int count) {
        button.setNum(count);
        const QImage image = button.grab().toImage();
        // The start values lie outside the image, so a picture without a badge gives the
        // impossible pair (80, -1).
        int left = image.width();
        int right = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (isBadgeOrange(image.pixelColor(x, y))) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
            }
        }
        return qMakePair(left, right);
    };
    const auto one = leftEdge(7);
    const auto three = leftEdge(999);
    QVERIFY(three.first < one.first);
    QVERIFY(qAbs(three.second - one.second) <= 1);
    // The icon's right edge is at 25 + 30 - 1; the badge ends 2 points past it.
    QVERIFY2(one.second >= 54 && one.second <= 57, qPrintable(QString::number(one.second)));
}

void TestTabButtons::checkedButtonShowsCheckedPixmap()
{
    BaseToolButton button;
    button.setCheckable(true);
    button.setIconSize(QSize(30, 30));
    button.setIcon(plainIcon(Qt::blue, Qt::red));
    button.resize(60, 60);
    // The icon covers 15 to 44 in both directions, so (30, 30) lies well inside it.
    QCOMPARE(button.grab().toImage().pixelColor(30, 30), QColor(Qt::blue));
    button.setChecked(true);
    QCOMPARE(button.grab().toImage().pixelColor(30, 30), QColor(Qt::red));
}

void TestTabButtons::avatarButton()
{
    UserPixmapButton button;
    button.setIconSize(QSize(36, 36));
    button.setIcon(plainIcon(Qt::red));
    // One point of border on each side: 36 + 2 = 38.
    QCOMPARE(button.sizeHint(), QSize(38, 38));
    button.resize(button.sizeHint());

    QImage image = button.grab().toImage();
    QCOMPARE(image.pixelColor(19, 19), QColor(Qt::red));
    // Outside the rounded corner the button paints nothing.
    QVERIFY(image.pixelColor(0, 0) != QColor(Qt::red));
    // The middle of the top row lies on the border, clear of the rounded corners.
    const QColor normalBorder = image.pixelColor(19, 0);
    QVERIFY2(normalBorder.blue() > normalBorder.red() + 40, qPrintable(normalBorder.name()));

    // Set by hand, this gives the hovered look without moving a pointer.
    button.setAttribute(Qt::WA_UnderMouse, true);
    image = button.grab().toImage();
    const QColor hoverBorder = image.pixelColor(19, 0);
    QVERIFY2(qAbs(hoverBorder.blue() - hoverBorder.red()) < 40, qPrintable(hoverBorder.name()));
}


void TestTabButtons::baseTabHasNoPane()
{
    StubPanelHost host;
    BaseTab tab(host);
    QVERIFY(!tab.createChild());
    QCOMPARE(tab.windowFlags(), QWidget().windowFlags());
}

QTEST_MAIN(TestTabButtons)
#include "tst_tabbuttons.moc"
