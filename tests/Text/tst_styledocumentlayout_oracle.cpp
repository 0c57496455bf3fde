// The bubble layout lays out text as Qt's stock layout does. Every plain
// QTextDocument carries the stock layout, so each case builds the same
// document twice and compares lines, blocks, sizes and hit tests.
#include "Text/styledocumentlayout.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTest>

#include <functional>

// The type is written out because the Builder alias comes later, inside the unnamed namespace. An
// alias names the same type, so addColumn<Builder> finds this declaration.
Q_DECLARE_METATYPE(std::function<void(QTextDocument *, QTextCursor &)>)

namespace {

using Builder = std::function<void(QTextDocument *, QTextCursor &)>;

QString sampleText()
{
    return QStringLiteral("The quick brown fox jumps over the lazy dog while the message view wraps "
                          "this sentence several times at its width.");
}

// The fill only gives the pixels a defined value. What matters to the layout is the picture's
// size.
QImage swatch(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    return image;
}

// Stores the picture in the document under a name made from its size, such as pic40x30, then
// inserts an image that refers to it. Resources belong to one document, so this has to run for
// each document of a pair.
void addPicture(QTextDocument *doc, QTextCursor &cursor, int w, int h, QTextCharFormat::VerticalAlignment align)
{
    const QString name = QStringLiteral("pic%1x%2").arg(w).arg(h);
    doc->addResource(QTextDocument::ImageResource, QUrl(name), swatch(w, h));
    QTextImageFormat format;
    format.setName(name);
    format.setVerticalAlignment(align);
    cursor.insertImage(format);
}

// Builds the same content in two documents, one with Qt's layout and one with the bubble layout.
// Both get the same font, width and steps, so any difference found later comes from the layouts.
struct Pair
{
    QTextDocument stock;
    QTextDocument bubble;
    QTextFrame *stockFrame = nullptr;
    QTextFrame *bubbleFrame = nullptr;

    Pair(const Builder &build, qreal width, bool inFrame)
    {
        for (QTextDocument *doc : {&stock, &bubble}) {
            doc->setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
            // Only the second document changes its layout, and does so before the width and the
            // content are set, so all of its text goes through the bubble layout.
            if (doc == &bubble)
                doc->setDocumentLayout(new StyleDocumentLayout(false, doc, nullptr));
            doc->setTextWidth(width);
            QTextCursor cursor(doc);
            QTextFrame *frame = nullptr;
            if (inFrame) {
                QTextFrameFormat format;
                // The fixed width gives both layouts the same frame to fill, 260 for a width of
                // 300. A bubble would otherwise take its width from its text.
                format.setWidth(QTextLength(QTextLength::FixedLength, width - 40));
                format.setBorder(1);
                format.setPadding(5);
                format.setMargin(3);
                // Inserting a frame leaves the cursor inside it, so the builder writes into the
                // frame without having to know about it.
                frame = cursor.insertFrame(format);
            }
            build(doc, cursor);
            (doc == &stock ? stockFrame : bubbleFrame) = frame;
        }
    }

    // Block rectangles relative to the frame's content, or the document.
    QPointF origin(QTextDocument *doc) const
    {
        // The two layouts may put the frame itself in different places, so callers subtract its
        // corner. Without a frame the null point leaves document coordinates as they are.
        QTextFrame *frame = doc == &stock ? stockFrame : bubbleFrame;
        return frame ? doc->documentLayout()->frameBoundingRect(frame).topLeft() : QPointF();
    }

    QVector<QTextBlock> blocks(QTextDocument *doc) const
    {
        QTextFrame *frame = doc == &stock ? stockFrame : bubbleFrame;
        QVector<QTextBlock> result;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            // With a frame, the blocks before and after it are left out. The bubble layout gives
            // such empty lines no height, so they are not meant to match the stock layout.
            if (!frame || (b.position() >= frame->firstPosition() && b.position() <= frame->lastPosition()))
                result.append(b);
        }
        return result;
    }
};

} // namespace

class TestStyleDocumentLayoutOracle : public QObject
{
    Q_OBJECT

private slots:
    void agreesWithStockLayout_data();
    void agreesWithStockLayout();
    void keepsWordsWhole_data();
    void keepsWordsWhole();
};

