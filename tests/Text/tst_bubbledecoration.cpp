// Sender names above group bubbles stay readable whatever the desktop's
// font: a step below the application font at most, never under the
// platform's smallest readable size.
#include "Text/bubbledecoration.h"
#include "Text/styledocumentlayout.h"
#include "support/bubbledocument.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScopeGuard>
#include <QTest>

namespace {

// Both painted by the layout and measured by QFontMetrics, so the two heights compare the same
// letters, with capitals and descenders in them.
const QString Name = QStringLiteral("Hildegard Jung");

// A font set in pixels reports a point size of -1. QFontInfo then gives the size in points, so
// that pixel and point fonts compare on one scale.
qreal points(const QFont &font)
{
    return font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
}

// A pixel size above zero wins and pt is ignored, as in sized(0, 13).
QFont sized(qreal pt, int px = 0)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    if (px > 0)
        font.setPixelSize(px);
    else
        font.setPointSizeF(pt);
    return font;
}

} // namespace

class TestBubbleDecoration : public QObject
{
    Q_OBJECT

private slots:
    void nameFontStaysReadable_data()
    {
        QTest::addColumn<QFont>("application");
        QTest::addColumn<QFont>("smallest");
        const QFont platform = BubbleDecoration::smallestReadableFont();
        // Small sizes reach the lower limit and large ones do not. With a smallest of 7pt, an
        // application font of 5pt must give exactly 7pt, while 24pt may give 23 to 24pt.
        for (qreal pt : {5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 12.0, 16.0, 24.0}) {
            QTest::addRow("%gpt, platform's smallest", pt) << sized(pt) << platform;
            QTest::addRow("%gpt, smallest 7pt", pt) << sized(pt) << sized(7);
        }
        QTest::newRow("13px, smallest 9px") << sized(0, 13) << sized(0, 9);
        QTest::newRow("10pt, smallest 11px") << sized(10) << sized(0, 11);
    }

    void nameFontStaysReadable()
    {
        QFETCH(QFont, application);
        QFETCH(QFont, smallest);
        // Family and size both differ from the application font's, which shows that the result
        // takes its family from here and its size from elsewhere: 14pt would fail the 24pt rows.
        const QFont base(QStringLiteral("Noto Sans"), 14);
        const QFont name = BubbleDecoration::senderNameFont(base, application, smallest);
        QVERIFY2(points(name) >= points(smallest) - 0.01,
                 qPrintable(QStringLiteral("%1 < %2").arg(points(name)).arg(points(smallest))));
        QVERIFY(points(name) >= points(application) - 1 - 0.01);
        QVERIFY(points(name) <= std::max(points(application), points(smallest)) + 0.01);
        QCOMPARE(name.family(), base.family());
    }

    // The name painted above a group bubble is as tall as that size draws it.
    void paintedNameIsReadable_data()
    {
        QTest::addColumn<qreal>("pt");
        for (qreal pt : {7.0, 9.0, 11.0})
            QTest::addRow("%gpt", pt) << pt;
    }

    void paintedNameIsReadable()
    {
        QFETCH(qreal, pt);
        const QFont saved = QGuiApplication::font();
        // The application font is global, and a failing QVERIFY returns early. The guard puts the
        // old font back on that path too.
        const auto restore = qScopeGuard([&saved] { QGuiApplication::setFont(saved); });
        QGuiApplication::setFont(sized(pt));

        QTextDocument doc;
        doc.setDefaultFont(sized(10));
        auto *layout = new StyleDocumentLayout(true, &doc, nullptr);
        doc.setDocumentLayout(layout);
        // The layout has no directory here, so the name can come from this map only.
        QMap<QString, QString> names{{QStringLiteral("u2"), Name}};
        layout->setNameMap(&names);
        doc.setTextWidth(500);
        BubbleSpec spec;
        spec.top = 20;
        spec.properties[MsgSender] = QStringLiteral("u2");
        QTextFrame *frame = appendBubble(&doc, spec);

        QImage image(layout->documentSize().toSize() + QSize(1, 1), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(QPointF(), layout->documentSize());
        layout->draw(&painter, context);
        painter.end();

        const QRectF box = StyleDocumentLayout::bubbleBox(layout->frameData(frame), layout->frameBoundingRect(frame));
        // Still -1 after the scan means that no ink was found. The first dark row sets top, and
        // each later one moves bottom.
        int top = -1;
        int bottom = -1;
        for (int y = 0; y < int(box.top()); ++y) {
            // Starting at the box's left edge keeps the avatar, which lies further left, out of
            // the measurement.
            for (int x = int(box.left()); x < int(box.left()) + 250 && x < image.width(); ++x) {
                if (image.pixelColor(x, y).red() < 160) {
                    top = top < 0 ? y : top;
                    bottom = y;
                    break;
                }
            }
        }
        QVERIFY(top >= 0);
        const qreal readable = std::max(pt - 1, points(BubbleDecoration::smallestReadableFont()));
        QFont expected = QGuiApplication::font();
        expected.setPointSizeF(readable);
        const int inkHeight = bottom - top + 1;
        const int wanted = QFontMetrics(expected).tightBoundingRect(Name).height();
        // Smoothed edge pixels lighter than the threshold of 160 are not counted as ink, hence the
        // one pixel of slack.
        QVERIFY2(inkHeight >= wanted - 1, qPrintable(QStringLiteral("%1 px, want %2").arg(inkHeight).arg(wanted)));
    }
};

QTEST_MAIN(TestBubbleDecoration)
#include "tst_bubbledecoration.moc"
