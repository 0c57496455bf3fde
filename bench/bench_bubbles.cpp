// Message view layout: appends mixed messages to a bubble view and resizes
// it. Usage: bench_bubbles [--small] (2,000 messages and 20 resizes; --small
// is 200 and 5). Goals: an append costs what its message costs, not what the
// history does (the last appends within 2x the first ones); resizing a view
// of 500 messages takes under 30 ms; a GIF frame repaints only its rectangle.
// QTextDocument itself rescans its root frame for every frame inserted there,
// so the same appends are also timed on a document without any layout, and
// the layout's share is the difference.
#include "Text/giftextbrowser.h"
#include "Text/messageframeproperty.h"
#include "Text/styledocumentlayout.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QMovie>
#include <QSignalSpy>
#include <QTextFrame>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void report(const char *name, double value, const char *unit)
{
    std::printf("%s: %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

const char *const sentences[] = {
    "Morning! Did the build pass?",
    "Yes, all green. I pushed the fix for the login retry and the tray badge.",
    "Great, the meeting moved to three o'clock; the agenda is in the shared folder under planning.",
    "ok",
    "Please check the figures in the quarterly report before Friday, especially the second table, "
    "which still has last year's numbers in two columns.",
};

void appendMessage(GIFTextBrowser &view, int n, const QImage &picture)
{
    QTextDocument *doc = view.document();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    QTextFrameFormat format;
    format.setBorder(1);
    format.setPadding(n % 7 == 3 ? 4 : 5);
    format.setLeftMargin(35);
    format.setRightMargin(33);
    format.setTopMargin(2);
    format.setBottomMargin(4);
    format.setProperty(MsgSide, n % 2);
    format.setProperty(MsgSender, n % 2 ? QStringLiteral("me") : QStringLiteral("peer"));
    format.setProperty(MsgId, QStringLiteral("m%1").arg(n));
    switch (n % 7) {
    case 3:
        format.setProperty(MsgKind, int(KindFile));
        format.setProperty(MsgCardName, QStringLiteral("file-%1.pdf").arg(n));
        cursor.insertFrame(format);
        cursor.insertText(QStringLiteral("Open  Open directory"));
        return;
    case 5:
        cursor.insertFrame(format);
        cursor.insertText(QLatin1String(sentences[n % 5]));
        view.insertGif(cursor, QStringLiteral("/:wx"), QStringLiteral(":/images/Chat/0.png"));
        cursor.insertText(QStringLiteral(" see you"));
        return;
    case 6:
        cursor.insertFrame(format);
        view.insertScaledImage(cursor, picture, GIFTextBrowser::ViewPictureWidth, GIFTextBrowser::ViewPictureHeight,
                               QStringLiteral("picture-%1").arg(n));
        return;
    default:
        cursor.insertFrame(format);
        cursor.insertText(QLatin1String(sentences[n % 5]));
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    bool small = false;
    for (int i = 1; i < argc; ++i)
        small = small || std::strcmp(argv[i], "--small") == 0;
    const int messages = small ? 200 : 2000;
    const int resizes = small ? 5 : 20;

    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(QColor(200, 220, 240));

    GIFTextBrowser view;
    view.document()->setDocumentLayout(new StyleDocumentLayout(false, view.document()));
    view.setupTextObject();
    view.resize(600, 700);
    view.show();
    QCoreApplication::processEvents();

    std::vector<double> perAppend;
    QElapsedTimer timer;
    double resize500 = 0;
    for (int n = 0; n < messages; ++n) {
        timer.start();
        appendMessage(view, n, picture);
        perAppend.push_back(timer.nsecsElapsed() / 1e3);
        if (n % 50 == 0)
            QCoreApplication::processEvents();
        if (n + 1 == 500 || (small && n + 1 == messages)) {
            std::vector<double> times;
            for (int r = 0; r < 6; ++r) {
                timer.start();
                view.document()->setTextWidth(r % 2 ? 560 : 470);
                times.push_back(timer.nsecsElapsed() / 1e6);
            }
            resize500 = median(times);
        }
    }
    const int window = 20;
    const double early = median(std::vector<double>(perAppend.begin(), perAppend.begin() + window));
    const double late = median(std::vector<double>(perAppend.end() - window, perAppend.end()));
    report("append_early", early, "us");
    report("append_late", late, "us");

    // The same appends on bare documents: without a layout, and with the
    // bubble layout alone.
    auto appendsOn = [&](bool withLayout, double *first, double *last) {
        QTextDocument doc;
        if (withLayout)
            doc.setDocumentLayout(new StyleDocumentLayout(false, &doc));
        doc.setTextWidth(560);
        std::vector<double> times;
        for (int n = 0; n < messages; ++n) {
            QTextCursor cursor(&doc);
            cursor.movePosition(QTextCursor::End);
            QTextFrameFormat format;
            format.setBorder(1);
            format.setPadding(5);
            format.setLeftMargin(35);
            format.setRightMargin(33);
            format.setProperty(MsgSide, n % 2);
            timer.start();
            cursor.insertFrame(format);
            cursor.insertText(QLatin1String(sentences[n % 5]));
            times.push_back(timer.nsecsElapsed() / 1e3);
        }
        *first = median(std::vector<double>(times.begin(), times.begin() + window));
        *last = median(std::vector<double>(times.end() - window, times.end()));
    };
    double bareEarly = 0, bareLate = 0, laidEarly = 0, laidLate = 0;
    appendsOn(false, &bareEarly, &bareLate);
    appendsOn(true, &laidEarly, &laidLate);
    report("append_document_only_early", bareEarly, "us");
    report("append_document_only_late", bareLate, "us");
    report("append_layout_share_early", std::max(0.0, laidEarly - bareEarly), "us");
    report("append_layout_share_late", std::max(0.0, laidLate - bareLate), "us");
    report(small ? "resize_small_view" : "resize_500_messages", resize500, "ms");

    std::vector<double> times;
    for (int r = 0; r < resizes; ++r) {
        timer.start();
        view.resize(r % 2 ? 640 : 520, 700);
        QCoreApplication::processEvents();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    report(small ? "resize_view" : "resize_2000_messages", median(times), "ms");

    // A GIF frame asks for a repaint of its own rectangle only.
    QMovie *movie = view.findChild<QMovie *>();
    QSignalSpy updates(view.document()->documentLayout(), SIGNAL(update(QRectF)));
    if (movie)
        emit movie->updated(QRect());
    QCoreApplication::processEvents();
    double area = 0;
    for (const QList<QVariant> &args : updates)
        area += args.first().toRectF().width() * args.first().toRectF().height();
    report("gif_tick_repaint_area", area, "px2");
    const bool ok = movie && !updates.isEmpty() && area <= 40 * 40;
    return ok ? 0 : 1;
}
