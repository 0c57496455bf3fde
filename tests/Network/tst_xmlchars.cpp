// One rule for the characters a document from outside may carry, kept by
// every reader that cleans one before parsing it: the server's XML behind
// the depth check, the list reader and the message body's cut. XML 1.0
// allows the noncharacters U+FDD0 to U+FDEF, but the client marks what it
// replaced with one of them, so one that is sent is replaced too.
#include "Data/boundedxml.h"
#include "Data/listreader.h"
#include "Network/boundedbody.h"
#include "Network/xmlchars.h"

#include <QtTest>

namespace {

const QChar Fffd(QChar::ReplacementCharacter);

// The text of the entry's "s1", as the list reader reads it.
QString throughListReader(const QByteArray &text)
{
    ListReader reader("<l><i s1=\"x\" s2=\"" + text + "\"/></l>");
    QString read;
    const auto category = []() -> const QLoggingCategory & {
        static const QLoggingCategory quiet("velmor.test.xmlchars", QtFatalMsg);
        return quiet;
    };
    reader.readEntries({category, "list", "entries"}, 10, {},
                       [&](const QXmlStreamAttributes &attributes) { read = attributes.value("s2").toString(); });
    return read;
}

QString throughBody(const QByteArray &text)
{
    const QString body = BoundedBody::read("<VMF><Text>" + text + "</Text></VMF>");
    const QString head = QStringLiteral("<VMF><Text>");
    return body.startsWith(head) ? body.mid(head.size(), body.indexOf(QLatin1String("</Text>")) - head.size())
                                 : body;
}

// What a reader made of a character it replaced: one replacement or more
// (a reader of bytes replaces each byte), nothing else.
bool replacedBy(const QString &read, QChar replacement)
{
    return !read.isEmpty() && read.count(replacement) == read.size();
}

QString throughBoundedXml(const QByteArray &text)
{
    int count = 0;
    return QString::fromUtf8(BoundedXml::replaceForbidden(text, &count));
}

} // namespace

class TestXmlChars : public QObject
{
    Q_OBJECT

private slots:
    void oneRule_data()
    {
        QTest::addColumn<uint>("character");
        QTest::addColumn<bool>("allowed");
        const struct
        {
            const char *name;
            uint c;
            bool allowed;
        } rows[] = {
            {"space", 0x20, true},
            {"control", 0x1, false},
            {"delete", 0x7F, true},
            {"last before the surrogates", 0xD7FF, true},
            {"private use", 0xE000, true},
            {"before the noncharacters", 0xFDCF, true},
            {"first noncharacter", 0xFDD0, false},
            {"last noncharacter", 0xFDEF, false},
            {"after them", 0xFDF0, true},
            {"replacement character", 0xFFFD, true},
            {"U+FFFE", 0xFFFE, false},
            {"U+FFFF", 0xFFFF, false},
            {"beyond the first plane", 0x1F600, true},
            {"last code point", 0x10FFFF, true},
        };
        for (const auto &row : rows)
            QTest::newRow(row.name) << row.c << row.allowed;
    }

    // The rule, and each reader applying it to the character sent raw.
    void oneRule()
    {
        QFETCH(uint, character);
        QFETCH(bool, allowed);
        QCOMPARE(XmlChars::allowed(character), allowed);
        const QString sent = QString::fromUcs4(&character, 1);
        const QByteArray utf8 = sent.toUtf8();
        QCOMPARE(XmlChars::utf8Length(utf8.constData(), 0, utf8.size()), allowed ? utf8.size() : 0);
        QString cleaned = sent;
        QCOMPARE(XmlChars::clean(cleaned), !allowed);
        QCOMPARE(cleaned, allowed ? sent : QString(Fffd));

        const QString listed = throughListReader(utf8);
        const QString body = throughBody(utf8);
        // The server's XML marks what it replaced with the first noncharacter.
        const QString server = throughBoundedXml(utf8);
        if (allowed) {
            QCOMPARE(listed, sent);
            QCOMPARE(body, sent);
            QCOMPARE(server, sent);
        } else {
            QVERIFY(replacedBy(listed, Fffd));
            QVERIFY(replacedBy(body, Fffd));
            QVERIFY(replacedBy(server, BoundedXml::Replaced));
        }
    }

