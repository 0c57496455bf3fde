// Text in the message view's bubbles against Qt's own layout of the same
// document: words break where Qt breaks them at word boundaries, every block
// around a picture keeps its lines, and a link after a picture is drawn
// where a click finds it. The shapes are saved as a screenshot.
#include "Data/picturedecodeservice.h"
#include "Text/messagefiles.h"
#include "Text/styletextbrowser.h"
#include "support/messageviewfixture.h"
#include "support/screenshots.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <memory>

namespace {

const QDateTime Noon(QDate(2026, 3, 4), QTime(12, 0));
const QString Peer = QStringLiteral("u2");
const QString Me = QStringLiteral("me");
// A message of any length goes in as one document change: one layout pass.
constexpr int LongRunPasses = 1;

// The body names its own font, so line breaks do not depend on a default. The children go in as
// they are, so plain text has to pass through text() first.
QString vmf(const QString &children)
{
    return QStringLiteral("<VMF><Font name=\"DejaVu Sans\" size=\"10\" />%1</VMF>").arg(children);
}

// Escaping keeps the body well-formed: the "&other=thing" of the url row would otherwise read as
// the start of an entity.
QString text(const QString &value)
{
    return QStringLiteral("<Text>%1</Text>").arg(value.toHtmlEscaped());
}

// A picture the cache already holds, so the view shows it at once.
QString picture(const QString &fileId)
{
    return QStringLiteral("<File name=\"p.png\" size=\"10\" fshost=\"FileServer_Default\" type=\"2\">p.png;%1</File>")
        .arg(fileId);
}

// Forty words of seven characters, 319 characters with the spaces, enough to wrap. The numbers
// show in a failed comparison where a line broke.
QString words()
{
    QStringList list;
    for (int i = 101; i <= 140; ++i)
        list << QStringLiteral("Word%1").arg(i);
    return list.join(QLatin1Char(' '));
}

// The blocks inside the messages: each line's text, and the block's height.
QStringList blocksInMessages(QTextDocument *doc)
{
    QStringList out;
    for (QTextFrame *frame : doc->rootFrame()->childFrames()) {
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            const QTextBlock block = it.currentBlock();
            // The iterator also stops at child frames, where the current block is invalid and has
            // no lines to list.
            if (!block.isValid())
                continue;
            const QTextLayout *layout = block.layout();
            QStringList lines;
            // A line is described by the range of text it covers, so a break in another place
            // changes the result even when the number of lines is the same: "a |b c" against "a b
            // |c".
            for (int i = 0; i < layout->lineCount(); ++i)
                lines << block.text().mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength());
            // The height shows differences that the text cannot, such as a line not made tall
            // enough for its picture. arg() applies to the literal only, so a percent sign in a
            // message does no harm.
            out << lines.join(QLatin1Char('|')) + QStringLiteral(" (%1 px)").arg(
                       doc->documentLayout()->blockBoundingRect(block).height());
        }
    }
    return out;
}

} // namespace

