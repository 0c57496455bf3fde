// The organisation document reader on its own: the element tree it keeps,
// and the documents it refuses as a whole.
#include "Data/boundedxml.h"
#include "Data/orgdocument.h"

#include <QtTest>

namespace {

// tag[s1,s2,s3,s4](children...) with empty attributes left out.
QString outline(const OrgDocument::Element &element)
{
    QStringList attributes;
    for (const QString *value : {&element.s1, &element.s2, &element.s3, &element.s4})
        attributes << *value;
    // Only trailing empties go. An empty value in front of a filled one keeps its comma, so the
    // position still tells which attribute it is: s2 alone prints as [,d], s2 and s3 as
    // [,10,Sales].
    while (!attributes.isEmpty() && attributes.last().isEmpty())
        attributes.removeLast();
    QString text = element.tag;
    if (!attributes.isEmpty())
        text += QLatin1Char('[') + attributes.join(QLatin1Char(',')) + QLatin1Char(']');
    if (!element.children.isEmpty()) {
        QStringList children;
        // Recurses once per level, so it suits the shallow trees of read(). The deep ones are
        // measured with depthBelow().
        for (const OrgDocument::Element &child : element.children)
            children << outline(child);
        text += QLatin1Char('(') + children.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return text;
}

// Levels of first children below element, counted without recursing.
int depthBelow(const OrgDocument::Element &element)
{
    int depth = 0;
    // Follows first children only and ignores siblings, which is exact for the single chains built
    // here. A leaf gives 0.
    for (const OrgDocument::Element *e = &element; !e->children.isEmpty(); e = &e->children.first())
        ++depth;
    return depth;
}

QByteArray nested(int levels)
{
    // The innermost element is empty, so nested(3) reads as a root with two levels below it.
    return QByteArray("<o>").repeated(levels) + QByteArray("</o>").repeated(levels);
}

} // namespace

// Qt Test runs each slot ending in _data first and then calls the slot of the same name once per
// row. The slots without such a partner run once.
class TestOrgDocument : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void refused_data();
    void refused();
    void depth_data();
    void depth();
    void deepTreeFreed();
    void departmentsPerDocument();
};

// The row with characters XML does not allow passes its length, 110, because its literal holds a
// NUL at which QByteArray would otherwise stop. The literal is also split after \x01, or the B
// behind it would be taken as another hex digit.
void TestOrgDocument::read_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("tree");
    // An empty s1 on the outer o and a missing s1 on the inner one must come out alike.
    QTest::newRow("full") << QByteArray("<r><ao><o s1=\"\" s2=\"10\" s3=\"Sales\" s4=\"\"><u s1=\"u1\" s2=\"Ann\"/>"
                                        "<o s2=\"11\" s3=\"East\" s4=\"2\"/></o></ao></r>")
                          << "r(ao(o[,10,Sales](u[u1,Ann] o[,11,East,2])))";
    // The tag zz is kept like the others: the reader stores the element tree whatever the tags
    // are.
    QTest::newRow("operations in order") << QByteArray("<x><ro/><uo/><do/><ui/><ao/><zz/></x>")
                                         << "x(ro uo do ui ao zz)";
    QTest::newRow("entities and Chinese")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><o s3=\"R&amp;D &lt;研发&gt;\"/></r>")
        << "r(o[,,R&D <研发>])";
    // The CDATA section spells an element but is character data, so no second o may appear in the
    // tree.
    QTest::newRow("text, comments and other attributes dropped")
        << QByteArray("<r a=\"1\">text<!-- note --><o s5=\"x\" s2=\"d\" id=\"y\">more</o><![CDATA[<o/>]]></r>")
        << "r(o[,d])";
    QTest::newRow("whitespace") << QByteArray("\n<r>\n  <u s1=\"a\"/>\n</r>\n") << "r(u[a])";
    // One such character costs its text, or its element when in the id.
    QTest::newRow("characters XML does not allow")
        << QByteArray("<r><o s2=\"1\" s3=\"A\x01" "B&#0;C&#xFFFE;D\"/><o s2=\"2\x02\"><u s1=\"u1\"/></o>"
                      "<u s1=\"u2\" s2=\"N\0\"/><u s1=\"u3\" s2=\"Caf\xE9\"/></r>", 110)
        << "r(o[,1,ABCD] u[u2,N] u[u3,Caf])";
    // The byte E9 is dropped in the row before, which is read as UTF-8, but is a letter under this
    // declaration. The \x01 goes in both.
    QTest::newRow("declared Latin-1") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                                                    "<r><o s2=\"1\" s3=\"Caf\xE9\x01\"/></r>")
                                      << QStringLiteral("r(o[,1,Caf\u00E9])");
}

