/*
 * Paints single conversation rows through RecentContactDelegate into images and checks the pixels,
 * mostly by comparing two rows that differ in one value. init() builds a new model, view and
 * delegate for each test; row() makes the item, and render() puts it into the model and calls
 * paint() directly, so the view is never shown. The wording of times is tested apart from
 * painting, through the static timeText(), which takes the current time as an argument and so
 * gives the same result on any day.
 */
#include "Data/basemodel.h"
#include "View/recentcontactdelegate.h"

#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QTranslator>
#include <QtTest>

namespace {

// One conversation row as the conversation model gives it.
QStandardItem *row(const QString &name, const QString &text, const QDateTime &time, int unread,
                   bool top)
{
    // The item is allocated without an owner; render() passes it to the model, which deletes it.
    auto *item = new QStandardItem(name);
    QPixmap avatar(40, 40);
    avatar.fill(Qt::darkGreen);
    item->setData(QIcon(avatar), Qt::DecorationRole);
    item->setData(QSize(50, 60), Qt::SizeHintRole);
    item->setData(text, NoteRole);
    item->setData(time, RecentTimeRole);
    item->setData(unread, UnreadCountRole);
    item->setData(top, AlwaysTopRole);
    return item;
}

bool isBadgeOrange(QRgb pixel)
{
    // Uses ranges instead of one exact colour, so the slightly blended pixels at the badge's
    // smooth edge can still count.
    return qRed(pixel) > 200 && qGreen(pixel) > 80 && qGreen(pixel) < 130 && qBlue(pixel) < 60;
}

} // namespace

class TestRecentContactDelegate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void timeText_data();
    void timeText();
    void yesterdayTranslated();
    void badgeCapsAt999();
    void noBadgeWithoutUnread_data();
    void noBadgeWithoutUnread();
    void pinnedBackgroundAndCorner();
    void narrowListShowsNoTime();
    void lineSeparatorsDrawnAsSpaces();

private:
    QImage render(int width, QStandardItem *item, QStyle::State extra = QStyle::State_None);

    // Created in init() and released in cleanup(), so these are valid only while a test function
    // runs.
    QStandardItemModel *m_model = nullptr;
    QListView *m_view = nullptr;
    RecentContactDelegate *m_delegate = nullptr;
};

void TestRecentContactDelegate::init()
{
    m_model = new QStandardItemModel;
    m_view = new QListView;
    m_view->setIconSize(QSize(40, 40));
    m_view->setModel(m_model);
    m_delegate = new RecentContactDelegate(m_view);
    m_view->setItemDelegate(m_delegate);
}

void TestRecentContactDelegate::cleanup()
{
    // The view goes before the model it shows.
    delete m_view;
    delete m_model;
}

// Takes over the item: the model owns it once it is appended, and the clear() of the next call
// deletes it. Each call therefore needs a fresh item from row().
QImage TestRecentContactDelegate::render(int width, QStandardItem *item, QStyle::State extra)
{
    m_model->clear();
    m_model->appendRow(item);
    m_view->resize(width, 200);
    const QModelIndex index = m_model->index(0, 0);

    QStyleOptionViewItem option;
    // Has to come first, because it fills state, rectangle and font metrics from the widget and
    // would overwrite the values set below.
    option.initFrom(m_view);
    option.widget = m_view;
    option.rect = QRect(0, 0, width, 60);
    option.decorationSize = QSize(40, 40);
    // What a list view hands its delegate.
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.decorationAlignment = Qt::AlignCenter;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.state |= QStyle::State_Enabled | QStyle::State_Active | extra;
    option.font = m_view->font();
    option.fontMetrics = QFontMetrics(option.font);

    QImage image(width, 60, QImage::Format_ARGB32);
    // A new QImage has undefined content. Without the fill, two renderings could differ in pixels
    // the delegate never touches.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(option.font);
    m_delegate->paint(&painter, option, index);
    return image;
}