    void references_data()
    {
        QTest::addColumn<QByteArray>("reference");
        QTest::addColumn<uint>("names");
        QTest::newRow("decimal") << QByteArray("&#65;") << 65u;
        QTest::newRow("hex") << QByteArray("&#x4E2D;") << 0x4E2Du;
        // Leading zeros are digits too: the two readers once disagreed here.
        QTest::newRow("nine digits") << QByteArray("&#000000065;") << 65u;
        QTest::newRow("twenty digits") << QByteArray("&#00000000000000000065;") << 65u;
        QTest::newRow("control") << QByteArray("&#1;") << 1u;
        QTest::newRow("noncharacter") << QByteArray("&#xFDD0;") << 0xFDD0u;
        QTest::newRow("past the last") << QByteArray("&#x110000;") << 0x110000u;
        QTest::newRow("far past it") << QByteArray("&#99999999999999999999;") << 0x110000u;
    }

    // A character sent as a reference is judged by the one rule, by every
    // reader alike, however many digits spell it.
    void references()
    {
        QFETCH(QByteArray, reference);
        QFETCH(uint, names);
        uint code = 0;
        QCOMPARE(XmlChars::reference(reference.constData(), 0, reference.size(), &code), reference.size());
        QCOMPARE(code, names);
        // Never past the end it is given.
        QCOMPARE(XmlChars::reference(reference.constData(), 0, reference.size() - 1, &code), 0);

        const QString listed = throughListReader(reference);
        const QString server = throughBoundedXml(reference);
        if (XmlChars::allowed(names)) {
            QCOMPARE(listed, QString::fromUcs4(&names, 1));
            QCOMPARE(server, QString::fromLatin1(reference));
        } else {
            QVERIFY(replacedBy(listed, Fffd));
            QVERIFY(replacedBy(server, BoundedXml::Replaced));
        }
    }

    void notReferences()
    {
        uint code = 0;
        for (const QByteArray &text : {QByteArray("&#;"), QByteArray("&#x;"), QByteArray("&#65"), QByteArray("&#xZ;"),
                                       QByteArray("&65;"), QByteArray("&#6 5;")})
            QVERIFY2(XmlChars::reference(text.constData(), 0, text.size(), &code) == 0, text.constData());
    }

    // Bytes that spell no character the short way are no character at all.
    void malformedUtf8()
    {
        // The line breaks XML keeps.
        for (const uint c : {0x9u, 0xAu, 0xDu})
            QVERIFY(XmlChars::allowed(c));
        for (const QByteArray &bytes : {QByteArray("\xC0\xAF"), QByteArray("\xED\xA0\x80"), QByteArray("\xF4\x90\x80\x80"),
                                        QByteArray("\xE4\xBD")}) {
            QCOMPARE(XmlChars::utf8Length(bytes.constData(), 0, bytes.size()), 0);
        }
        // Never read past the end it is given.
        const QByteArray pair("\xE4\xBD\xA0");
        QCOMPARE(XmlChars::utf8Length(pair.constData(), 0, 2), 0);
        QCOMPARE(XmlChars::utf8Length(pair.constData(), 0, 3), 3);
        // A lone surrogate in text is replaced; a pair stays.
        QString text = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QString::fromUtf8("\xF0\x9F\x98\x80");
        QVERIFY(XmlChars::clean(text));
        QCOMPARE(text, QStringLiteral("a") + Fffd + QStringLiteral("b") + QString::fromUtf8("\xF0\x9F\x98\x80"));
    }
};

QTEST_GUILESS_MAIN(TestXmlChars)
#include "tst_xmlchars.moc"
