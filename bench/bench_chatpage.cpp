// The one-to-one chat page of a logged-in client (test server on a thread
// of its own): opening a conversation of 1,000 stored messages until its
// first page is painted, each of five conversations once (median and worst);
// scrolling back through 200 messages with the wheel, older pages loading at
// the top, every step's event-loop turn and repaint timed as a frame; and the
// memory a page of 200 picture messages (distinct 1600x1200 photos, all pages
// loaded and scrolled through) holds over an empty page.
// Usage: bench_chatpage [--small] (small: 100 messages, back through 40,
// 20 pictures). Goals: first paint within 50 ms, every frame under 16 ms,
// pictures under 100 MiB.
#include "Chat/Engine/chatmanager.h"
#include "Data/Store/logentry.h"
#include "Chat/personchatdialog.h"
#include "Data/appsettings.h"
#include "Data/Store/userdatabase.h"
#include "Text/messagefiles.h"
#include "Text/styletextbrowser.h"
#include "Tool/qbasemessagebox.h"
#include "Workstation/maindialog.h"
#include "Workstation/tabwidget_recent.h"
#include "benchclient.h"
#include "benchlogin.h"
#include "support/apptestmain.h"
#include "support/picturebytes.h"
#include "support/recenttab.h"
#include "support/serverthread.h"
#include "benchreport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double threadCpuMsecs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

const char *const sentences[] = {
    "Morning! Did the build pass?",
    "Yes, all green. I pushed the fix for the login retry and the tray badge.",
    "Great, the meeting moved to three o'clock; the agenda is in the shared folder under planning, "
    "see https://intranet.example.com/planning/agenda?week=12 for the details.",
    "ok /:wx",
    "Please check the figures in the quarterly report before Friday, especially the second table, "
    "which still has last year's numbers in two columns. 第二张表还是去年的数字，请周五前核对。",
};

QString textBody(int n)
{
    return QStringLiteral("<VMF><Font name=\"Sans\" size=\"10\" clr=\"0\" flags=\"0\" /><Text>%1 (%2)</Text></VMF>")
        .arg(QString::fromUtf8(sentences[n % 5]).toHtmlEscaped())
        .arg(n);
}

QString pictureBody(const QString &fileId)
{
    return QStringLiteral("<VMF><Font name=\"Sans\" size=\"10\" /><File name=\"photo.jpg\" size=\"300000\" "
                          "fshost=\"FileServer_Default\" type=\"2\">photo.jpg;%1</File></VMF>")
        .arg(fileId);
}

// A photo-like picture: gradients and noise, so it compresses as photos do.
QByteArray photo(int n)
{
    QImage image(1600, 1200, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1600, 1200);
    gradient.setColorAt(0, QColor::fromHsv(n * 37 % 360, 180, 220));
    gradient.setColorAt(1, QColor::fromHsv(n * 53 % 360, 120, 90));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    for (int y = 0; y < image.height(); y += 7) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = (n + y) % 5; x < image.width(); x += 5)
            line[x] ^= 0x00101010;
    }
    return encodedPicture(image, "JPG", 85);
}

// Stores count messages of one conversation in one transaction, the newest a
// minute ago, a second apart.
void storeConversation(const QString &peer, int count, const std::function<QString(int)> &body)
{
    ChatManager *chat = qobject_cast<VelApplication *>(qApp)->chatManager();
    QSqlDatabase db = UserDatabase::connection();
    db.transaction();
    const QDateTime newest = QDateTime::currentDateTime().addSecs(-60);
    for (int n = 0; n < count; ++n) {
        LogEntry entry;
        entry.userId = peer;
        entry.msgId = QStringLiteral("%1-%2").arg(peer).arg(n, 5, 10, QLatin1Char('0'));
        entry.time = newest.addSecs(n - count);
        entry.content = body(n);
        entry.subject = QStringLiteral("message %1").arg(n);
        entry.own = n % 3 == 0;
        entry.state = ChatManager::Read;
        chat->addLog(entry);
    }
    db.commit();
}

// Notes when a chat view's viewport is painted.
class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && qobject_cast<StyleTextBrowser *>(static_cast<QWidget *>(watched)->parentWidget()))
            painted = true;
        return false;
    }
};

PersonChatDialog *openPage(const QString &peer)
{
    recentTab()->CreateChat(BaseNode::Person, peer);
    return recentTab()->getPersonDialog(peer);
}

// Wall-clock milliseconds from asking for the page to the end of the
// event-loop turn that painted its view.
double openUntilPainted(const QString &peer, PersonChatDialog **page)
{
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    QElapsedTimer clock;
    clock.start();
    *page = openPage(peer);
    while (!watch.painted && clock.elapsed() < 10000)
        QCoreApplication::processEvents();
    const double msecs = clock.nsecsElapsed() / 1e6;
    qApp->removeEventFilter(&watch);
    if (!watch.painted || !*page)
        fail("a page was not painted");
    return msecs;
}