void TestOrgDocument::read()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, tree);
    OrgDocument document;
    QVERIFY(document.setContent(body));
    QCOMPARE(outline(document.documentElement()), tree);
    QVERIFY(!document.isNull());
    QVERIFY(!document.documentElement().firstChild("missing"));
}

void TestOrgDocument::refused_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut off") << QByteArray("<r><ao><o s2=\"10\"></ao>");
    QTest::newRow("unclosed root") << QByteArray("<r><ao/>");
    QTest::newRow("two roots") << QByteArray("<r/><r/>");
    QTest::newRow("not XML") << QByteArray("815 1 42");
    QTest::newRow("bad attribute") << QByteArray("<r><o s2=10/></r>");
}

void TestOrgDocument::refused()
{
    QFETCH(QByteArray, body);
    OrgDocument document;
    // A good document is loaded first, so the checks below prove that a refusal clears the earlier
    // tree too.
    QVERIFY(document.setContent("<r><o/></r>"));
    QVERIFY(!document.setContent(body));
    QVERIFY(document.isNull());
    QVERIFY(document.documentElement().children.isEmpty());
}

void TestOrgDocument::depth_data()
{
    QTest::addColumn<int>("levels");
    QTest::addColumn<bool>("read");
    QTest::newRow("at the limit") << BoundedXml::MaxDepth << true;
    QTest::newRow("one past") << BoundedXml::MaxDepth + 1 << false;
    // A few kilobytes compressed, a megabyte of elements once read.
    QTest::newRow("200,000 levels") << 200000 << false;
}

void TestOrgDocument::depth()
{
    QFETCH(int, levels);
    QFETCH(bool, read);
    OrgDocument document;
    // Has to be set before the call that logs. The test also fails if the warning never comes.
    if (!read)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("nested deeper than"));
    QCOMPARE(document.setContent(nested(levels)), read);
    QCOMPARE(document.isNull(), !read);
    // The root is itself one of the levels, hence one less below it.
    if (read)
        QCOMPARE(depthBelow(document.documentElement()), levels - 1);
}

// A tree built without the reader, and a copy sharing it, still go without
// recursing.
void TestOrgDocument::deepTreeFreed()
{
    OrgDocument::Element chain;
    // Each turn wraps the chain in a new parent, so the tree grows from the bottom up: the empty
    // element ends up 200000 levels below the top.
    for (int i = 0; i < 200000; ++i) {
        OrgDocument::Element parent;
        parent.tag = QStringLiteral("o");
        parent.children.append(std::move(chain));
        chain = std::move(parent);
    }
    {
        const OrgDocument::Element copy = chain;
        // After this the copy alone holds the tree, which is therefore destroyed at the closing
        // brace. A destructor recursing through every level could exhaust the stack there.
        chain = OrgDocument::Element();
        QCOMPARE(depthBelow(copy), 200000);
    }
    QVERIFY(chain.children.isEmpty());
}

// Past any company's size the rest is left out, and logged once.
void TestOrgDocument::departmentsPerDocument()
{
    const int count = FieldBounds::Departments + 2;
    QByteArray body = "<r><ao>";
    // An entry with a six-digit id takes 16 bytes, and shorter ids leave room for the enclosing
    // tags.
    body.reserve(count * 16);
    for (int i = 0; i < count; ++i)
        body += "<o s2=\"" + QByteArray::number(i) + "\"/>";
    body += "</ao></r>";
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("more than 200000 departments.*: 2 more left out"));
    OrgDocument document;
    QVERIFY(document.setContent(body));
    const QVector<OrgDocument::Element> &kept = document.documentElement().children.first().children;
    QCOMPARE(kept.size(), FieldBounds::Departments);
    // Ids count from 0, so the last one kept is 199999, and the two left out are 200000 and
    // 200001, the end of the document.
    QCOMPARE(kept.last().s2, QString::number(FieldBounds::Departments - 1));
}

// A QCoreApplication is enough, as nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestOrgDocument)
#include "tst_orgdocument.moc"
