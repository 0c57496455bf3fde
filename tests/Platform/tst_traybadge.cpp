// The unread badge on the tray: the count in the tooltip and drawn over the
// icon, kept over the presence icons the application sets later.

#include "support/runningapp.h"
#include "Platform/traybadge.h"
#include "support/apptestmain.h"

#include <QSystemTrayIcon>

namespace {

QIcon filled(const QColor &colour)
{
    QPixmap pixmap(64, 64);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

QColor pixel(const QIcon &icon, int x, int y)
{
    return icon.pixmap(64, 64).toImage().pixelColor(x, y);
}

bool hasBadge(const QIcon &icon)
{
    // The badge sits at the top right corner.
    const QColor c = pixel(icon, 56, 6);
    return c.red() > 200 && c.green() > 80 && c.green() < 130 && c.blue() < 60;
}

} // namespace

class TestTrayBadge : public QObject
{
    Q_OBJECT

private slots:
    void countInTooltipAndIcon_data();
    void countInTooltipAndIcon();
    void keptOverNewPresenceIcon();
};

void TestTrayBadge::countInTooltipAndIcon_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");

    QTest::newRow("none") << "" << "Velmor - Lin";
    QTest::newRow("twelve") << "12" << "Velmor - Lin\nUnread messages: 12";
    QTest::newRow("capped") << "999" << "Velmor - Lin\nUnread messages: 999";
}

void TestTrayBadge::countInTooltipAndIcon()
{
    QFETCH(QString, text);
    QFETCH(QString, toolTip);

    QSystemTrayIcon tray;
    const QIcon base = filled(Qt::darkGreen);
    tray.setIcon(base);
    tray.setToolTip(QStringLiteral("Velmor - Lin"));
    TrayBadge badge(&tray);
    badge.setBadgeLabelText(text);
    QCOMPARE(tray.toolTip(), toolTip);
    QCOMPARE(hasBadge(tray.icon()), !text.isEmpty());
    QCOMPARE(pixel(tray.icon(), 10, 50), QColor(Qt::darkGreen));

    // Back to no badge: the icon and tooltip the application set.
    badge.setBadgeLabelText(QString());
    QCOMPARE(tray.toolTip(), QStringLiteral("Velmor - Lin"));
    QVERIFY(!hasBadge(tray.icon()));
    QCOMPARE(tray.icon().cacheKey(), base.cacheKey());
}

void TestTrayBadge::keptOverNewPresenceIcon()
{
    QSystemTrayIcon tray;
    tray.setIcon(filled(Qt::darkGreen));
    TrayBadge badge(&tray);
    // As the main panel wires it.
    connect(runningApp(), &VelApplication::user_state_changed, &badge, &TrayBadge::apply,
            Qt::QueuedConnection);
    badge.setBadgeLabelText(QStringLiteral("5"));
    QVERIFY(hasBadge(tray.icon()));

    // The application draws the busy presence; the badge comes back over it.
    tray.setIcon(filled(Qt::darkRed));
    tray.setToolTip(QStringLiteral("Velmor - Lin (busy)"));
    emit runningApp()->user_state_changed(VelApplication::StateBusy);
    QTRY_VERIFY(hasBadge(tray.icon()));
    QCOMPARE(pixel(tray.icon(), 10, 50), QColor(Qt::darkRed));
    QCOMPARE(tray.toolTip(), QStringLiteral("Velmor - Lin (busy)\nUnread messages: 5"));

    badge.setBadgeLabelText(QString());
    QCOMPARE(pixel(tray.icon(), 56, 6), QColor(Qt::darkRed));
}

VEL_APP_TEST_MAIN(TestTrayBadge)
#include "tst_traybadge.moc"
