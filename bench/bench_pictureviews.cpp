// The pictures of one message view under load, on the window's thread as a
// user sees it. Flood: 1,000 messages of ten small pictures each (100 with
// --small) go in as spinners while their files are fetched, then every fetch
// ends a few a turn; reported are the longest turn, the spinner movies the
// view made and the seconds until every picture shows. Movie: a GIF at the
// movie bound (2048 x 2048, 300 frames of 20 ms), beside one of 60 frames of
// 20 ms shown at the view's bounds, in a shown view: both play from frames
// the helper decoded, or keep their first frame past its bounds; reported is
// the processor time they take per second of play.
// Goals: turns within 100 ms, one spinner movie, under a fifth of a core for
// the movie.
#include "Data/picturedecodeservice.h"
#include "Text/giftextbrowser.h"
#include "Text/picturescheduler.h"
#include "support/hugepicture.h"
#include "benchreport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QMovie>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Measures the longest gap between the ticks of a short timer while it lives:
// the longest turn the window's thread took.
class TurnWatch
{
public:
    TurnWatch()
    {
        m_clock.start();
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_timer.start();
    }
    qint64 longest() const { return m_longest; }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

bool waitUntil(const std::function<bool()> &done, int msecs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > msecs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

struct View : GIFTextBrowser
{
    explicit View(PictureDecodeService &pictures)
        : GIFTextBrowser(pictures)
    {
        setupTextObject();
        resize(400, 600);
        show();
    }
};

void flood(PictureDecodeService &service, int messages)
{
    constexpr int PicturesEach = 10;
    QTemporaryDir dir;
    QStringList files;
    for (int n = 0; n < messages * PicturesEach; ++n) {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(n * 7 % 360, 180, 200));
        const QString path = dir.filePath(QStringLiteral("p%1.png").arg(n));
        if (!picture.save(path))
            fail("a picture could not be written");
        files << path;
    }
    View view(service);
    // Shown and painted once before the flood.
    waitUntil([&] { return view.isVisible(); }, 10000);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    TurnWatch watch;
    QTextCursor cursor(view.document());
    for (int m = 0; m < messages; ++m) {
        cursor.beginEditBlock();
        cursor.insertText(QStringLiteral("message %1 ").arg(m));
        for (int p = 0; p < PicturesEach; ++p)
            view.insertLoading(cursor, files.at(m * PicturesEach + p));
        cursor.insertBlock();
        cursor.endEditBlock();
        // A message a turn, as they arrive.
        QCoreApplication::processEvents();
    }
    if (qEnvironmentVariableIsSet("VEL_BENCH_STEPS"))
        std::fprintf(stderr, "inserted: longest turn %lld ms\n", watch.longest());
    const int spinners = view.pictureScheduler().findChildren<QMovie *>().size() + view.findChildren<QMovie *>().size();
    // Fetches end a few at a time, as four downloads at once hand them in.
    int next = 0;
    QTimer fetches;
    fetches.setInterval(0);
    QObject::connect(&fetches, &QTimer::timeout, [&] {
        for (int i = 0; i < 4 && next < files.size(); ++i, ++next)
            view.stopLoading(files.at(next), files.at(next));
    });
    fetches.start();
    if (!waitUntil([&] { return next == files.size() && view.pendingPictures() == 0; }, 600000))
        fail("the flood did not settle");
    report("views_flood_longest_turn", watch.longest(), "ms (goal <= 100)");
    report("views_flood_spinner_movies", spinners, "movies (goal 1)");
    report("views_flood_settled", clock.elapsed() / 1000.0, "s");
}

void movieAtTheBound(PictureDecodeService &service, int seconds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bound.gif"));
    QFile file(path);
    const QByteArray gif = animatedGif(QSize(2048, 2048), 300, 2);
    if (!file.open(QIODevice::WriteOnly) || file.write(gif) != gif.size())
        fail("the movie could not be written");
    file.close();
    View view(service);
    QTextCursor cursor(view.document());
    view.insertPictureFile(cursor, path, path, GIFTextBrowser::ViewPictureWidth, GIFTextBrowser::ViewPictureHeight);
    const QString shownPath = dir.filePath(QStringLiteral("shown.gif"));
    QFile shown(shownPath);
    const QByteArray shownGif = animatedGif(QSize(500, 400), 60, 2);
    if (!shown.open(QIODevice::WriteOnly) || shown.write(shownGif) != shownGif.size())
        fail("the movie could not be written");
    shown.close();
    view.insertPictureFile(cursor, shownPath, shownPath, GIFTextBrowser::ViewPictureWidth,
                           GIFTextBrowser::ViewPictureHeight);
    if (!waitUntil([&] { return view.pendingPictures() == 0 && view.waitingMovies() == 0; }, 60000))
        fail("the movie did not start");
    TurnWatch watch;
    const double before = cpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    report("views_movie_bound_cpu_share", (cpuSeconds() - before) / seconds, "cores (goal < 0.2)");
    report("views_movie_bound_longest_turn", watch.longest(), "ms (goal <= 100)");
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
    PictureDecodeService service;
    flood(service, small ? 100 : 1000);
    movieAtTheBound(service, small ? 2 : 10);
    return benchFailures ? 1 : 0;
}