void TestStyleDocumentLayoutOracle::agreesWithStockLayout_data()
{
    QTest::addColumn<Builder>("build");
    QTest::addColumn<bool>("inFrame");

    const Builder wrapped = [](QTextDocument *, QTextCursor &c) {
        c.insertText(sampleText());
        c.insertBlock();
        c.insertText(QStringLiteral("second paragraph"));
    };
    // Neighbouring margins meet in both orders: 20 against a smaller 5, then 15 against a larger
    // 40. The format is reused, so the third block also keeps the side margins and text indent of
    // the second.
    const Builder margins = [](QTextDocument *, QTextCursor &c) {
        QTextBlockFormat f;
        f.setTopMargin(10);
        f.setBottomMargin(20);
        c.setBlockFormat(f);
        c.insertText(QStringLiteral("first"));
        f.setTopMargin(5);
        f.setBottomMargin(15);
        f.setLeftMargin(12);
        f.setRightMargin(30);
        f.setTextIndent(25);
        c.insertBlock(f);
        c.insertText(sampleText());
        f.setIndent(2);
        f.setTopMargin(40);
        c.insertBlock(f);
        c.insertText(QStringLiteral("indented"));
    };
    const Builder lineHeights = [](QTextDocument *, QTextCursor &c) {
        // The pairs hold the type first and its value second, the reverse of what setLineHeight()
        // takes below. The 150 is a percentage, the next three values are pixels, and single
        // height does not use its value.
        const QList<QPair<int, qreal>> types{{QTextBlockFormat::ProportionalHeight, 150},
                                             {QTextBlockFormat::FixedHeight, 30},
                                             {QTextBlockFormat::MinimumHeight, 40},
                                             {QTextBlockFormat::LineDistanceHeight, 8},
                                             {QTextBlockFormat::SingleHeight, 0}};
        bool first = true;
        for (const auto &type : types) {
            QTextBlockFormat f;
            f.setLineHeight(type.second, type.first);
            // A document or frame already starts with one block, so the first format goes to that
            // block. Inserting one instead would leave an empty block at the top.
            if (first)
                c.setBlockFormat(f);
            else
                c.insertBlock(f);
            first = false;
            c.insertText(sampleText());
        }
    };
    const Builder objects = [](QTextDocument *doc, QTextCursor &c) {
        c.insertText(QStringLiteral("base "));
        addPicture(doc, c, 40, 30, QTextCharFormat::AlignBaseline);
        c.insertText(QStringLiteral(" middle "));
        addPicture(doc, c, 20, 50, QTextCharFormat::AlignMiddle);
        c.insertText(QStringLiteral(" sized "));
        QTextImageFormat sized;
        // Refers to the picture that the first addPicture call above stored, so the order matters.
        // Only the width is set; the layouts have to agree on the height.
        sized.setName(QStringLiteral("pic40x30"));
        sized.setWidth(80);
        c.insertImage(sized);
        c.insertText(QStringLiteral(" tail text that wraps after the pictures ") + sampleText());
    };
    // The 120 letters are wider than the line and must be split, while the words around them
    // should still move as a whole. The option is set on the document before the text goes in.
    const Builder anywhere = [](QTextDocument *doc, QTextCursor &c) {
        QTextOption option = doc->defaultTextOption();
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        doc->setDefaultTextOption(option);
        c.insertText(QStringLiteral("short ") + QString(120, QLatin1Char('w')) + QStringLiteral(" end"));
    };
    const Builder aligned = [](QTextDocument *, QTextCursor &c) {
        QTextBlockFormat f;
        f.setAlignment(Qt::AlignRight);
        c.setBlockFormat(f);
        c.insertText(QStringLiteral("right"));
        f.setAlignment(Qt::AlignHCenter);
        c.insertBlock(f);
        c.insertText(QStringLiteral("centred line"));
        f.setAlignment(Qt::AlignJustify);
        c.insertBlock(f);
        c.insertText(sampleText());
        // The soft break ends a line in the middle of a justified block, so the test covers a line
        // that stops early as well as full lines and the last one.
        c.insertText(QString(QChar(0x2028)) + QStringLiteral("after a soft break"));
    };
    // Adds nothing, which leaves the single empty block that a document or frame starts with. It
    // must still get a line like the stock one.
    const Builder empty = [](QTextDocument *, QTextCursor &) {};
    // Pictures as HTML brings them: each one owns an empty frame object.
    const auto html = [](const QString &markup) {
        // The markup is captured by value: the builder is stored in the test row and runs long
        // after this call's argument is gone.
        return Builder([markup](QTextDocument *doc, QTextCursor &c) {
            // The picture has to be known before the markup that names it, so that its 60 by 40
            // size is there when the text is laid out.
            doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic")), swatch(60, 40));
            c.insertHtml(markup);
        });
    };
    const QList<QPair<const char *, QString>> pictures{
        {"picture, then text", QStringLiteral("<p><img src=\"pic\"></p><p>text on the next line</p>")},
        {"text, then picture", QStringLiteral("<p>text above</p><p><img src=\"pic\"></p>")},
        {"two pictures", QStringLiteral("<p><img src=\"pic\"></p><p><img src=\"pic\"><img src=\"pic\"></p><p>end</p>")},
        {"picture alone", QStringLiteral("<img src=\"pic\">")},
        {"text, picture, text", QStringLiteral("<p>before</p><p><img src=\"pic\"> beside</p><p>after</p>")},
        {"link after a picture", QStringLiteral("<p><img src=\"pic\"></p><p><a href=\"https://example.com\">link</a></p>")},
    };

    // Every shape is built twice, straight in the document and inside a frame. With seven builders
    // and six HTML shapes that makes 26 rows.
    for (bool inFrame : {false, true}) {
        const char *where = inFrame ? "frame" : "root";
        QTest::addRow("wrapped text, %s", where) << wrapped << inFrame;
        QTest::addRow("block margins and indents, %s", where) << margins << inFrame;
        QTest::addRow("line height types, %s", where) << lineHeights << inFrame;
        QTest::addRow("inline objects, %s", where) << objects << inFrame;
        QTest::addRow("wrap anywhere, %s", where) << anywhere << inFrame;
        QTest::addRow("right, centre and justify, %s", where) << aligned << inFrame;
        QTest::addRow("empty, %s", where) << empty << inFrame;
        for (const auto &shape : pictures)
            QTest::addRow("%s, %s", shape.first, where) << html(shape.second) << inFrame;
    }
}

