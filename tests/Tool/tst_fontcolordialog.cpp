/*
 * Checks the font bar through its two combo boxes: which sizes it offers, which entry a requested
 * size or family selects, and when it reports a change. The sizes are derived from the application
 * font while the bar is constructed, so tests set that font first and put it back right after. The
 * family comes from the settings of the running application, which the tests share. Values set by
 * code must stay silent, while a change in a combo box emits operated().
 */
#include "support/runningapp.h"
#include "Data/appsettings.h"
#include "Tool/fontcolordialog.h"
#include "support/apptestmain.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QtTest>

class TestFontColorDialog : public QObject
{
    Q_OBJECT

private slots:
    void sizesFollowTheApplicationFont_data();
    void sizesFollowTheApplicationFont();
    void setFontSizeTakesTheFirstLargeEnough_data();
    void setFontSizeTakesTheFirstLargeEnough();
    void familiesAndTheSettingsFamily();
    void onlyUserPicksAreReported();

private:
    // One object for the whole run, so a family set in one test is also seen by bars built later.
    static AppSettings *appSettings() { return runningApp()->settings(); }
    static QComboBox *sizes(FontColorDialog &bar)
    {
        // Found by object name, which the widget has to keep.
        return bar.findChild<QComboBox *>(QStringLiteral("sizeComboBox"));
    }
    static QComboBox *families(FontColorDialog &bar)
    {
        return bar.findChild<QComboBox *>(QStringLiteral("fontComboBox"));
    }
};

void TestFontColorDialog::sizesFollowTheApplicationFont_data()
{
    QTest::addColumn<int>("base");
    QTest::addColumn<QList<int>>("expected");
    // The second entry is the font's own size and the others lie one step apart: the step is 1 at
    // 13 points, 0 at 6 and 2 at 14.
    QTest::newRow("13 points") << 13 << QList<int>{12, 13, 14, 15, 16};
    QTest::newRow("6 points, step 0") << 6 << QList<int>{6, 6, 6, 6, 6};
    QTest::newRow("14 points, step 2") << 14 << QList<int>{12, 14, 16, 18, 20};
}

void TestFontColorDialog::sizesFollowTheApplicationFont()
{
    QFETCH(int, base);
    QFETCH(QList<int>, expected);
    const QFont saved = QApplication::font();
    QFont font = saved;
    font.setPointSize(base);
    QApplication::setFont(font);
    FontColorDialog bar(appSettings());
    // Restored before the first check, since a failing QCOMPARE returns at once and would leave
    // the changed font to later tests.
    QApplication::setFont(saved);

    QList<int> got;
    QStringList texts;
    for (int i = 0; i < sizes(bar)->count(); ++i) {
        got << sizes(bar)->itemData(i).toInt();
        texts << sizes(bar)->itemText(i);
    }
    QCOMPARE(got, expected);
    QCOMPARE(texts, QStringList({"Smallest", "Smaller", "Medium", "Larger", "Largest"}));
    QVERIFY(!sizes(bar)->isEditable());
    QCOMPARE(bar.currentColor(), QColor(Qt::black));
}

void TestFontColorDialog::setFontSizeTakesTheFirstLargeEnough_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("entry");
    // With a 13 point font the entries are 12 to 16, so 14 is the third and 13 the second. A size
    // of 40 exceeds them all and falls back to the last.
    QTest::newRow("exact") << 14 << "Medium";
    QTest::newRow("between") << 13 << "Smaller";
    QTest::newRow("below all") << 1 << "Smallest";
    QTest::newRow("above all") << 40 << "Largest";
}

void TestFontColorDialog::setFontSizeTakesTheFirstLargeEnough()
{
    QFETCH(int, size);
    QFETCH(QString, entry);
    const QFont saved = QApplication::font();
    QFont font = saved;
    font.setPointSize(13);
    QApplication::setFont(font);
    FontColorDialog bar(appSettings());
    QApplication::setFont(saved);
    QSignalSpy operated(&bar, &FontColorDialog::operated);

    bar.setFontSize(size);
    QCOMPARE(sizes(bar)->currentText(), entry);
    // The bar reports the entry's size, not the requested one: after asking for 40 it is 16.
    QCOMPARE(bar.pointSize(), sizes(bar)->currentData().toInt());
    QCOMPARE(operated.count(), 0);
}

void TestFontColorDialog::familiesAndTheSettingsFamily()
{
    AppSettings *settings = appSettings();
    settings->setFontFamily(QStringLiteral("STKaiti"));
    FontColorDialog bar(appSettings());
    QCOMPARE(families(bar)->count(), 7);
    // The list shows one name and stores another: the entry reads KaiTi while fontFamily() returns
    // STKaiti.
    QCOMPARE(families(bar)->currentText(), QStringLiteral("KaiTi"));
    QCOMPARE(bar.fontFamily(), QStringLiteral("STKaiti"));

    QSignalSpy operated(&bar, &FontColorDialog::operated);
    bar.setFont(QStringLiteral("Songti TC"));
    QCOMPARE(families(bar)->currentText(), QStringLiteral("SimSun"));
    bar.setFont(QStringLiteral("Comic Sans"));
    // A family not in the list leaves the selection alone.
    QCOMPARE(families(bar)->currentText(), QStringLiteral("SimSun"));
    QCOMPARE(operated.count(), 0);

    settings->setFontFamily(QStringLiteral("Unknown"));
    FontColorDialog other(appSettings());
    // In the constructor there is no earlier selection to keep, so an unknown family from the
    // settings ends at SimHei.
    QCOMPARE(other.fontFamily(), QStringLiteral("SimHei"));
}

void TestFontColorDialog::onlyUserPicksAreReported()
{
    FontColorDialog bar(appSettings());
    QSignalSpy operated(&bar, &FontColorDialog::operated);
    // Changing the combo box itself stands for the user's pick. The entry must differ from the
    // current one, because setCurrentIndex() emits nothing for the same index.
    sizes(bar)->setCurrentIndex(sizes(bar)->findText(QStringLiteral("Larger")));
    QCOMPARE(operated.count(), 1);
    families(bar)->setCurrentIndex(families(bar)->findText(QStringLiteral("Georgia")));
    QCOMPARE(operated.count(), 2);
    QCOMPARE(bar.fontFamily(), QStringLiteral("Georgia"));
}

VEL_APP_TEST_MAIN(TestFontColorDialog)
#include "tst_fontcolordialog.moc"
