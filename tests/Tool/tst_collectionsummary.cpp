// The favourites list's line for a stored body: mentions read as "@" and the
// name, never as the body's "id;name".
#include "Text/vmfbody.h"
#include "Tool/MyCollection/collectionwidget.h"

#include <QtTest>

class TestCollectionSummary : public QObject
{
    Q_OBJECT

private slots:
    void summary_data();
    void summary();
};

void TestCollectionSummary::summary_data()
{
    // Wraps the children in a whole typed message and encodes it as UTF-8, because summary() takes
    // the stored bytes.
    auto typed = [](const QString &children) {
        return VmfBody::typedMessage(QStringLiteral("Arial"), 10, children).toUtf8();
    };
    const QString hello = VmfBody::textElement(QStringLiteral("Hello group "));
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text then mention")
        << typed(hello + VmfBody::mentionElement(QStringLiteral("U00002"), QStringLiteral("Anna Becker")))
        << "Hello group @Anna Becker";
    // A semicolon ends the shown name, so "A;B" comes out as "@A".
    QTest::newRow("mention first, two of them")
        << typed(VmfBody::mentionElement(QStringLiteral("U1"), QStringLiteral("林晓明"))
                 + VmfBody::textElement(QStringLiteral(" and "))
                 + VmfBody::mentionElement(QStringLiteral("U2"), QStringLiteral("A;B")))
        << "@林晓明 and @A";
    // Written by hand as an id with no semicolon after it; the id must not appear in place of the
    // missing name.
    QTest::newRow("mention without a name")
        << typed(hello + QStringLiteral("<at>U00002</at>")) << "Hello group @";
    // The characters have to survive the trip into the body's markup and out again unchanged.
    QTest::newRow("markup in the name stays text")
        << typed(VmfBody::mentionElement(QStringLiteral("U3"), QStringLiteral("<b>&")))
        << "@<b>&";
    QTest::newRow("picture after a mention")
        << typed(VmfBody::mentionElement(QStringLiteral("U2"), QStringLiteral("Anna"))
                 + VmfBody::pictureElement(QStringLiteral("a.png"), 10, QStringLiteral("F1")))
        << "@Anna" + VmfBody::pictureWord();
    // Bytes that are no body are shown as text, with the line break turned into a space to keep
    // one line.
    QTest::newRow("not a body") << QByteArray("plain\ntext") << "plain text";
}

void TestCollectionSummary::summary()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    QCOMPARE(CollectionWidget::summary(body), expected);
}

QTEST_MAIN(TestCollectionSummary)
#include "tst_collectionsummary.moc"
