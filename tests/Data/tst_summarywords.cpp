// A summary names pictures, emoticons, files and voice clips in the language
// of the client that sent it; the conversation list shows them in the
// reader's, rows stored by older versions too.
#include "Data/baserecentnode.h"
#include "Data/summarywords.h"

#include <QScopeGuard>
#include <QTranslator>
#include <QtTest>

// The first test calls SummaryWords::shown() directly, the second goes through BaseRecentNode,
// which has to give the same words.
class TestSummaryWords : public QObject
{
    Q_OBJECT

private slots:
    void shownInTheReadersLanguage_data();
    void shownInTheReadersLanguage();
    void conversationListShowsItSo();
};

void TestSummaryWords::shownInTheReadersLanguage_data()
{
    // One summary has two expected results: "english" with no translator installed, "chinese" with
    // the translation loaded.
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");
    QTest::newRow("picture, English") << "[Picture]" << "[Picture]" << "[图片]";
    QTest::newRow("picture, Chinese") << "[图片]" << "[Picture]" << "[图片]";
    QTest::newRow("text around it") << "look [图片] here" << "look [Picture] here" << "look [图片] here";
    QTest::newRow("a group row") << "Anna Becker: [Picture][Picture]" << "Anna Becker: [Picture][Picture]"
                                 << "Anna Becker: [图片][图片]";
    // Each word is recognised by itself, whatever language its neighbours are in: [Face] and [表情]
    // side by side both come out as [Face].
    QTest::newRow("both languages") << "[Face][表情][File][语音]" << "[Face][Face][File][Voice]"
                                    << "[表情][表情][文件][语音]";
    // The whole bracketed word has to match, letter case included.
    QTest::newRow("no word") << "[Pict] [picture]" << "[Pict] [picture]" << "[Pict] [picture]";
    QTest::newRow("plain") << "hello" << "hello" << "hello";
    QTest::newRow("empty") << "" << "" << "";
}

void TestSummaryWords::shownInTheReadersLanguage()
{
    QFETCH(QString, summary);
    QFETCH(QString, english);
    QFETCH(QString, chinese);
    // This check has to come before installTranslator(), as it expects the untranslated words.
    QCOMPARE(SummaryWords::shown(summary), english);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/Velmor5.qm")));
    QCoreApplication::installTranslator(&translator);
    // A failed QCOMPARE returns from the function at once; the guard still takes the translator
    // out, and the next row's English check needs it gone.
    const auto remove = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
    QCOMPARE(SummaryWords::shown(summary), chinese);
}

// A row read back at a start, and a live one, in a Chinese client.
void TestSummaryWords::conversationListShowsItSo()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/Velmor5.qm")));
    QCoreApplication::installTranslator(&translator);
    const auto remove = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
    // lastText holds the words already converted, so the translator has to be installed before the
    // node is built.
    BaseRecentNode stored(QString(), QStringLiteral("[Picture]"), QDateTime::currentDateTime());
    QCOMPARE(stored.lastText, QStringLiteral("[图片]"));
    stored.setLastText(QStringLiteral("Anna Becker: [Picture]"));
    QCOMPARE(stored.lastText, QStringLiteral("Anna Becker: [图片]"));
}

QTEST_GUILESS_MAIN(TestSummaryWords)
#include "tst_summarywords.moc"
