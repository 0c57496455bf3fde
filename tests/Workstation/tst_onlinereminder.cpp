// The online-reminder pop-up: one window for the run, filled from the
// colleague's record, placed at the lower right, hidden five seconds after
// each announcement (on a clock of the test's own).
#include "support/directoryfixture.h"

#include "Data/persondata.h"
#include "Data/personnode.h"
#include "Workstation/onlinereminderdialog.h"

#include <QDesktopWidget>
#include <QLabel>
#include <QPointer>
#include <QtTest>

#include <functional>

namespace {

// Runs the pop-up's delayed actions when the test moves time on.
class FakeClock
{
public:
    // The handler holds a bare pointer to this clock, so the clock must stay in scope for as long
    // as the pop-up may schedule anything.
    FakeClock()
    {
        // The object passed as the second argument is ignored, so an action stays due even when
        // the window it was meant for has gone; rebuiltAfterDestroy() depends on that.
        onlineReminderDialog::setScheduler([this](int msecs, QObject *, std::function<void()> action) {
            m_due.append({m_now + msecs, std::move(action)});
        });
    }
    // An empty handler replaces the one that points to this clock, so no later announcement can
    // reach a clock that has gone.
    ~FakeClock() { onlineReminderDialog::setScheduler({}); }

    // Due actions run in the order they were queued, not by due time. The limit is inclusive: an
    // action queued at 0 for 5000 ms runs once the clock reads exactly 5000.
    void advance(int msecs)
    {
        m_now += msecs;
        for (int i = 0; i < m_due.size();) {
            if (m_due.at(i).first <= m_now) {
                // The action leaves the list before it runs, so it may queue another one. The
                // index stays put, as the next entry has moved into this place.
                const auto action = m_due.takeAt(i).second;
                action();
            } else {
                ++i;
            }
        }
    }
    int pending() const { return m_due.size(); }

private:
    qint64 m_now = 0;
    // Each entry pairs a time on this clock, not a delay, with its action.
    QList<QPair<qint64, std::function<void()>>> m_due;
};

// Finds the label by its place among the dialog's labels: picture first, then name, then the
// "online" text. A label added ahead of them shifts these helpers.
QImage picture(const onlineReminderDialog *dialog)
{
    return dialog->findChildren<QLabel *>().at(0)->pixmap(Qt::ReturnByValue).toImage();
}

QString name(const onlineReminderDialog *dialog)
{
    return dialog->findChildren<QLabel *>().at(1)->text();
}

} // namespace

class TestOnlineReminder : public QObject
{
    Q_OBJECT

private slots:
    // The window is static and outlives a test function, so it is destroyed after each one.
    void cleanup() { onlineReminderDialog::destroyOnlineReminder(); }
    void window();
    void pictures();
    void hidesFiveSecondsAfterEachAnnouncement();
    void rebuiltAfterDestroy();
};