void TestStyleDocumentLayoutOracle::agreesWithStockLayout()
{
    QFETCH(Builder, build);
    QFETCH(bool, inFrame);
    Pair pair(build, 300, inFrame);
    QAbstractTextDocumentLayout *stock = pair.stock.documentLayout();
    QAbstractTextDocumentLayout *bubble = pair.bubble.documentLayout();
    // Guards against comparing the stock layout with itself, which would pass without testing
    // anything.
    QVERIFY(qobject_cast<StyleDocumentLayout *>(bubble));

    const QVector<QTextBlock> stockBlocks = pair.blocks(&pair.stock);
    const QVector<QTextBlock> bubbleBlocks = pair.blocks(&pair.bubble);
    // Both lists are walked with one index below, so a different number of blocks has to stop the
    // test here.
    QCOMPARE(bubbleBlocks.size(), stockBlocks.size());
    const QPointF stockOrigin = pair.origin(&pair.stock);
    const QPointF bubbleOrigin = pair.origin(&pair.bubble);
    for (int i = 0; i < stockBlocks.size(); ++i) {
        const QTextLayout *s = stockBlocks[i].layout();
        const QTextLayout *b = bubbleBlocks[i].layout();
        QCOMPARE(b->lineCount(), s->lineCount());
        for (int l = 0; l < s->lineCount(); ++l) {
            // The full rectangle shows position and line width, the natural one how far the text
            // reaches. Ascent and start then tell whether the baseline and the break agree too.
            QCOMPARE(b->lineAt(l).rect(), s->lineAt(l).rect());
            QCOMPARE(b->lineAt(l).naturalTextRect(), s->lineAt(l).naturalTextRect());
            QCOMPARE(b->lineAt(l).ascent(), s->lineAt(l).ascent());
            QCOMPARE(b->lineAt(l).textStart(), s->lineAt(l).textStart());
        }
        // Both rectangles are moved by their own frame's corner, so blocks are compared by where
        // they lie in the frame and not by where the frame lies in the document.
        QCOMPARE(bubble->blockBoundingRect(bubbleBlocks[i]).translated(-bubbleOrigin),
                 stock->blockBoundingRect(stockBlocks[i]).translated(-stockOrigin));
    }
    // Size and hit tests use document coordinates, which match only when no frame stands in
    // between; a frame's place and the lines around it may differ.
    if (!inFrame) {
        QCOMPARE(bubble->documentSize(), stock->documentSize());
        // Hit tests over the text, both kinds of accuracy.
        const QSizeF size = stock->documentSize();

        // The grid starts left of the document and runs 6 past its right and bottom edges, so
        // points outside the text are tested too. The uneven steps make the points fall at varying
        // places within lines and letters.
        for (qreal y = 1; y < size.height() + 6; y += 3.5) {
            for (qreal x = -2; x < size.width() + 6; x += 6.5) {
                const QPointF point(x, y);
                const QByteArray where = QStringLiteral("at %1,%2").arg(x).arg(y).toUtf8();
                QVERIFY2(bubble->hitTest(point, Qt::FuzzyHit) == stock->hitTest(point, Qt::FuzzyHit),
                         where + " fuzzy " + QByteArray::number(bubble->hitTest(point, Qt::FuzzyHit)) + " vs "
                             + QByteArray::number(stock->hitTest(point, Qt::FuzzyHit)));
                QVERIFY2(bubble->hitTest(point, Qt::ExactHit) == stock->hitTest(point, Qt::ExactHit),
                         where + " exact " + QByteArray::number(bubble->hitTest(point, Qt::ExactHit)) + " vs "
                             + QByteArray::number(stock->hitTest(point, Qt::ExactHit)));
            }
        }
    }
}

