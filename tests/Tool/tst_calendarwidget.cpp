// The birthday field and its date pop-up: the day list through month and
// year changes, the field taking over each pick, and the pop-up opening only
// when switched on and going after it loses activation.

#include "Tool/PersonInfoWidget/calendaredit.h"
#include "Tool/PersonInfoWidget/calendarwidget.h"

#include <QComboBox>
#include <QDate>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Reads the item data rather than the labels, so the check does not depend on how a day is
// displayed. The order of the entries and any duplicates are kept.
QList<int> days(const QComboBox *box)
{
    QList<int> values;
    for (int i = 0; i < box->count(); ++i)
        values << box->itemData(i).toInt();
    return values;
}

QList<int> range(int last)
{
    QList<int> values;
    for (int day = 1; day <= last; ++day)
        values << day;
    return values;
}

using Picks = QList<QPair<int, int>>; // (part, value) in order

} // namespace

// Lets QTest carry a Picks value through addColumn and QFETCH. It has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Picks)

class TestCalendarWidget : public QObject
{
    Q_OBJECT

private slots:
    void dayList_data();
    void dayList();
    void yearsRunToNow();
    void fieldTakesOverPicks();
    void popupOnlyWhenEnabledAndGoesAfterDeactivation();
};

void TestCalendarWidget::dayList_data()
{
    QTest::addColumn<Picks>("picks");
    QTest::addColumn<int>("lastDay");

    const int year = CalendarWidget::YearPart;
    const int month = CalendarWidget::MonthPart;
    QTest::newRow("February of a leap year") << Picks{{year, 2024}, {month, 2}} << 29;
    QTest::newRow("February of another year") << Picks{{year, 2023}, {month, 2}} << 28;
    QTest::newRow("1904 is a leap year") << Picks{{year, 1904}, {month, 2}} << 29;
    // Here the month is not picked again, so the year change alone must rebuild the day list, from
    // 28 days to 29.
    QTest::newRow("year changed under February, to leap") << Picks{{year, 2023}, {month, 2}, {year, 2024}} << 29;
    QTest::newRow("year changed under February, from leap") << Picks{{year, 2024}, {month, 2}, {year, 2023}} << 28;
    QTest::newRow("February to April") << Picks{{year, 2023}, {month, 2}, {month, 4}} << 30;
    QTest::newRow("February to April to May") << Picks{{year, 2023}, {month, 2}, {month, 4}, {month, 5}} << 31;
    // No year is picked, so the pop-up stays on its first year, 1902.
    QTest::newRow("January to November") << Picks{{month, 1}, {month, 11}} << 30;
    QTest::newRow("leap February to December") << Picks{{year, 2024}, {month, 2}, {month, 12}} << 31;
}

void TestCalendarWidget::dayList()
{
    QFETCH(Picks, picks);
    QFETCH(int, lastDay);

    CalendarWidget popup;
    // A fresh pop-up offers 31 days before anything is picked.
    QCOMPARE(days(popup.dayBox()), range(31));
    for (const auto &pick : picks) {
        QComboBox *box = pick.first == CalendarWidget::YearPart ? popup.yearBox() : popup.monthBox();
        // Looks the entry up by value because index and value differ: 2024 sits at index 122 in a
        // list that starts with 1902. The picks run in table order, and each one acts on the state
        // left by the one before.
        box->setCurrentIndex(box->findData(pick.second));
    }
    // Exactly the days of the month, none listed twice.
    QCOMPARE(days(popup.dayBox()), range(lastDay));
}

void TestCalendarWidget::yearsRunToNow()
{
    CalendarWidget popup;
    QComboBox *years = popup.yearBox();
    QCOMPARE(years->itemData(0).toInt(), 1902);
    QCOMPARE(years->itemData(years->count() - 1).toInt(), QDate::currentDate().year());
    // Both ends count, hence 1901 and not 1902: in 2024 the list would hold 123 years. Together
    // with the two end values this rules out gaps or repeats in a rising list.
    QCOMPARE(years->count(), QDate::currentDate().year() - 1901);
    QCOMPARE(years->currentIndex(), 0);
}

void TestCalendarWidget::fieldTakesOverPicks()
{
    CalendarEdit field;
    field.setDateText(1985, 3, 7);
    QCOMPARE(field.text(), QStringLiteral("1985/3/7"));
    QCOMPARE(field.year(), 1985);
    // Setting the text does not set a date and time; that stays null until something is picked in
    // the pop-up.
    QVERIFY(field.dateTime().isNull());
    // Zeros are shown as they are, neither rejected nor replaced by a valid date.
    field.setDateText(0, 0, 0);
    QCOMPARE(field.text(), QStringLiteral("0/0/0"));

    field.setDateText(2024, 2, 29);
    field.setPopupEnabled(true);
    // Sent by hand, so the pop-up opens without the field being shown or holding the real focus.
    QFocusEvent focus(QEvent::FocusIn);
    QCoreApplication::sendEvent(&field, &focus);
    CalendarWidget *popup = field.calendarWidget();
    QVERIFY(popup);
    QCOMPARE(popup->yearBox()->currentData().toInt(), 2024);
    QCOMPARE(popup->monthBox()->currentData().toInt(), 2);
    QCOMPARE(popup->dayBox()->currentData().toInt(), 29);

    QSignalSpy changed(&field, &CalendarEdit::dateChanged);
    // 2023 has no 29 February: the day falls back to the 28th.
    popup->yearBox()->setCurrentIndex(popup->yearBox()->findData(2023));
    QCOMPARE(field.text(), QStringLiteral("2023/2/28"));
    QCOMPARE(field.dateTime(), QDateTime(QDate(2023, 2, 28), QTime(0, 0)));
    // A single pick gives two signals, as both the year and the day changed.
    QCOMPARE(changed.count(), 2);
    // Index 11 is December, since the months start at index 0.
    popup->monthBox()->setCurrentIndex(11);
    QCOMPARE(field.text(), QStringLiteral("2023/12/28"));
}

void TestCalendarWidget::popupOnlyWhenEnabledAndGoesAfterDeactivation()
{
    CalendarEdit field;
    field.setDateText(1990, 6, 15);
    QFocusEvent focus(QEvent::FocusIn);
    QCoreApplication::sendEvent(&field, &focus);
    QVERIFY(!field.calendarWidget());

    field.setPopupEnabled(true);
    QCoreApplication::sendEvent(&field, &focus);
    // QPointer turns null when the pop-up is destroyed, which lets the test watch for the deletion
    // without touching a dangling pointer.
    QPointer<CalendarWidget> popup = field.calendarWidget();
    QVERIFY(popup && popup->isVisible());
    QCOMPARE(popup->pos(), field.mapToGlobal(QPoint(0, field.height())));

    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(popup, &deactivate);
    // The pop-up must outlive the event it is handling; it goes only later, once the event loop
    // runs, which is why the next check waits.
    QVERIFY(field.calendarWidget());
    QTRY_VERIFY(!popup);
    QVERIFY(!field.calendarWidget());
    // Closing without a pick leaves the field's text alone.
    QCOMPARE(field.text(), QStringLiteral("1990/6/15"));
}

QTEST_MAIN(TestCalendarWidget)
#include "tst_calendarwidget.moc"