void TestRecentContactDelegate::timeText_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("expected");

    const QDateTime now(QDate(2024, 6, 15), QTime(8, 30));
    QTest::newRow("today") << QDateTime(QDate(2024, 6, 15), QTime(0, 5)) << now << "00:05";
    // 23:50 is only 8 hours and 40 minutes before 08:30, yet it counts as yesterday: calendar days
    // decide, not elapsed hours.
    QTest::newRow("yesterday, under a day ago") << QDateTime(QDate(2024, 6, 14), QTime(23, 50)) << now
                                                << "Yesterday";
    QTest::newRow("yesterday morning") << QDateTime(QDate(2024, 6, 14), QTime(7, 0)) << now << "Yesterday";
    QTest::newRow("this year") << QDateTime(QDate(2024, 6, 13), QTime(23, 59)) << now << "06-13";
    // The check for yesterday comes before the one for the year. One day further back, in the next
    // row, the date appears with its two-digit year.
    QTest::newRow("new year's eve seen on the 1st") << QDateTime(QDate(2023, 12, 31), QTime(22, 0))
                                                    << QDateTime(QDate(2024, 1, 1), QTime(9, 0)) << "Yesterday";
    QTest::newRow("earlier year") << QDateTime(QDate(2023, 12, 30), QTime(22, 0))
                                  << QDateTime(QDate(2024, 1, 1), QTime(9, 0)) << "23-12-30";
    // An invalid time gives an empty text instead of a date.
    QTest::newRow("no time") << QDateTime() << now << "";
}

void TestRecentContactDelegate::timeText()
{
    QFETCH(QDateTime, time);
    QFETCH(QDateTime, now);
    QFETCH(QString, expected);
    QCOMPARE(RecentContactDelegate::timeText(time, now), expected);
}

void TestRecentContactDelegate::yesterdayTranslated()
{
    // The catalogues are built into the directory's library, which nothing
    // else here calls into.
    Q_INIT_RESOURCE(translations);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/Velmor5.qm")));
    QCoreApplication::installTranslator(&translator);
    const QDateTime now(QDate(2024, 6, 15), QTime(8, 30));
    QCOMPARE(RecentContactDelegate::timeText(now.addDays(-1), now), QStringLiteral("昨天"));
    // The other tests expect the English "Yesterday", so the translator must not stay installed.
    QCoreApplication::removeTranslator(&translator);
}

