// Message view layout: appends mixed messages to a bubble view and resizes
// it. Usage: bench_bubbles [--small] [--megabyte] (2,000 messages and 20
// resizes; --small is 200 and 5; --megabyte times only the messages of a
// megabyte). Goals: an append costs what its message costs, not what the
// history does (the last appends within 2x the first ones); resizing a view
// of 500 messages takes under 30 ms; a GIF frame repaints only its rectangle;
// one message of 20,000 emoticon codes, or of 20,000 codes that are none,
// renders in well under a second, and as fast per code as one of 2,000
// (--small: 2,000 and 200); a megabyte of mixed or of plain text renders in
// well under a second, near Qt's own line breaking of one such paragraph.
//
// Times are the main thread's processor time, so other work on a busy
// machine does not count. QTextDocument itself rescans all its fragments and
// walks the root frame's children for every frame inserted, which grows with
// the history whatever the layout does; the same appends are therefore also
// timed on a document without any layout, and the layout's own time is taken
// inside its change handler.
#include "Chat/Engine/chatmanager.h"
#include "Data/picturedecodeservice.h"
#include "Text/giftextbrowser.h"
#include "Text/messageframeproperty.h"
#include "Text/styledocumentlayout.h"
#include "Text/styletextbrowser.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMovie>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

