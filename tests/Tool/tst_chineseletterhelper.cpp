/*
 * Tests the conversion of Chinese text into Latin search keys: initials, full spelling, single
 * syllables and the in-order match used on such keys. Tables of rows feed the conversions, with
 * most cases placed at the edges of ranges. Two numberings of GB2312 occur: a decimal code of zone
 * times 100 plus position, taken by GetPinyin, and the two-byte value taken by Convert. The last
 * test walks through level one and ties both together by comparing the initials they give.
 */
#include "Tool/chineseletterhelper.h"

#include <QTextCodec>
#include <QtTest>

class TestChineseLetterHelper : public QObject
{
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void syllableOfCode_data();
    void syllableOfCode();
    void convert_data();
    void convert();
    void isContainsMatchesInOrder_data();
    void isContainsMatchesInOrder();
    void firstLetters();
    void initialsTableCoversTheBlock();
    void levelOneRunsAgreeWithInitialRanges();
};

// One table for both keys: text, initials key, full-spelling key.
void TestChineseLetterHelper::keys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("initials");
    QTest::addColumn<QString>("full");

    QTest::newRow("chinese") << QStringLiteral("张三") << "ZS" << "ZHANGSAN";
    // The two keys treat other characters differently: the initials drop the blank and turn
    // letters to upper case, while the full spelling copies both unchanged.
    QTest::newRow("latin with blank") << "Li Lei" << "LILEI" << "Li Lei";
    QTest::newRow("digit") << QStringLiteral("王5") << "W5" << "WANG5";
    QTest::newRow("trailing latin") << QStringLiteral("张三abc") << "ZSABC" << "ZHANGSANabc";
    QTest::newRow("empty") << "" << "" << "";
    QTest::newRow("punctuation") << QStringLiteral("张-三!") << "ZS" << "ZHANG-SAN!";
    // U+9FA6 lies past the initials table and outside GB2312.
    QTest::newRow("past the block") << QString(QChar(0x9FA6)) << "" << "";
    QTest::newRow("below the block") << QString(QChar(0x3400)) << "" << "";
    // Kana: category Lo, GB2312 zone 4, but no syllable.
    QTest::newRow("kana") << QStringLiteral("あ张") << "Z" << "ZHANG";
    QTest::newRow("non-ASCII latin") << QStringLiteral("é") << "" << QStringLiteral("é");
    // A supplementary character: both halves dropped from the initials,
    // copied unchanged into the full spelling.
    QTest::newRow("surrogate pair") << QString::fromUcs4(U"\U00020000") << ""
                                    << QString::fromUcs4(U"\U00020000");
    // In U+4E00..U+9FA5 but not in GB2312 (traditional form): an initial, no syllable.
    QTest::newRow("outside GB2312") << QStringLiteral("張") << "Z" << "";
    QTest::newRow("level two") << QStringLiteral("亍") << "C" << "CHU";
    QTest::newRow("run starts and short runs")
        << QStringLiteral("逼凑怠而二贰噶嘎谬楔") << "BCDEEEGGMX"
        << "BICOUDAIERERERGAGAMIUXIE";
}

void TestChineseLetterHelper::keys()
{
    QFETCH(QString, text);
    QFETCH(QString, initials);
    QFETCH(QString, full);
    QCOMPARE(ChineseLetterHelper::ToChineseSpell(text), initials);
    QCOMPARE(ChineseLetterHelper::GetPinyins(text), full);
}

void TestChineseLetterHelper::syllableOfCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("syllable");

    // Codes are chosen in pairs around the point where one syllable gives way to the next, so a
    // boundary off by one fails: 1615 is the last AI and 1616 the first AN. The empty ones lie
    // before level one (905, 1600), between the levels (5590, 5600) and after level two (8795).
    const struct { int code; const char *syllable; } rows[] = {
        {1601, "A"}, {1602, "A"}, {1603, "AI"}, {1615, "AI"}, {1616, "AN"}, {1624, "AN"},
        {1625, "ANG"}, {1627, "ANG"}, {1832, "BU"}, {1833, "CA"}, {1834, "CAI"},
        {2287, "EN"}, {2288, "ER"}, {2294, "ER"}, {2301, "ER"}, {2302, "FA"},
        {3893, "QI"}, {3894, "QIA"}, {3901, "QIA"}, {3902, "QIA"}, {3903, "QIAN"},
        {3722, "O"}, {5120, "YO"}, {5581, "ZUN"}, {5582, "ZUO"}, {5589, "ZUO"},
        {5601, "CHU"}, {5603, "WU"}, {5604, "GAI"}, {5605, "NIAN"},
        {8791, "XI"}, {8792, "QIU"}, {8793, "HAN"}, {8794, "ZHA"},
        {0, ""}, {1600, ""}, {5590, ""}, {5600, ""}, {8795, ""}, {905, ""},
        // Positions 0 and 95 to 99 name no character.
        {2295, ""}, {2300, ""},
    };
    for (const auto &row : rows)
        QTest::newRow(QByteArray::number(row.code).constData()) << row.code << QString::fromLatin1(row.syllable);
}