void TestRecentContactDelegate::badgeCapsAt999()
{
    // One time for all three renderings, so that the count is the only thing that differs.
    const QDateTime time = QDateTime::currentDateTime();
    const QImage over = render(300, row("Anna", "hello", time, 1500, false));
    const QImage capped = render(300, row("Anna", "hello", time, 999, false));
    const QImage below = render(300, row("Anna", "hello", time, 998, false));
    // 1500 and 999 must give the same picture and 998 a different one, so counts above 999 look
    // like 999 while 998 still has its own text.
    QCOMPARE(over, capped);
    QVERIFY(over != below);

    // An orange badge whose right edge is 11 points in from the list's
    // right edge, with white digits on it.
    int left = 300;
    // Both limits start outside the row. If no orange pixel is found, right stays at -1 and fails
    // the range check below.
    int right = -1;
    for (int x = 0; x < 300; ++x) {
        for (int y = 30; y < 60; ++y) {
            if (isBadgeOrange(over.pixel(x, y))) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
    }
    // 300 - 11 = 289 is the nominal edge. Up to 5 pixels less are accepted, because smoothed
    // pixels at the rounded end may be too pale to count as orange.
    QVERIFY2(right >= 284 && right <= 289, qPrintable(QString::number(right)));
    int white = 0;
    for (int x = left; x <= right; ++x) {
        for (int y = 30; y < 60; ++y)
            white += QColor(over.pixel(x, y)).lightness() > 240;
    }
    QVERIFY(white > 10);
}

void TestRecentContactDelegate::noBadgeWithoutUnread_data()
{
    QTest::addColumn<int>("unread");
    QTest::addColumn<bool>("badge");
    QTest::newRow("none") << 0 << false;
    // A negative count is treated like zero and must not draw a badge.
    QTest::newRow("negative") << -1 << false;
    QTest::newRow("five") << 5 << true;
}

void TestRecentContactDelegate::noBadgeWithoutUnread()
{
    QFETCH(int, unread);
    QFETCH(bool, badge);
    const QImage image = render(300, row("Anna", "hello", QDateTime::currentDateTime(), unread, false));
    int orange = 0;
    for (int x = 0; x < 300; ++x) {
        for (int y = 0; y < 60; ++y)
            orange += isBadgeOrange(image.pixel(x, y));
    }
    // Requires more than 20 orange pixels, so a few stray ones do not pass for a badge.
    QCOMPARE(orange > 20, badge);
}

void TestRecentContactDelegate::pinnedBackgroundAndCorner()
{
    const QDateTime time = QDateTime::currentDateTime();
    // Empty text and no unread count keep the probed places free: (150, 2) shows the background
    // and (1, 1) the blue corner mark, which must end before x = 20.
    const QImage plain = render(300, row("Anna", "", time, 0, true));
    QCOMPARE(QColor(plain.pixel(150, 2)), QColor(245, 245, 245));
    QCOMPARE(QColor(plain.pixel(1, 1)), QColor(0, 174, 255));
    QCOMPARE(QColor(plain.pixel(20, 1)), QColor(245, 245, 245));

    const QImage hovered = render(300, row("Anna", "", time, 0, true), QStyle::State_MouseOver);
    QCOMPARE(QColor(hovered.pixel(150, 2)), QColor(225, 225, 225));
    // With both states set, the selection colour 214 wins over the hover colour 225, and the
    // corner mark stays visible.
    const QImage selected = render(300, row("Anna", "", time, 0, true),
                                   QStyle::State_Selected | QStyle::State_MouseOver);
    QCOMPARE(QColor(selected.pixel(150, 2)), QColor(214, 214, 214));
    QCOMPARE(QColor(selected.pixel(1, 1)), QColor(0, 174, 255));

    const QImage unpinned = render(300, row("Anna", "", time, 0, false));
    QVERIFY(QColor(unpinned.pixel(150, 2)) != QColor(245, 245, 245));
}

void TestRecentContactDelegate::narrowListShowsNoTime()
{
    const QDateTime today = QDateTime::currentDateTime();
    // 400 days is longer than any year, so this time is shown as a date with its year, while
    // today's is shown as hours and minutes.
    const QDateTime older = today.addDays(-400);
    // Equal pictures for such different times mean that no time is drawn at a width of 200. One
    // pixel more, and the pictures must differ.
    QCOMPARE(render(200, row("A", "x", today, 0, false)), render(200, row("A", "x", older, 0, false)));
    QVERIFY(render(201, row("A", "x", today, 0, false)) != render(201, row("A", "x", older, 0, false)));
    QCOMPARE(render(300, row("A", "x", QDateTime(), 0, false)),
             render(300, row("A", "x", QDateTime(), 0, false)));
}

void TestRecentContactDelegate::lineSeparatorsDrawnAsSpaces()
{
    const QDateTime time = QDateTime::currentDateTime();
    // U+2028 is the Unicode line separator, at which Qt's text layout starts a new line. Replaced
    // by a space, it keeps the preview on one line.
    const QString separated = QStringLiteral("one") + QChar(0x2028) + QStringLiteral("two");
    QCOMPARE(render(300, row("A", separated, time, 0, false)),
             render(300, row("A", QStringLiteral("one two"), time, 0, false)));
}

QTEST_MAIN(TestRecentContactDelegate)
#include "tst_recentcontactdelegate.moc"
