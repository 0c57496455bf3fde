// The depth check in front of every reader of XML from outside: it must
// never count less than the DOM reader nests, and must not refuse bodies of
// ours.
#include "Data/boundedxml.h"

#include <QDomDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

// Feeds hand-built XML first to depthCheck and then to setContent, as text, as UTF-8 bytes and as
// bytes in other encodings. nested() builds most bodies relative to MaxDepth, so cases can sit
// exactly at the bound, one level past it or far beyond. A refusal by setContent has to show in
// its result and in a logged warning. The metatype lets a verdict travel from the data table to
// the test function through QFETCH.
Q_DECLARE_METATYPE(BoundedXml::Check)

namespace {

Q_LOGGING_CATEGORY(lcTest, "velmor.test")

QString nested(int levels, const QString &inner = QString())
{
    // nested(2, "x") gives <a><a>x</a></a>; zero levels would give inner alone.
    return QStringLiteral("<a>").repeated(levels) + inner + QStringLiteral("</a>").repeated(levels);
}

} // namespace

class TestBoundedXml : public QObject
{
    Q_OBJECT

private slots:
    void depthCheck_data()
    {
        using BoundedXml::Check;
        const int bound = BoundedXml::MaxDepth;
        QTest::addColumn<QString>("xml");
        QTest::addColumn<Check>("expected");
        QTest::newRow("flat message") << "<VMF><Font name=\"Sans\"/><Text>hi &amp; &nbsp;</Text><at>u;A</at></VMF>"
                                      << Check::Within;
        // Depth stays at 2 however many siblings follow. A counter that missed end tags would pass
        // the bound long before the last pair.
        QTest::newRow("many siblings") << "<l>" + QStringLiteral("<g s1='1'/><g></g>").repeated(5000) + "</l>"
                                       << Check::Within;
        QTest::newRow("at the bound") << nested(bound) << Check::Within;
        QTest::newRow("one past") << nested(bound + 1) << Check::TooDeep;
        QTest::newRow("60,000 levels") << nested(60000) << Check::TooDeep;
        // With no end tag at all, the verdict has to come from the start tags alone.
        QTest::newRow("never closed") << QStringLiteral("<a>").repeated(60000) << Check::TooDeep;
        QTest::newRow("malformed but shallow") << "<VMF><Text>a</VMF" << Check::Within;
        // Each hidden run is 100 levels, past the bound by itself, so counting any one of the
        // three would give TooDeep.
        QTest::newRow("tags in a comment, CDATA, an instruction") << "<?xml version='1.0'?><r><!--" + nested(100)
                                                                        + "--><![CDATA[" + nested(100) + "]]><?p "
                                                                        + nested(100) + "?></r>"
                                                                  << Check::Within;
        // Quoted values hide '>' but not the tags after them.
        QTest::newRow("'>' in a value") << "<r a=\"x>y\">" + nested(bound) + "</r>" << Check::TooDeep;
        // b and c sit inside level 64, so counting them as levels would make 65. The quoted '/'
        // must not be mistaken for the one that closes the tag.
        QTest::newRow("self-closing is no level") << nested(bound, "<b/><c x='/'/>") << Check::Within;
        // If the leading </x> took the count to -1, the 65 levels after it would end at 64 and
        // pass.
        QTest::newRow("stray end tags count nothing back") << "</x>" + nested(bound + 1) << Check::TooDeep;
        // Expanding &e; adds two levels that counting the tags of r can't see, hence a verdict of
        // its own.
        QTest::newRow("entities can nest anything")
            << "<!DOCTYPE r [<!ENTITY e \"<a><a></a></a>\">]><r>&e;</r>" << Check::Declaration;
    }

    void depthCheck()
    {
        QFETCH(QString, xml);
        QFETCH(BoundedXml::Check, expected);
        QCOMPARE(BoundedXml::depthCheck(xml), expected);
    }

    void parsesOnlyWithinTheBound()
    {
        QDomDocument document;
        QVERIFY(BoundedXml::setContent(document, nested(BoundedXml::MaxDepth), lcTest()));
        QCOMPARE(document.documentElement().tagName(), QStringLiteral("a"));
        // Registered before the call that logs; QTest also fails the test if the expected message
        // never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("nested deeper than 64")));
        QDomDocument deep;
        QVERIFY(!BoundedXml::setContent(deep, nested(60000), lcTest()));
        QVERIFY(deep.documentElement().isNull());
        // Bytes: tags show whatever the encoding of the text around them.
        QVERIFY(BoundedXml::setContent(document, ("<a>\xe4\xbd\xa0" + nested(BoundedXml::MaxDepth - 1) + "</a>").toUtf8(),
                                       lcTest()));
        // One outer element and 63 nested ones made exactly 64 levels. The inner ones hold no
        // text, so the root's text is this character alone.
        QCOMPARE(document.documentElement().text(), QString::fromUtf8("\xe4\xbd\xa0"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("nested deeper than 64")));
        QVERIFY(!BoundedXml::setContent(deep, nested(60000).toUtf8(), lcTest()));
    }

    // Bytes are checked as the reader decodes them, whatever their encoding.
    void bytesCheckedAsDecoded_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("taken");
        // Puts the byte order mark in front. size() counts code units of two bytes, hence the
        // doubling.
        auto utf16 = [](const QString &text) {
            return QByteArray("\xff\xfe")
                + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        };
        QTest::newRow("UTF-16 within") << utf16(nested(BoundedXml::MaxDepth)) << true;
        // A zero byte separates '<' from 'a' here, so a scan for the plain bytes of <a> would find
        // no tags.
        QTest::newRow("UTF-16 too deep") << utf16(nested(60000)) << false;
        QTest::newRow("UTF-16 with a declaration")
            << utf16(QStringLiteral("<!DOCTYPE a [<!ENTITY e \"<b/>\">]><a>&e;</a>")) << false;
        QTest::newRow("declared Latin-1 within")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + nested(BoundedXml::MaxDepth).toLatin1()
            << true;
    }

    void bytesCheckedAsDecoded()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, taken);
        if (!taken)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused XML")));
        QDomDocument document;
        QCOMPARE(BoundedXml::setContent(document, xml, lcTest()), taken);
        if (taken)
            QCOMPARE(document.documentElement().tagName(), QStringLiteral("a"));
    }
};

QTEST_GUILESS_MAIN(TestBoundedXml)
#include "tst_boundedxml.moc"