class TestBubbleText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(openMessageStore());
        QVERIFY(m_dir.isValid());
        // Must come before the files are written and before a view looks for a picture, as both
        // take their paths from this folder.
        MessageFiles::setCacheFolder(m_dir.filePath(QStringLiteral("cache")));
        QVERIFY(QDir().mkpath(MessageFiles::cacheFolder(nullptr)));
        const QList<QPair<QString, QColor>> pictures{{QStringLiteral("RED"), Qt::red},
                                                      {QStringLiteral("BLUE"), Qt::blue}};
        for (const auto &p : pictures) {
            // The id and the name must match what picture() puts into a message, or the view will
            // not find the file in the cache.
            QFile file(MessageFiles::cachePath(nullptr, p.first, QStringLiteral("p.png")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(pngBytes(p.second, QSize(160, 90)));
        }
    }

    void matchesQtLayout_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("width");
        const int peer = DisplayRead;
        // The own flag also selects the sender in the test below, so each row is consistently a
        // peer's or an own message.
        const int own = DisplayRead | DisplayOwn;
        const QList<std::tuple<const char *, QString, int>> shapes{
            {"picture, then text", vmf(picture("RED") + text("\nafter the picture")), peer},
            {"text, then picture", vmf(text("before the picture\n") + picture("RED")), peer},
            {"two pictures", vmf(picture("RED") + picture("BLUE") + text("\nunder both")), peer},
            {"picture alone", vmf(picture("BLUE")), peer},
            {"text, picture, text", vmf(text("before\n") + picture("RED") + text("\nafter")), peer},
            {"words, peer", vmf(text(words())), peer},
            {"words, own", vmf(text(words())), own},
            {"chinese", vmf(text(QStringLiteral("这是一条很长的中文消息，用来检查换行是否发生在正确的位置上。"
                                                "我们再写一些文字让它多换几行，看看每一行是否完整。"))),
             peer},
            {"long token", vmf(text(QStringLiteral("short ") + QString(120, QLatin1Char('x')) + " tail words")),
             own},
            {"url", vmf(text(QStringLiteral("see https://example.com/a/very/long/path/that/keeps/going?query=value"
                                            "&other=thing for the details"))),
             peer},
            {"mixed", vmf(text(QStringLiteral("Meeting 会议 at 10:00 in room B-12, 请准时参加 thanks Word105 Word106 "
                                              "中文English混合 and a few more words to wrap"))),
             own},
        };
        for (const auto &shape : shapes) {
            // Two widths make the same text break in different places, which gives 22 rows from 11
            // shapes.
            for (int width : {420, 560})
                QTest::addRow("%s, %d px", std::get<0>(shape), width) << std::get<1>(shape) << std::get<2>(shape)
                                                                      << width;
        }
    }

    void matchesQtLayout()
    {
        QFETCH(QString, body);
        QFETCH(int, flags);
        QFETCH(int, width);
        StyleTextBrowser view(m_pictures, nullptr, false);
        view.setOwnUserId(Me);
        view.resize(width, 400);
        renderMessage(view, QStringLiteral("M"), flags & DisplayOwn ? Me : Peer, body, 0, flags, Noon);
        QTextDocument *doc = view.document();

        // Qt's own layout of the same content, breaking at word boundaries.
        std::unique_ptr<QTextDocument> stock(doc->clone());
        QTextOption option = stock->defaultTextOption();
        // Breaks between words where it can, and inside a word only when that word is wider than
        // the line, which the 120 letters of the long token row require.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        stock->setDefaultTextOption(option);
        // Both documents must have the same width, or their lines would differ for that reason
        // alone.
        stock->setTextWidth(doc->textWidth());
        stock->size(); // lays it out to its end
        QCOMPARE(blocksInMessages(doc), blocksInMessages(stock.get()));
    }

    // A hostile run of 300,000 characters with no place to break: what the
    // view shows of it breaks anywhere, in time that grows with its length
    // only, and the view shows no more than a message's characters.
    // A long run of text is laid out in a few passes, however long it is.
    void longRunIsLaidOutInFewPasses()
    {
        StyleTextBrowser view(m_pictures, nullptr, false);
        view.resize(420, 400);
        // Four characters 75,000 times. Each piece is written like an emoticon code.
        const QString run = QStringLiteral("/:zz").repeated(75000);
        // Connected before the message is rendered, so it records each change the rendering makes.
        // Every such signal makes the layout work again, so their number stands for the passes.
        QSignalSpy changes(view.document(), &QTextDocument::contentsChange);
        renderMessage(view, QStringLiteral("R"), Peer, vmf(text(QStringLiteral("words first ") + run + " then words")), 0,
                      DisplayRead, Noon);
        QVERIFY2(changes.count() <= LongRunPasses, qPrintable(QString::number(changes.count())));
        QTextFrame *frame = frameWithId(view, QStringLiteral("R"));
        QVERIFY(frame);
        const QTextBlock block = view.document()->findBlock(frame->firstPosition());
        // Shows that the run was really wrapped into many lines, and not left out or put on a
        // single one.
        QVERIFY(block.layout()->lineCount() > 100);
        // length() counts the block's separator as well, hence the 1 above the limit.
        QVERIFY(block.length() <= GIFTextBrowser::CharsPerMessage + 1);
        QVERIFY(view.document()->toPlainText().contains(QStringLiteral("more characters were not shown")));
    }

    // Clicking a link on the line under a picture finds the link, where its
    // text is drawn; selecting it highlights that same place.
    void linkAfterPictureIsHitWhereDrawn()
    {
        StyleTextBrowser view(m_pictures, nullptr, false);
        view.resize(420, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        renderMessage(view, QStringLiteral("L"), Peer, vmf(picture("RED") + text("\nhttps://example.com/after")), 0,
                      DisplayRead, Noon);
        QTextDocument *doc = view.document();
        QTextBlock linkBlock;
        int linkStart = -1;
        // Stops at the first piece of text marked as a link. linkStart is a position in the
        // document and stays -1 when there is none.
        for (QTextBlock b = doc->begin(); b.isValid() && linkStart < 0; b = b.next()) {
            for (auto f = b.begin(); !f.atEnd(); ++f) {
                if (f.fragment().charFormat().isAnchor()) {
                    linkBlock = b;
                    linkStart = f.fragment().position();
                    break;
                }
            }
        }
        QVERIFY(linkStart >= 0);
        const QTextLayout *layout = linkBlock.layout();
        // The text layout counts from the start of its block, so the block's position is taken off
        // the document position.
        const QTextLine line = layout->lineForTextPosition(linkStart - linkBlock.position());
        QVERIFY(line.isValid());
        const QRectF block = doc->documentLayout()->blockBoundingRect(linkBlock);
        // 6 px to the right of the link's start and half way down its line, which is inside the
        // first letters and not on an edge.
        const QPointF inDocument(block.left() + line.cursorToX(linkStart - linkBlock.position()) + 6,
                                 block.top() + line.y() + line.height() / 2);
        // The view expects viewport coordinates, so the scroll offsets are subtracted. The
        // document's hitTest() below takes the unshifted point.
        const QPoint inView = (inDocument - QPointF(view.horizontalScrollBar()->value(),
                                                    view.verticalScrollBar()->value()))
                                  .toPoint();
        QCOMPARE(view.anchorAt(inView), QStringLiteral("https://example.com/after"));
        // An exact hit gives -1 where there is no text, so a link laid out in one place and drawn
        // in another fails. The first six characters allow for the width of the letters.
        const int hit = doc->documentLayout()->hitTest(inDocument, Qt::ExactHit);
        QVERIFY2(hit >= linkStart && hit < linkStart + 6, qPrintable(QString::number(hit)));

        // The link's ink lies on that line, and a selection of it is drawn there.
        const QRect around(inView - QPoint(8, int(line.height() / 2)), QSize(40, int(line.height())));
        auto count = [&](const QImage &shot, const std::function<bool(const QColor &)> &match) {
            int n = 0;
            for (int y = around.top(); y <= around.bottom(); ++y)
                for (int x = around.left(); x <= around.right(); ++x)
                    n += match(shot.pixelColor(x, y)) ? 1 : 0;
            return n;
        };
        const QImage plain = view.viewport()->grab().toImage();
        QVERIFY(count(plain, [](const QColor &c) { return c.blue() > 150 && c.red() < 120 && c.green() < 120; }) > 5);
        QTextCursor select(doc);
        select.setPosition(linkStart);
        select.setPosition(linkStart + 10, QTextCursor::KeepAnchor);
        view.setTextCursor(select);
        // The highlight is a solid fill, so it is matched exactly, while the link's smoothed
        // letters above need a range of blues.
        const QColor highlight = view.palette().color(QPalette::Highlight);
        const QImage selected = view.viewport()->grab().toImage();
        QVERIFY(count(selected, [&](const QColor &c) { return c == highlight; }) > 20);
    }

    // The shapes as a group sees them, with the senders' names above.
    void screenshot()
    {
        QMap<QString, QString> names{{Peer, QStringLiteral("Anna Becker")}};
        StyleTextBrowser view(m_pictures, nullptr, true);
        view.setNameMap(&names);
        view.setOwnUserId(Me);
        view.resize(520, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QStringList bodies{
            vmf(picture("RED") + text("\nafter the picture")),
            vmf(text("before the picture\n") + picture("BLUE")),
            vmf(text("before\n") + picture("RED") + text("\nafter")),
            vmf(text(words())),
            vmf(text(QStringLiteral("Meeting 会议 at 10:00 in room B-12, 请准时参加 thanks Word105 Word106 "
                                    "https://example.com/a/very/long/path?query=value"))),
        };
        int n = 0;
        for (const QString &body : bodies) {
            // Messages 1 and 3 are own ones and the rest are the peer's, so both sides appear in
            // the picture. The name map has an entry for the peer only.
            const bool own = n % 2 == 1;
            renderMessage(view, QStringLiteral("S%1").arg(n), own ? Me : Peer, body, 0,
                          DisplayRead | (own ? DisplayOwn : 0), Noon.addSecs(n));
            ++n;
        }
        QCoreApplication::processEvents();
        view.verticalScrollBar()->setValue(0);
        const QString file = screenshotFolder() + QStringLiteral("/message_shapes.png");
        QVERIFY(view.grab().save(file));
        qInfo("message shapes screenshot: %s", qPrintable(file));
    }

private:
    // A member rather than a local of initTestCase(), so the cached pictures exist for all the
    // tests. The folder is removed along with the test object.
    QTemporaryDir m_dir;
    // Shared by the views. Each view is local to its test, so it is gone before this service is.
    PictureDecodeService m_pictures;
};

QTEST_MAIN(TestBubbleText)
#include "tst_bubbletext.moc"
