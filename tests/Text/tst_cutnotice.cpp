// What a view keeps of a body's text past the message's characters: the
// same as the cut at arrival keeps, so a body that skipped that cut shows
// no code the sender did not write.
#include "Network/boundedbody.h"
#include "Network/fieldbounds.h"
#include "Text/cutnotice.h"

#include <QDomDocument>
#include <QTest>

class TestCutNotice : public QObject
{
    Q_OBJECT

private slots:
    void textKeepsCodesWhole_data();
    void textKeepsCodesWhole();
};

void TestCutNotice::textKeepsCodesWhole_data()
{
    QTest::addColumn<QString>("tail"); // the text's end, after characters that fill the rest
    QTest::addColumn<int>("left");     // characters of the message left for the tail
    QTest::addColumn<QString>("kept");
    QTest::newRow("plain text") << "plain text" << 5 << "plain";
    QTest::newRow("within a code's letters") << "ab/:wxyz" << 5 << "ab";
    QTest::newRow("between its slash and colon") << "ab/:wx" << 3 << "ab";
    QTest::newRow("after its colon") << "ab/:wx" << 4 << "ab";
    QTest::newRow("after a whole code") << "ab/:wx cd" << 6 << "ab/:wx";
    QTest::newRow("within the second code") << "ab/:wx/:dx" << 8 << "ab/:wx";
    QTest::newRow("after a slash that starts none") << "a/:b/c" << 5 << "a/:b/";
    QTest::newRow("digits make no code") << "ab/:12" << 4 << "ab/:";
    QTest::newRow("nor letters past ASCII") << QString::fromUtf8("x/:éa") << 3 << "x/:";
    QTest::newRow("between a character's halves") << QString::fromUtf8("ab😀") << 3 << "ab";
    QTest::newRow("nothing left") << "/:ab" << 0 << "";
}

void TestCutNotice::textKeepsCodesWhole()
{
    QFETCH(QString, tail);
    QFETCH(int, left);
    QFETCH(QString, kept);
    const QString filler(FieldBounds::MessageChars - left, QLatin1Char('f'));
    CutNotice notice;
    QCOMPARE(notice.takeChars(filler), filler);
    QCOMPARE(notice.takeChars(tail), kept);
    QCOMPARE(notice.chars, qint64(tail.size() - kept.size()));
    // Past the message's characters a later text is left out whole.
    QCOMPARE(notice.takeChars(QStringLiteral("more")), QString());
    QCOMPARE(notice.chars, qint64(tail.size() - kept.size() + 4));

    // The cut at arrival keeps the same.
    QDomDocument cut;
    QVERIFY(cut.setContent(BoundedBody::cut(QStringLiteral("<VMF><Text>%1</Text></VMF>").arg(filler + tail))));
    const QDomElement root = cut.documentElement();
    QCOMPARE(root.firstChildElement(QStringLiteral("Text")).text(), filler + kept);
    QCOMPARE(CutNotice::of(root).chars, notice.chars - 4);
}

QTEST_GUILESS_MAIN(TestCutNotice)
#include "tst_cutnotice.moc"