void TestStyleDocumentLayoutOracle::keepsWordsWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("width");
    QStringList words;
    // Thirty words of seven characters with different numbers, so a failed comparison shows at
    // which word the line was broken.
    for (int i = 101; i <= 130; ++i)
        words << QStringLiteral("Word%1").arg(i);
    const QList<QPair<const char *, QString>> texts{
        {"english words", words.join(QLatin1Char(' '))},
        {"chinese", QStringLiteral("这是一条很长的中文消息，用来检查换行是否发生在正确的位置上。我们再写一些文字让它多换几行。")},
        {"long token", QStringLiteral("short ") + QString(150, QLatin1Char('x')) + QStringLiteral(" tail words here")},
        {"long runs", QStringLiteral("a few words ") + QStringLiteral("/:zz").repeated(200) + QStringLiteral(" then words ")
                          + QString(700, QLatin1Char('y')) + QStringLiteral("end")},
        {"url", QStringLiteral("see https://example.com/a/very/long/path/that/keeps/going?query=value&other=thing "
                               "for the details")},
        {"mixed", QStringLiteral("Meeting 会议 at 10:00 in room B-12, 请准时参加 thanks Word105 Word106 中文English混合 "
                                 "and a few more words")},
    };
    for (const auto &text : texts) {
        // Six texts at three widths make 18 rows. A break that happens to be right at one width is
        // likely to show its error at another.
        for (qreal width : {150.0, 205.0, 290.0})
            QTest::addRow("%s, %g px", text.first, width) << text.second << width;
    }
    // Runs longer than a wide line whose last line also holds the words after them.
    for (int run : {1100, 1250}) {
        // The 90 repeated phrases add 990 characters after the run, so the line in which the run
        // ends has plenty of words to fill it and the words then wrap again.
        QTest::addRow("%d characters run, wide line", run)
            << QStringLiteral("a few words ") + QString(run, QLatin1Char('y')) + QStringLiteral(" then words").repeated(90)
            << 6000.0;
    }
}

// The message view asks its document to wrap anywhere, so that no token
// runs out of a bubble; words still break as Qt breaks them at word
// boundaries, and only a token longer than the line splits.
void TestStyleDocumentLayoutOracle::keepsWordsWhole()
{
    QFETCH(QString, text);
    QFETCH(qreal, width);
    QTextDocument doc;
    const QFont font(QStringLiteral("DejaVu Sans"), 10);
    doc.setDefaultFont(font);
    doc.setDocumentLayout(new StyleDocumentLayout(false, &doc, nullptr));
    QTextOption option = doc.defaultTextOption();
    // The document asks for breaks anywhere, while the expected layout further down uses word
    // boundaries first. The two modes differ on purpose: equal lines show that the bubble layout
    // treats the first like the second.
    option.setWrapMode(QTextOption::WrapAnywhere);
    doc.setDefaultTextOption(option);
    doc.setTextWidth(width);
    QTextCursor(&doc).insertText(text);
    // None of the texts contains a paragraph break, so the whole text lies in the first block and
    // its positions are also indexes into the string.
    const QTextLayout *actual = doc.begin().layout();
    // With a single line there would be no break to compare.
    QVERIFY(actual->lineCount() > 1);

    // A bare QTextLayout serves as the reference. It needs the same font, or its letters would
    // have other widths and the breaks would differ for that reason alone.
    QTextLayout expected(text, font);
    QTextOption words;
    words.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    expected.setTextOption(words);
    expected.beginLayout();
    // A line needs its width before the next one is created, since that decides where the next
    // starts. An invalid line means the text is used up. The width comes from the real line and
    // not from the column, because the root margins narrow it: 150 leaves 142.
    for (QTextLine line = expected.createLine(); line.isValid(); line = expected.createLine())
        line.setLineWidth(actual->lineAt(0).width());
    expected.endLayout();

    // The lines are turned back into text, so that a mismatch shows the words involved and not
    // just positions.
    QStringList actualLines;
    QStringList expectedLines;
    for (int i = 0; i < actual->lineCount(); ++i)
        actualLines << text.mid(actual->lineAt(i).textStart(), actual->lineAt(i).textLength());
    for (int i = 0; i < expected.lineCount(); ++i)
        expectedLines << text.mid(expected.lineAt(i).textStart(), expected.lineAt(i).textLength());
    QCOMPARE(actualLines, expectedLines);
}

QTEST_MAIN(TestStyleDocumentLayoutOracle)
#include "tst_styledocumentlayout_oracle.moc"