void report(const char *name, double value, const char *unit)
{
    std::printf("%s: %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

double cpuMicroseconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

const int Window = 20;

double earlyMedian(const std::vector<double> &values)
{
    return median(std::vector<double>(values.begin(), values.begin() + std::min<size_t>(Window, values.size())));
}

double lateMedian(const std::vector<double> &values)
{
    return median(std::vector<double>(values.end() - std::min<size_t>(Window, values.size()), values.end()));
}

// The bubble layout with the time it spends on each change.
class TimedLayout : public StyleDocumentLayout
{
public:
    explicit TimedLayout(QTextDocument *doc)
        : StyleDocumentLayout(false, doc, nullptr)
    {
    }
    double spent = 0;

protected:
    void documentChanged(int from, int removed, int added) override
    {
        const double start = cpuMicroseconds();
        StyleDocumentLayout::documentChanged(from, removed, added);
        spent += cpuMicroseconds() - start;
    }
};

// The area the viewport is asked to paint.
class PaintRecorder : public QObject
{
public:
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

const char *const sentences[] = {
    "Morning! Did the build pass?",
    "Yes, all green. I pushed the fix for the login retry and the tray badge.",
    "Great, the meeting moved to three o'clock; the agenda is in the shared folder under planning.",
    "ok",
    "Please check the figures in the quarterly report before Friday, especially the second table, "
    "which still has last year's numbers in two columns.",
};

// Inserts a message frame; returns the time QTextDocument spends on it,
// leaving out what the layout spends inside.
double insertFrame(QTextCursor &cursor, const QTextFrameFormat &format, const TimedLayout *layout)
{
    const double layoutBefore = layout ? layout->spent : 0;
    const double start = cpuMicroseconds();
    cursor.insertFrame(format);
    return cpuMicroseconds() - start - (layout ? layout->spent - layoutBefore : 0);
}

// One message as the chat view builds it; returns the frame insertion's
// time. Without a browser, emoticons and pictures become the same
// characters without their movies and scaling.
double appendMessage(QTextDocument *doc, GIFTextBrowser *view, const TimedLayout *layout, int n,
                     const QImage &picture)
{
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
    case 3: {
        format.setProperty(MsgKind, int(KindFile));
        format.setProperty(MsgCardName, QStringLiteral("file-%1.pdf").arg(n));
        const double frame = insertFrame(cursor, format, layout);
        cursor.insertText(QStringLiteral("Open  Open directory"));
        return frame;
    }
    case 5: {
        const double frame = insertFrame(cursor, format, layout);
        cursor.insertText(QLatin1String(sentences[n % 5]));
        if (view) {
            view->insertGif(cursor, QStringLiteral("/:wx"), QStringLiteral(":/images/Chat/0.png"));
        } else {
            QTextImageFormat gif;
            gif.setObjectType(GifObjectType);
            gif.setName(QStringLiteral("/:wx"));
            cursor.insertText(QString(QChar::ObjectReplacementCharacter), gif);
        }
        cursor.insertText(QStringLiteral(" see you"));
        return frame;
    }
    case 6: {
        const double frame = insertFrame(cursor, format, layout);
        const QString name = QStringLiteral("picture-%1").arg(n);
        if (view) {
            view->insertScaledImage(cursor, picture, GIFTextBrowser::ViewPictureWidth,
                                    GIFTextBrowser::ViewPictureHeight, name);
        } else {
            doc->addResource(QTextDocument::ImageResource, QUrl(name), picture);
            QTextImageFormat image;
            image.setName(name);
            image.setWidth(GIFTextBrowser::ViewPictureWidth);
            image.setHeight(GIFTextBrowser::ViewPictureHeight);
            cursor.insertImage(image);
        }
        return frame;
    }
    default: {
        const double frame = insertFrame(cursor, format, layout);
        cursor.insertText(QLatin1String(sentences[n % 5]));
        return frame;
    }
    }
}

// Processor time of rendering one received message whose text repeats code;
// paint, when given, gets the median time of painting the view's viewport,
// and font the font of the message's text.
double renderRepeated(const EmoticonMap &emoticons, const QString &code, int count, int *movies,
                      double *paint = nullptr, QFont *font = nullptr)
{
    PictureDecodeService pictures;
    StyleTextBrowser view(pictures, nullptr, false);
    view.setEmoticonMap(&emoticons);
    view.resize(600, 700);
    QTextCursor cursor(view.document());
    QDateTime last;
    const QDateTime now(QDate(2026, 3, 4), QTime(12, 0));
    const QString body = QStringLiteral("<VMF><Text>%1</Text></VMF>").arg(code.repeated(count));
    const double start = cpuMicroseconds();
    view.insertMessage(cursor, last, QStringLiteral("M"), QStringLiteral("peer"), now, QStringLiteral("Anna"), body,
                       ChatManager::Unread, 0);
    const double spent = cpuMicroseconds() - start;
    if (paint) {
        QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            const double paintStart = cpuMicroseconds();
            view.viewport()->render(&image);
            times.push_back(cpuMicroseconds() - paintStart);
        }
        *paint = median(times);
    }
    if (font) {
        QTextBlock longest;
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
            longest = block.length() > longest.length() ? block : longest;
        *font = longest.charFormat().font();
    }
    if (movies) {
        *movies = 0;
        for (QMovie *movie : view.moviePositions().keys())
            *movies += movie->state() == QMovie::Running;
    }
    return spent;
}

// Processor time of Qt's own line breaking of text as one paragraph at about
// the width a bubble's lines get in a view of 600 px: the floor of a layout.
double bareLineBreaking(const QString &text, const QFont &font)
{
    const double start = cpuMicroseconds();
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(500);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return cpuMicroseconds() - start;
}

// The one-message cases of a megabyte (a tenth with small).
void renderMegabytes(const EmoticonMap &emoticons, bool small)
{
    const int size = small ? 100000 : 1000000;
    const QString mixed = QStringLiteral("hello /:wx see www.example.com/a?b=1 /:zz and/:e07 ");
    const QString plain = QStringLiteral("The quarterly figures are in the shared folder, see table two. ");
    double paint = 0;
    const double megabyte = renderRepeated(emoticons, mixed, size / mixed.size(), nullptr, &paint);
    report(small ? "render_100kb_mixed" : "render_1mb_mixed", megabyte / 1e3, "ms (goal < 1000)");
    report(small ? "paint_100kb_mixed" : "paint_1mb_mixed", paint / 1e3, "ms");
    QFont font;
    const double plainTime = renderRepeated(emoticons, plain, size / plain.size(), nullptr, &paint, &font);
    report(small ? "render_100kb_plain" : "render_1mb_plain", plainTime / 1e3, "ms (goal < 1000)");
    report(small ? "paint_100kb_plain" : "paint_1mb_plain", paint / 1e3, "ms");
    report(small ? "qt_line_breaking_100kb_plain" : "qt_line_breaking_1mb_plain",
           bareLineBreaking(plain.repeated(size / plain.size()), font) / 1e3, "ms");
}

EmoticonMap benchEmoticons()
{
    EmoticonMap emoticons;
    for (int i = 0; i < 58; ++i)
        emoticons.insert(QStringLiteral("/:e%1").arg(i, 2, 10, QLatin1Char('0')),
                         qMakePair(QStringLiteral(":/images/Chat/%1.png").arg(i), QString()));
    emoticons.insert(QStringLiteral("/:wx"), qMakePair(QStringLiteral(":/images/Chat/0.png"), QString()));
    return emoticons;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    bool small = false;
    bool megabyteOnly = false;
    for (int i = 1; i < argc; ++i) {
        small = small || std::strcmp(argv[i], "--small") == 0;
        megabyteOnly = megabyteOnly || std::strcmp(argv[i], "--megabyte") == 0;
    }
    const EmoticonMap emoticons = benchEmoticons();
    if (megabyteOnly) {
        renderMegabytes(emoticons, small);
        return 0;
    }
    const int messages = small ? 200 : 2000;
    const int resizes = small ? 5 : 20;

    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(QColor(200, 220, 240));

    PictureDecodeService pictures;
    GIFTextBrowser view(pictures);
    auto *layout = new TimedLayout(view.document());
    view.document()->setDocumentLayout(layout);
    view.setupTextObject();
    view.resize(600, 700);
    view.show();
    QCoreApplication::processEvents();

    std::vector<double> perAppend;
    std::vector<double> layoutPerAppend;
    std::vector<double> framePerAppend;
    std::vector<double> restPerAppend;
    double resize500 = 0;
    for (int n = 0; n < messages; ++n) {
        layout->spent = 0;
        const double start = cpuMicroseconds();
        const double frame = appendMessage(view.document(), &view, layout, n, picture);
        perAppend.push_back(cpuMicroseconds() - start);
        layoutPerAppend.push_back(layout->spent);
        framePerAppend.push_back(frame);
        restPerAppend.push_back(perAppend.back() - frame - layout->spent);
        if (n % 50 == 0)
            QCoreApplication::processEvents();
        if (n + 1 == 500 || (small && n + 1 == messages)) {
            std::vector<double> times;
            for (int r = 0; r < 6; ++r) {
                const double resizeStart = cpuMicroseconds();
                view.document()->setTextWidth(r % 2 ? 560 : 470);
                times.push_back((cpuMicroseconds() - resizeStart) / 1e3);
            }
            resize500 = median(times);
        }
    }

    // The same messages on a document without a layout: QTextDocument's own share.
    std::vector<double> documentPerAppend;
    {
        QTextDocument doc;
        for (int n = 0; n < messages; ++n) {
            const double start = cpuMicroseconds();
            appendMessage(&doc, nullptr, nullptr, n, picture);
            documentPerAppend.push_back(cpuMicroseconds() - start);
        }
    }

    const double early = earlyMedian(perAppend);
    const double late = lateMedian(perAppend);
    const double layoutEarly = earlyMedian(layoutPerAppend);
    const double layoutLate = lateMedian(layoutPerAppend);
    const double documentEarly = earlyMedian(documentPerAppend);
    const double documentLate = lateMedian(documentPerAppend);
    report("append_early", early, "us");
    report("append_late", late, "us");
    report("append_growth", late / early, "x (goal <= 2)");
    // The layout, including what the view does on its signals.
    report("append_layout_early", layoutEarly, "us");
    report("append_layout_late", layoutLate, "us");
    report("append_layout_growth", layoutLate / std::max(1.0, layoutEarly), "x (goal <= 2)");
    // QTextDocument's frame insertion in the view, without the layout.
    report("append_frame_insert_early", earlyMedian(framePerAppend), "us");
    report("append_frame_insert_late", lateMedian(framePerAppend), "us");
    // Text, emoticons and pictures after the frame, without the layout.
    const double restEarly = earlyMedian(restPerAppend);
    const double restLate = lateMedian(restPerAppend);
    report("append_content_early", restEarly, "us");
    report("append_content_late", restLate, "us");
    report("append_content_growth", restLate / std::max(1.0, restEarly), "x (goal <= 2)");
    // The same messages on a bare document.
    report("append_document_only_early", documentEarly, "us");
    report("append_document_only_late", documentLate, "us");
    report(small ? "resize_small_view" : "resize_500_messages", resize500, "ms (goal < 30)");

    std::vector<double> times;
    for (int r = 0; r < resizes; ++r) {
        const double start = cpuMicroseconds();
        view.resize(r % 2 ? 640 : 520, 700);
        QCoreApplication::processEvents();
        times.push_back((cpuMicroseconds() - start) / 1e3);
    }
    report(small ? "resize_view" : "resize_2000_messages", median(times), "ms");

    // A GIF frame asks for a repaint of its own rectangle only, and the
    // view paints no more than that.
    QMovie *movie = view.findChild<QMovie *>();
    bool ok = movie && view.moviePositions().contains(movie);
    if (ok) {
        const QTextBlock block = view.document()->findBlock(view.moviePositions().value(movie));
        view.verticalScrollBar()->setValue(int(layout->blockBoundingRect(block).top()) - 50);
    }
    QCoreApplication::processEvents();
    PaintRecorder recorder;
    view.viewport()->installEventFilter(&recorder);
    QSignalSpy updates(layout, SIGNAL(update(QRectF)));
    if (movie)
        emit movie->updated(QRect());
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    double asked = 0;
    for (const QList<QVariant> &args : updates)
        asked += args.first().toRectF().width() * args.first().toRectF().height();
    double painted = 0;
    for (const QRect &rect : recorder.painted)
        painted += rect.width() * rect.height();
    const QSize object = movie ? movie->currentImage().size() : QSize();
    report("gif_object_area", object.width() * object.height(), "px2");
    report("gif_tick_repaint_area", asked, "px2");
    report("gif_tick_painted_area", painted, "px2");
    // The object's line is as high as its line: a little more than the picture.
    const double limit = 2.0 * object.width() * object.height();
    ok = ok && updates.size() == 1 && asked > 0 && asked <= limit && painted <= limit;

    // One hostile message: a long run of emoticon codes, or of codes that are none.
    const int codes = small ? 2000 : 20000;
    int running = 0;
    const double few = renderRepeated(emoticons, QStringLiteral("/:wx"), codes / 10, nullptr);
    const double many = renderRepeated(emoticons, QStringLiteral("/:wx"), codes, &running);
    const double unknown = renderRepeated(emoticons, QStringLiteral("/:zz"), codes, nullptr);
    report(small ? "render_2000_emoticons" : "render_20000_emoticons", many / 1e3, "ms (goal < 1000)");
    report(small ? "render_2000_unknown_codes" : "render_20000_unknown_codes", unknown / 1e3, "ms (goal < 1000)");
    report("render_emoticon_growth", (many / codes) / std::max(1.0, few / (codes / 10)), "x per code (goal <= 2)");
    report("render_emoticons_running", running, "movies");
    // A megabyte of everything a text may hold, and of plain text.
    renderMegabytes(emoticons, small);
    ok = ok && running <= GIFTextBrowser::AnimatedEmoticonsPerInsert;
    return ok ? 0 : 1;
}
