#ifndef CALENDAREDIT_H
#define CALENDAREDIT_H

#include "calendarwidget.h"

#include <QDateTime>
#include <QLineEdit>
#include <QPointer>

// The birthday field: shows year/month/day and, once its owner switches the
// picker on, opens the date pop-up right under itself when focused. Picks in
// the pop-up are taken over at once and announced with dateChanged().
class CalendarEdit : public QLineEdit
{
    Q_OBJECT

public:
    static constexpr int HideDelayMsecs = 100;

    explicit CalendarEdit(QWidget *parent = nullptr);

    // Stores the date the field holds and shows it; dateTime() stays as is.
    void setDateText(int year, int month, int day);

    int year() const { return m_year; }
    int month() const { return m_month; }
    int day() const { return m_day; }
    // The last date picked in the pop-up; null until then or when invalid.
    QDateTime dateTime() const { return m_dateTime; }
    bool popupEnabled() const { return m_popupEnabled; }
    void setPopupEnabled(bool enabled) { m_popupEnabled = enabled; }
    CalendarWidget *calendarWidget() const { return m_calendarWidget; }

signals:
    void dateChanged();

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    void onDateChanged(int part, int value);
    void onCalendarWidgetHide();
    void hideCalendarWidget();

    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
    QDateTime m_dateTime;
    bool m_popupEnabled = false;
    QPointer<CalendarWidget> m_calendarWidget;
};

#endif // CALENDAREDIT_H
