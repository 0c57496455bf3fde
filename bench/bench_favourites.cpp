// The favourites window with many favourites: opening it (building the list
// from the table and painting it), filtering by kind, and scrolling.
// Usage: bench_favourites [--small] (1,000 favourites; --small 100). Goals:
// opening and filtering each under 100 ms of the main thread's processor
// time at 1,000; a scroll by one page paints only the rows then visible.
#include "Chat/chatfavourites.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/Store/messagestore.h"
#include "Data/datamanager.h"
#include "Text/vmfbody.h"
#include "Tool/MyCollection/collectionlistdelegate.h"
#include "Tool/MyCollection/collectionwidget.h"
#include "support/apptestmain.h"
#include "support/conversationlogin.h"
#include "testserver.h"
#include "benchreport.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// The main thread's processor time: other work on a busy machine does not count.
double cpuMilliseconds()
{
    // This clock advances only while the calling thread runs, so time asleep in an event loop and
    // work on other threads is left out. Only differences between two readings mean anything; 2 s
    // and 500,000,000 ns give 2500.
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Paints exactly as its base does and counts the calls, one per row painted, so run() can tell how
// many rows a repaint touched. The counter is mutable because paint() is const.
class CountingDelegate : public Collection_list_delegate
{
public:
    using Collection_list_delegate::Collection_list_delegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++painted;
        Collection_list_delegate::paint(painter, option, index);
    }
    mutable int painted = 0;
};

// The kind follows n % 4: plain text, text with an emoticon, a file, a voice clip. Each kind is
// therefore a quarter of the list when the count is a multiple of four, which the filter check in
// run() relies on.
QString favouriteBody(int n, const QString &code)
{
    const auto file = [n](int type, const QString &name) {
        return QStringLiteral("<File name=\"%1\" size=\"%2\" fshost=\"%3\" type=\"%4\">%1;F%5</File>")
            .arg(name)
            .arg(1000 + n)
            .arg(VmfBody::DefaultFileServer)
            .arg(type)
            .arg(n);
    };
    QString children;
    switch (n % 4) {
    case 0: children = VmfBody::textElement(QStringLiteral("favourite number %1 with some words").arg(n)); break;
    case 1: children = VmfBody::textElement(QStringLiteral("smile ") + code); break;
    case 2: children = file(VmfBody::File, QStringLiteral("report-%1.pdf").arg(n)); break;
    default: children = file(VmfBody::Voice, QStringLiteral("clip-%1.wav").arg(n)); break;
    }
    return VmfBody::typedMessage(QStringLiteral("Sans"), 10, children);
}

int run(int count)
{
    TestServer server;
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "bench_favourites: %s\n", qPrintable(error));
        return 1;
    }
    if (!logInToConversations(server))
        return 1;
    ChatManager *chat = qobject_cast<VelApplication *>(qApp)->chatManager();
    const QString code = chat->m_emoticonMap.isEmpty() ? QString() : chat->m_emoticonMap.firstKey();
    // Starting a day back keeps all the times in the past: 1,000 favourites one second apart span
    // under 17 minutes.
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    for (int n = 0; n < count; ++n) {
        // Senders repeat every 50 favourites: n = 0 gives U00002, n = 49 gives U00051 and n = 50
        // gives U00002 again.
        chat->store().collection().addCollectionMsgLog(
            QStringLiteral("FAV%1").arg(n), QStringLiteral("U%1").arg(2 + n % 50, 5, 10, QLatin1Char('0')),
            QStringLiteral("Colleague %1").arg(n % 50), QStringLiteral("Chat"), start.addSecs(n), 0, 0,
            favouriteBody(n, code), QString());
    }
    // Flushed before the clocks start, so this work is not charged to opening the window.
    chat->store().flush();

    QElapsedTimer timer;
    timer.start();
    const double cpuStart = cpuMilliseconds();
    auto *window = new CollectionWidget(*qobject_cast<VelApplication *>(qApp), std::make_unique<ChatFavourites>(*chat));
    const double built = cpuMilliseconds();
    // Called directly rather than through a signal, so filling the list is timed apart from the
    // constructor. Its time is also part of open_ms.
    window->onGetListFinished();
    report("list_cpu_ms", cpuMilliseconds() - built, "ms");
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        fail("the window is not on screen");
    // repaint() paints before it returns, whereas update() would only schedule it and the cost
    // could fall outside the measurement.
    window->repaint();
    const double openMs = cpuMilliseconds() - cpuStart;
    report("open_ms", openMs, "ms");
    report("open_wall_ms", timer.nsecsElapsed() / 1e6, "ms");
    if (window->messageIds().size() != count)
        fail("not every favourite is listed");

    QListView *list = window->listView();
    // Installed only now, so the opening was timed with the window's own delegate. The view does
    // not take ownership of a delegate; the parent does.
    auto *counting = new CountingDelegate(qobject_cast<VelApplication *>(qApp)->dataManager()->pictures(), list);
    list->setItemDelegate(counting);
    const double filterStart = cpuMilliseconds();
    window->kindCombo()->setCurrentIndex(2);
    list->viewport()->repaint();
    const double filterMs = cpuMilliseconds() - filterStart;
    if (counting->painted == 0)
        fail("the filtered list was not painted");
    report("filter_ms", filterMs, "ms");
    // Entry 2 must leave just the n % 4 == 2 favourites: 250 of 1,000, or 25 of 100.
    if (list->model()->rowCount() != count / 4)
        fail("the file filter shows other rows");
    window->kindCombo()->setCurrentIndex(0);
    list->viewport()->repaint();

    // An upper bound, taking a row as 80 pixels high: the division rounds down, and two more allow
    // for rows cut at the top and bottom. A height of 400 gives 7.
    const int visible = list->viewport()->height() / 80 + 2;
    // Reset after the unfiltered list was repainted, so only the scroll's rows count.
    counting->painted = 0;
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + list->viewport()->height());
    list->viewport()->repaint();
    report("scroll_painted_rows", counting->painted, "rows");
    report("visible_rows", visible, "rows");
    if (counting->painted > visible)
        fail("a scroll paints rows out of sight");
    // The time goals are judged only at full size; --small still checks the rows listed, filtered
    // and painted.
    if (count >= 1000 && (openMs > 100 || filterMs > 100))
        fail("opening or filtering took 100 ms or more");
    delete window;
    return benchFailures ? 1 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    int count = 1000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0)
            count = 100;
    }
    // Set before the application object exists, since Qt picks its platform plugin then; a
    // platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    useTemporaryHome();
    QStandardPaths::setTestModeEnabled(true);
    prepareWebEngine();
    qputenv("QT_LOGGING_RULES", "*.debug=false;vel.testserver.info=false");
    VelApplication app(argc, argv);
    // Answers message boxes as accepted, since nobody is there to click them.
    QBaseMessageBox::setAnswerHandler([](QBaseMessageBox *) { return int(QDialog::Accepted); });
    app.loadData(0);
    return run(count);
}