void wheelUp(StyleTextBrowser *view)
{
    QWidget *viewport = view->viewport();
    QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

struct Frames
{
    double worst = 0;
    double worstCpu = 0;
    double median = 0;
    int count = 0;
};

// Wheel steps up from the bottom until back messages more are shown and the
// view is at its top; each step and the event-loop turn after it is a frame.
Frames scrollBack(PersonChatDialog *page, int back)
{
    StyleTextBrowser *view = page->view();
    QScrollBar *bar = view->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    const int target = page->messages().size() + back;
    std::vector<double> frames;
    Frames result;
    for (int step = 0; step < 20000; ++step) {
        if (page->messages().size() >= target && bar->value() == 0)
            break;
        QElapsedTimer clock;
        clock.start();
        const double cpu = threadCpuMsecs();
        wheelUp(view);
        QCoreApplication::processEvents();
        view->viewport()->repaint();
        frames.push_back(clock.nsecsElapsed() / 1e6);
        result.worstCpu = std::max(result.worstCpu, threadCpuMsecs() - cpu);
        if (!page->hasMoreHistory() && bar->value() == 0)
            break;
    }
    if (page->messages().size() < target)
        fail("scrolling back did not reach the messages asked for");
    result.count = int(frames.size());
    result.worst = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
    result.median = median(frames);
    return result;
}

int runBench(VelApplication &app, bool small)
{
    const int messages = small ? 100 : 1000;
    const int back = small ? 40 : 200;
    const int pictures = small ? 20 : 200;
    const int opens = 5;

    ServerThread server;
    if (!logInToBenchServer(app, server))
        return 1;

    // Five conversations of text, one of pictures and an empty one.
    QStringList conversations;
    for (int i = 0; i < opens; ++i) {
        conversations << QStringLiteral("U%1").arg(10 + i, 5, 10, QLatin1Char('0'));
        storeConversation(conversations.last(), messages, textBody);
    }
    QStringList fileIds;
    for (int n = 0; n < pictures; ++n) {
        fileIds << QStringLiteral("bench-photo-%1").arg(n);
        if (!MessageFiles::keepPicture(app.settings(), fileIds.last(), QStringLiteral("photo.jpg"), photo(n)))
            fail("a picture could not be kept");
    }
    const QString picturePeer = QStringLiteral("U00020");
    const QString emptyPeer = QStringLiteral("U00021");
    storeConversation(picturePeer, pictures, [&](int n) { return pictureBody(fileIds.at(n)); });
    QCoreApplication::processEvents();

    // Memory first, while little else was shown.
    PersonChatDialog *empty = nullptr;
    openUntilPainted(emptyPeer, &empty);
    QTest::qWait(200);
    const double emptyMiB = trimmedResidentMiB();
    PersonChatDialog *picturePage = nullptr;
    openUntilPainted(picturePeer, &picturePage);
    if (picturePage) {
        while (picturePage->hasMoreHistory())
            picturePage->loadMore();
        QScrollBar *bar = picturePage->view()->verticalScrollBar();
        for (int value = 0; value <= bar->maximum(); value += picturePage->view()->viewport()->height()) {
            bar->setValue(value);
            picturePage->view()->viewport()->repaint();
        }
        bar->setValue(bar->maximum());
        QTest::qWait(200);
        if (picturePage->messages().size() != pictures)
            fail("not every picture message was shown");
    }
    const double picturesMiB = trimmedResidentMiB() - emptyMiB;

    std::vector<double> openTimes;
    PersonChatDialog *first = nullptr;
    for (const QString &peer : qAsConst(conversations)) {
        PersonChatDialog *page = nullptr;
        openTimes.push_back(openUntilPainted(peer, &page));
        first = first ? first : page;
        QTest::qWait(100);
    }
    // Scrolling back through the first conversation, shown again.
    Frames frames;
    if (first) {
        openPage(conversations.first());
        QTest::qWait(100);
        frames = scrollBack(first, back);
    }

    report("chatpage_open_first_paint_median", median(openTimes), "ms (goal < 50)");
    report("chatpage_open_first_paint_worst", *std::max_element(openTimes.begin(), openTimes.end()), "ms");
    report("chatpage_scroll_back_frames", frames.count, "frames");
    report("chatpage_scroll_back_frame_median", frames.median, "ms");
    report("chatpage_scroll_back_worst_frame", frames.worst, "ms (goal < 16)");
    report("chatpage_scroll_back_worst_frame_cpu", frames.worstCpu, "ms");
    report("chatpage_empty_page_resident", emptyMiB, "MiB");
    report("chatpage_pictures_over_empty", picturesMiB, "MiB (goal < 100)");
    return benchFailures ? 1 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    return runClientBench(argc, argv, runBench);
}
