/*
 * Offers a date as three combo boxes and reports each change as a part and its value. Changing the
 * month or year also adjusts the length of the day list, which may in turn change the current day
 * and send a further report. The value of an item is kept as its data, so the slots read numbers
 * from there and not from the text.
 */
#include "calendarwidget.h"

#include "Tool/comboboxaccessible.h"

#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QHBoxLayout>

namespace {

QComboBox *dateBox(QWidget *parent, const QString &name, int width, int first, int last)
{
    auto *box = new QComboBox(parent);
    nameComboBox(box, name);
    box->setFixedWidth(width);
    box->setMaxVisibleItems(4);
    box->setStyleSheet(QStringLiteral("QComboBox{combobox-popup:0;}"));
    for (int value = first; value <= last; ++value)
        box->addItem(QString::number(value), value);
    return box;
}

} // namespace

CalendarWidget::CalendarWidget(QWidget *parent)
    : QBaseDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(280, 40);
    m_yearBox = dateBox(this, tr("Year"), 105, FirstYear, QDate::currentDate().year());
    m_monthBox = dateBox(this, tr("Month"), 71, 1, 12);
    m_dayBox = dateBox(this, tr("Day"), 71, 1, 31);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(6);
    row->addWidget(m_yearBox);
    row->addWidget(m_monthBox);
    row->addWidget(m_dayBox);

    connect(m_yearBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CalendarWidget::onYearComboBoxChanged);
    connect(m_monthBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CalendarWidget::onMonthComboBoxChanged);
    connect(m_dayBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CalendarWidget::onDayComboBoxChanged);
}

void CalendarWidget::initDate(int year, int month, int day)
{
    // Indexes count from the first item: 1990 becomes 88, March becomes 2. A zero month or day
    // gives -1, which clears the box and is reported as 0.
    m_yearBox->setCurrentIndex(year - FirstYear);
    m_monthBox->setCurrentIndex(month - 1);
    m_dayBox->setCurrentIndex(day - 1);
}

bool CalendarWidget::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowDeactivate)
        emit sgnHide();
    return handled;
}

void CalendarWidget::appendDays(int last)
{
    // Starts after the last day present, so a list that is long enough stays untouched.
    for (int day = m_dayBox->count() + 1; day <= last; ++day)
        m_dayBox->addItem(QString::number(day), day);
}

void CalendarWidget::keepDays(int count)
{
    // If the current day is removed, the box falls back to the last one left and reports it: the
    // 31st ends as the 28th in a February of 28 days.
    while (m_dayBox->count() > count)
        m_dayBox->removeItem(m_dayBox->count() - 1);
}

void CalendarWidget::onYearComboBoxChanged(int index)
{
    const int year = m_yearBox->itemData(index).toInt();
    const int month = m_monthBox->currentData().toInt();
    emit dateChanged(YearPart, year);
    if (month != 2)
        return;
    // Only one item can differ here, as a February list has 28 or 29 days.
    if (!isLeapYear(year) && m_dayBox->count() == 29)
        m_dayBox->removeItem(28);
    else if (isLeapYear(year) && m_dayBox->count() == 28)
        m_dayBox->addItem(QStringLiteral("29"), 29);
}

void CalendarWidget::onMonthComboBoxChanged(int index)
{
    const int month = m_monthBox->itemData(index).toInt();
    const int year = m_yearBox->currentData().toInt();
    emit dateChanged(MonthPart, month);
    // A cleared box has index -1 and would otherwise reach the default branch, which fills up to
    // 31 days.
    if (index > 11 || index < 0)
        return;
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
        // Coming from February the list has to grow, coming from a month of 31 days it has to
        // shrink; one of the two calls does the work.
        appendDays(30);
        keepDays(30);
        break;
    case 2:
        if (!isLeapYear(year)) {
            keepDays(28);
        } else {
            appendDays(29);
            keepDays(29);
        }
        break;
    default:
        appendDays(31);
        break;
    }
}

void CalendarWidget::onDayComboBoxChanged(int index)
{
    emit dateChanged(DayPart, m_dayBox->itemData(index).toInt());
}