void TestOnlineReminder::window()
{
    DirectoryFixture f;
    QVERIFY(DirectoryFixture::insertUser("a", "Ann"));
    PersonNode holder("a", nullptr, *f.manager);
    onlineReminderDialog::showOnlineReminder(*f.manager, "a");
    onlineReminderDialog *dialog = onlineReminderDialog::m_dialog;
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Online Reminder"));
    QVERIFY(dialog->windowFlags() & Qt::Tool);
    QVERIFY(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(dialog->size(), QSize(230, 100));
    const QRect desktop = QDesktopWidget().geometry();
    // With a size of 230 x 100 this leaves 40 pixels at the right and 61 below: on a 1920 x 1080
    // desktop the window starts at (1650, 919) and ends at 1880 and 1019.
    QCOMPARE(dialog->pos(), QPoint(desktop.width() - 270, desktop.height() - 161));
    QCOMPARE(name(dialog), QStringLiteral("Ann"));
    QCOMPARE(dialog->findChildren<QLabel *>().at(1)->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QCOMPARE(dialog->findChildren<QLabel *>().at(2)->text(), QStringLiteral("online"));
}

void TestOnlineReminder::pictures()
{
    DirectoryFixture f;
    FakeClock clock;
    // Neither picture nor name: the logo.
    PersonNode nameless("n", nullptr, *f.manager);
    QVERIFY(nameless.personData()->image().isNull());
    onlineReminderDialog::showOnlineReminder(*f.manager, "n");
    const QImage logo = QImage(":/images/Main/vel.png").scaled(50, 50, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Both sides are brought to one format because images of different formats do not compare
    // equal, and a pixmap may change the format.
    QCOMPARE(picture(onlineReminderDialog::m_dialog).convertToFormat(QImage::Format_ARGB32),
             logo.convertToFormat(QImage::Format_ARGB32));

    // A wide avatar is stretched to the square.
    PersonNode pictured("p", nullptr, *f.manager);
    QImage wide(120, 40, QImage::Format_ARGB32);
    wide.fill(Qt::green);
    pictured.personData()->setImage(wide);
    onlineReminderDialog::showOnlineReminder(*f.manager, "p");
    const QImage shown = picture(onlineReminderDialog::m_dialog);
    QCOMPARE(shown.size(), QSize(50, 50));
    // The expected picture starts from the stored image, not from the one passed in, so whatever
    // setImage() makes of it is on both sides.
    QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32),
             pictured.personData()->image().scaled(50, 50, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                 .convertToFormat(QImage::Format_ARGB32));

    // An unknown id only shows the window again, with no hide of its own.
    const int pending = clock.pending();
    // The two earlier announcements still have their hides queued, so the count is compared with
    // its earlier value and not with zero.
    onlineReminderDialog::showOnlineReminder(*f.manager, "unknown");
    QCOMPARE(clock.pending(), pending);
    QVERIFY(!f.manager->findPersonData("unknown"));
}

void TestOnlineReminder::hidesFiveSecondsAfterEachAnnouncement()
{
    DirectoryFixture f;
    FakeClock clock;
    QVERIFY(DirectoryFixture::insertUser("a", "Ann"));
    QVERIFY(DirectoryFixture::insertUser("b", "Bob"));
    PersonNode a("a", nullptr, *f.manager);
    PersonNode b("b", nullptr, *f.manager);

    onlineReminderDialog::showOnlineReminder(*f.manager, "a");
    onlineReminderDialog *dialog = onlineReminderDialog::m_dialog;
    // The first hide is due at 5000 and the second, announced at 2000, at 7000. The window is
    // still up at 4999 and goes at 5000: a second announcement does not extend the first one's
    // time.
    clock.advance(2000);
    onlineReminderDialog::showOnlineReminder(*f.manager, "b");
    QCOMPARE(onlineReminderDialog::m_dialog, dialog);
    QCOMPARE(name(dialog), QStringLiteral("Bob"));
    QVERIFY(dialog->isVisible());
    clock.advance(2999);
    QVERIFY(dialog->isVisible());
    clock.advance(1);
    QVERIFY(!dialog->isVisible());
    // The second announcement's hide follows; the next one shows it again.
    clock.advance(2000);
    QVERIFY(!dialog->isVisible());
    // The clock reads 7000 with both hides used up, so this announcement's own hide is the one
    // that runs at 12000.
    onlineReminderDialog::showOnlineReminder(*f.manager, "a");
    QVERIFY(dialog->isVisible());
    clock.advance(5000);
    QVERIFY(!dialog->isVisible());
}

void TestOnlineReminder::rebuiltAfterDestroy()
{
    DirectoryFixture f;
    FakeClock clock;
    PersonNode a("a", nullptr, *f.manager);
    onlineReminderDialog::showOnlineReminder(*f.manager, "a");
    // QPointer turns null only when the object is deleted, so the check below tells a destroyed
    // window from a hidden one. No event loop runs in between, so the deletion has to be
    // immediate.
    QPointer<onlineReminderDialog> first = onlineReminderDialog::m_dialog;
    onlineReminderDialog::destroyOnlineReminder();
    QVERIFY(!first);
    QVERIFY(!onlineReminderDialog::m_dialog);
    // A hide still due finds no window.
    clock.advance(5000);
    // The clock reads 5000 here and the new window's hide is due at 10000, so nothing takes it
    // down before the checks.
    onlineReminderDialog::showOnlineReminder(*f.manager, "a");
    QVERIFY(onlineReminderDialog::m_dialog);
    QVERIFY(onlineReminderDialog::m_dialog->isVisible());
}

QTEST_MAIN(TestOnlineReminder)
#include "tst_onlinereminder.moc"
