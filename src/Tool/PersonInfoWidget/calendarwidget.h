#ifndef CALENDARWIDGET_H
#define CALENDARWIDGET_H

#include "Tool/qbasedialog.h"

class QComboBox;

// The small pop-up of the birthday field: year, month and day boxes. Every
// pick is reported as (part, value); the day list follows month and year.
// It tells its field when it loses activation.
class CalendarWidget : public QBaseDialog
{
    Q_OBJECT

public:
    enum Part { YearPart = 0, MonthPart = 1, DayPart = 2 };
    static constexpr int FirstYear = 1902;

    explicit CalendarWidget(QWidget *parent = nullptr);

    // Makes the items of the date current; a year out of range leaves the
    // year box without a current item.
    void initDate(int year, int month, int day);

    QComboBox *yearBox() const { return m_yearBox; }
    QComboBox *monthBox() const { return m_monthBox; }
    QComboBox *dayBox() const { return m_dayBox; }

    // Leap years, as the boxes count them: every fourth year.
    static bool isLeapYear(int year) { return year % 4 == 0; }

signals:
    void dateChanged(int part, int value);
    void sgnHide();

protected:
    bool event(QEvent *event) override;

private:
    void onYearComboBoxChanged(int index);
    void onMonthComboBoxChanged(int index);
    void onDayComboBoxChanged(int index);
    void appendDays(int last);
    void keepDays(int count);

    QComboBox *m_yearBox = nullptr;
    QComboBox *m_monthBox = nullptr;
    QComboBox *m_dayBox = nullptr;
};

#endif // CALENDARWIDGET_H
