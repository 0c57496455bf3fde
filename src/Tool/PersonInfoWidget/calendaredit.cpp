/*
 * Holds a year, month and day beside the text that shows them, and gives the field a date pop-up
 * on focus. The pop-up is created on demand and loaded with the stored date; each box change
 * returns through onDateChanged(), which updates the numbers, the QDateTime and the text. When the
 * pop-up loses activation, a short timer leads to its deletion, and the next focus builds a new
 * one.
 */
#include "calendaredit.h"

#include "calendarwidget.h"

#include <QTimer>

CalendarEdit::CalendarEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setDateText(0, 0, 0);
}

void CalendarEdit::setDateText(int year, int month, int day)
{
    m_year = year;
    m_month = month;
    m_day = day;
    setText(QStringLiteral("%1/%2/%3").arg(year).arg(month).arg(day));
}

void CalendarEdit::focusInEvent(QFocusEvent *event)
{
    if (!m_popupEnabled) {
        QLineEdit::focusInEvent(event);
        return;
    }
    if (!m_calendarWidget) {
        m_calendarWidget = new CalendarWidget(this);
        connect(m_calendarWidget, &CalendarWidget::dateChanged, this, &CalendarEdit::onDateChanged);
        // Connected after onDateChanged(), so listeners of dateChanged() already find the new
        // value in the field.
        connect(m_calendarWidget, &CalendarWidget::dateChanged, this, &CalendarEdit::dateChanged);
        connect(m_calendarWidget, &CalendarWidget::sgnHide, this, &CalendarEdit::onCalendarWidgetHide);
    }
    m_calendarWidget->move(mapToGlobal(QPoint(0, 0)) + QPoint(0, height()));
    // Each box that changes runs its slot, so the day list follows the
    // month before the day is chosen.
    const int year = m_year;
    const int month = m_month;
    const int day = m_day;
    m_calendarWidget->initDate(year, month, day);
    m_calendarWidget->show();
}

void CalendarEdit::onDateChanged(int part, int value)
{
    if (part == CalendarWidget::DayPart)
        m_day = value;
    else if (part == CalendarWidget::MonthPart)
        m_month = value;
    else if (part == CalendarWidget::YearPart)
        m_year = value;
    const QDate date(m_year, m_month, m_day);
    // An impossible mix such as 2023/2/30 gives a null date, though the text still shows it.
    m_dateTime = date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
    setDateText(m_year, m_month, m_day);
}

void CalendarEdit::onCalendarWidgetHide()
{
    QTimer::singleShot(HideDelayMsecs, this, &CalendarEdit::hideCalendarWidget);
}

void CalendarEdit::hideCalendarWidget()
{
    if (m_calendarWidget)
        m_calendarWidget->deleteLater();
    m_calendarWidget = nullptr;
}
