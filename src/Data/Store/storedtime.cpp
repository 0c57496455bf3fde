/*
 * Converts times to and from fixed-width text by placing and reading digits at known positions.
 * text() and parse() are inverses for years 1 to 9999; both use format() for what the direct path
 * cannot take, so the two paths must keep describing the same layout.
 */
#include "storedtime.h"

namespace {

constexpr int Length = 23; // "yyyy-MM-dd hh:mm:ss.zzz"

// Fills the digits from the last one back, which pads with zeros, then moves out past them:
// put(out, 7, 3) writes "007". Digits beyond the width are dropped, so the caller keeps value in
// range.
void put(QChar *&out, int value, int digits)
{
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = QLatin1Char(char('0' + value % 10));
        value /= 10;
    }
    out += digits;
}

// The number in text[from, from + digits); -1 unless all are digits.
int number(const QChar *text, int from, int digits)
{
    int value = 0;
    for (int i = from; i < from + digits; ++i) {
        const ushort c = text[i].unicode();
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

QString StoredTime::text(const QDateTime &time)
{
    if (!time.isValid())
        return QString();
    const QDate date = time.date();
    const QTime clock = time.time();
    if (date.year() < 1 || date.year() > 9999)
        return time.toString(format());
    // Left uninitialized because the 17 digits and 6 separators below fill all 23 places.
    QString result(Length, Qt::Uninitialized);
    QChar *out = result.data();
    put(out, date.year(), 4);
    *out++ = QLatin1Char('-');
    put(out, date.month(), 2);
    *out++ = QLatin1Char('-');
    put(out, date.day(), 2);
    *out++ = QLatin1Char(' ');
    put(out, clock.hour(), 2);
    *out++ = QLatin1Char(':');
    put(out, clock.minute(), 2);
    *out++ = QLatin1Char(':');
    put(out, clock.second(), 2);
    *out++ = QLatin1Char('.');
    put(out, clock.msec(), 3);
    return result;
}

QDateTime StoredTime::parse(const QString &text)
{
    const QChar *in = text.constData();
    // The length is tested first, so the fixed indexes after it stay inside the text.
    if (text.size() == Length && in[4] == QLatin1Char('-') && in[7] == QLatin1Char('-')
        && in[10] == QLatin1Char(' ') && in[13] == QLatin1Char(':') && in[16] == QLatin1Char(':')
        && in[19] == QLatin1Char('.')) {
        const int year = number(in, 0, 4);
        const int month = number(in, 5, 2);
        const int day = number(in, 8, 2);
        const int hour = number(in, 11, 2);
        const int minute = number(in, 14, 2);
        const int second = number(in, 17, 2);
        const int msec = number(in, 20, 3);
        // A part that is not all digits came back as -1. Zero passes for month and day here and is
        // turned down by isValid() below, as is a date like 2023-02-30.
        if (year > 0 && month >= 0 && day >= 0 && hour >= 0 && minute >= 0 && second >= 0 && msec >= 0) {
            const QDate date(year, month, day);
            const QTime clock(hour, minute, second, msec);
            if (date.isValid() && clock.isValid())
                return QDateTime(date, clock);
        }
    }
    return QDateTime::fromString(text, format());
}
