/*
 * Holds StoredTime's text() and parse() against QDateTime's toString() and fromString(), both
 * given the format that StoredTime::format() returns. One test takes edge dates and a
 * pseudo-random series to text and back; the other feeds parse() malformed and borderline texts,
 * one to a row. Qt's result is worked out anew in each check, so a changed format string alters
 * both sides together.
 */
#include "Data/Store/storedtime.h"

#include <QRandomGenerator>
#include <QtTest>

// The stored time text must be exactly what QDateTime's own formatting gives,
// both ways, so rows written before and after read the same.
class TestStoredTime : public QObject
{
    Q_OBJECT

private slots:
    void matchesQtFormatting();
    void parseTexts_data();
    void parseTexts();
};

void TestStoredTime::matchesQtFormatting()
{
    // The constant seed repeats the same 2000 times on each run, so a mismatch can be reproduced.
    QRandomGenerator random(20261214);
    QList<QDateTime> times{QDateTime(QDate(1, 1, 1), QTime(0, 0)),
                           QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)),
                           QDateTime(QDate(2024, 2, 29), QTime(12, 0, 0, 7)),
                           QDateTime(QDate(-5, 3, 1), QTime(1, 2, 3)),
                           QDateTime(QDate(12000, 3, 1), QTime(1, 2, 3)),
                           QDateTime()};
    // bounded() draws a fractional number of seconds here, so the product has milliseconds too:
    // 1.25 becomes 1250.
    for (int i = 0; i < 2000; ++i)
        times.append(QDateTime::fromMSecsSinceEpoch(qint64(random.bounded(4102444800.0) * 1000)));
    for (const QDateTime &time : qAsConst(times)) {
        const QString expected = time.toString(StoredTime::format());
        QCOMPARE(StoredTime::text(time), expected);
        QCOMPARE(StoredTime::parse(expected), QDateTime::fromString(expected, StoredTime::format()));
    }
}

void TestStoredTime::parseTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("usual") << QStringLiteral("2026-12-14 08:15:30.250");
    QTest::newRow("no day 30 in February") << QStringLiteral("2026-02-30 08:15:30.250");
    QTest::newRow("hour 24") << QStringLiteral("2026-12-14 24:00:00.000");
    QTest::newRow("letters") << QStringLiteral("2026-1x-14 08:15:30.250");
    QTest::newRow("no milliseconds") << QStringLiteral("2026-12-14 08:15:30");
    QTest::newRow("other separators") << QStringLiteral("2026/12/14 08:15:30.250");
    QTest::newRow("year 0") << QStringLiteral("0000-01-01 00:00:00.000");
    QTest::newRow("empty") << QString();
}

void TestStoredTime::parseTexts()
{
    QFETCH(QString, text);
    const QDateTime expected = QDateTime::fromString(text, StoredTime::format());
    const QDateTime parsed = StoredTime::parse(text);
    // Validity is compared first, so a text wrongly accepted or refused shows as a plain true or
    // false.
    QCOMPARE(parsed.isValid(), expected.isValid());
    QCOMPARE(parsed, expected);
}

QTEST_APPLESS_MAIN(TestStoredTime)
#include "tst_storedtime.moc"