void TestChineseLetterHelper::syllableOfCode()
{
    QFETCH(int, code);
    QFETCH(QString, syllable);
    QCOMPARE(ChineseLetterHelper::GetPinyin(code), syllable);
}

void TestChineseLetterHelper::convert_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("letter");

    QTest::newRow("first A") << 0xB0A1 << int('A');
    // Last and first codes of a letter's range are used, since a wrong bound shows there first.
    QTest::newRow("last S") << 0xCBF9 << int('S');
    QTest::newRow("last X") << 0xD1B8 << int('X');
    QTest::newRow("first Z") << 0xD4D1 << int('Z');
    QTest::newRow("ASCII stands for itself") << 0x41 << 0x41;
    // Level one ends at 0xD7F9, which is decimal code 5589: zone 55 + 160 = 0xD7 and position 89 +
    // 160 = 0xF9. The next value has no letter and gives 0.
    QTest::newRow("past level one") << 0xD7FA << 0;
    QTest::newRow("symbols") << 0xA1A1 << 0;
    // The first value past ASCII, so it no longer stands for itself.
    QTest::newRow("128") << 128 << 0;
}

void TestChineseLetterHelper::convert()
{
    QFETCH(int, code);
    QFETCH(int, letter);
    QCOMPARE(int(ChineseLetterHelper::Convert(code)), letter);
}

void TestChineseLetterHelper::isContainsMatchesInOrder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("result");

    QTest::newRow("initials in order") << "ZHANGSAN" << "zs" << true;
    QTest::newRow("out of order") << "ZHANGSAN" << "sz" << false;
    QTest::newRow("empty pattern") << "ZHANGSAN" << "" << true;
    // Each pattern letter uses up one letter of the text. ZHANGSAN has two A's, so the third finds
    // none, while the row below still matches. The lower-case patterns also show that case is
    // ignored.
    QTest::newRow("repeated letter needs two") << "ZHANGSAN" << "aaa" << false;
    QTest::newRow("repeated letter present twice") << "ZHANGSAN" << "aa" << true;
    QTest::newRow("empty text") << "" << "a" << false;
}

void TestChineseLetterHelper::isContainsMatchesInOrder()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, result);
    QCOMPARE(isContains(text, pattern), result);
}

void TestChineseLetterHelper::firstLetters()
{
    QCOMPARE(ChineseLetterHelper::GetFirstLetter(QStringLiteral("张三")), QStringLiteral("Z"));
    QCOMPARE(ChineseLetterHelper::GetFirstLetter(QString()), QString());
    // A level-two character lies outside the initial ranges.
    QCOMPARE(ChineseLetterHelper::GetFirstLetter(QStringLiteral("亍")), QString());
    // A character without an initial is left out, and the Latin letter keeps its case here, unlike
    // in ToChineseSpell.
    QCOMPARE(ChineseLetterHelper::GetFirstLetters(QStringLiteral("张三a亍")), QStringLiteral("ZSa"));
    // The bounds come first and the tested character last.
    QVERIFY(ChineseLetterHelper::In(L'a', L'z', L'm'));
    QVERIFY(!ChineseLetterHelper::In(L'a', L'z', L'A'));
}

void TestChineseLetterHelper::initialsTableCoversTheBlock()
{
    // The table has one letter for each character from U+4E00 to U+9FA5: 0x9FA5 - 0x4E00 + 1 =
    // 20902. A missing or extra letter would shift the initials of all characters after it.
    QCOMPARE(strChineseFirstPY.size(), 20902);
    for (const QChar c : strChineseFirstPY)
        QVERIFY2(c >= QLatin1Char('A') && c <= QLatin1Char('Z'), qPrintable(QString(c)));
}

// GB2312 level 1 is filed by reading: every character there has a syllable,
// and its initial is the letter of the range that holds the character.
void TestChineseLetterHelper::levelOneRunsAgreeWithInitialRanges()
{
    int characters = 0;
    for (int zone = 16; zone <= 55; ++zone) {
        for (int position = 1; position <= 94; ++position) {
            const int code = zone * 100 + position;
            // 5589 is the last level-one code. The break leaves only the inner loop, which is
            // enough because zone 55 is also the last zone.
            if (code > 5589)
                break;
            const QString syllable = ChineseLetterHelper::GetPinyin(code);
            QVERIFY2(!syllable.isEmpty(), qPrintable(QString::number(code)));
            // Turns zone and position into the two-byte value by adding 160 to each: zone 16,
            // position 1 gives 176 * 256 + 161 = 0xB0A1, the first A.
            const int pair = (zone + 160) * 256 + position + 160;
            QCOMPARE(syllable.at(0).toLatin1(), ChineseLetterHelper::Convert(pair));
            ++characters;
        }
    }
    // 39 full zones of 94 characters and 89 in zone 55 make 3666 + 89 = 3755. The count guards
    // against loops that end early and check too little.
    QCOMPARE(characters, 3755);
}

// Nothing here needs a window, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestChineseLetterHelper)
#include "tst_chineseletterhelper.moc"
