// Memory of pictures sent into new chats: a logged-in client (test server on
// a thread of its own) opens a conversation it had not opened before, pastes
// a 320x240 PNG file into it, sends it, waits until the picture is uploaded
// and the message on the wire, and lets the page go as an idle page goes.
// Resident memory (freed heap given back first) is read after a warm-up of
// a few such chats and after the last one: what each further chat keeps.
// Usage: bench_picturechats [--small] (small: 3 warm-up and 6 measured
// chats; full: 5 and 40). Goal: under 0.25 MiB kept per chat (its
// conversation row and message stay). Last, one chat sends a camera-sized
// picture (6000x4000): the time the Send press holds the GUI thread, whose
// decode and PNG encode are the picture worker's.
#include "Chat/Engine/chatmanager.h"
#include "Chat/chatcomposer.h"
#include "Chat/personchatdialog.h"
#include "Data/appsettings.h"
#include "Text/inputtextbrowser.h"
#include "Workstation/maindialog.h"
#include "Workstation/tabwidget_recent.h"
#include "benchclient.h"
#include "benchlogin.h"
#include "support/apptestmain.h"
#include "support/queryvalue.h"
#include "support/recenttab.h"
#include "support/serverthread.h"
#include "benchreport.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>

namespace {

// A 320x240 picture of its own for each chat, as a screenshot saved to a file.
QString writePicture(const QTemporaryDir &dir, int n)
{
    QImage image(320, 240, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 320, 240);
    gradient.setColorAt(0, QColor::fromHsv(n * 37 % 360, 200, 230));
    gradient.setColorAt(1, QColor::fromHsv(n * 71 % 360, 90, 80));
    painter.fillRect(image.rect(), gradient);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("picture %1").arg(n));
    painter.end();
    const QString path = dir.filePath(QStringLiteral("picture-%1.png").arg(n));
    if (!image.save(path))
        fail("a picture could not be written");
    return path;
}

int stateOf(const QString &msgId)
{
    return queryValue("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toInt();
}

// Turns until deleted pages are gone and their posted work is done.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The whole round for one new conversation: open, paste, send, delivered, let go.
bool pictureChat(const QString &peer, const QString &picture, const QString &anchor, double *pressMs = nullptr)
{
    tabWidget_Recent *tab = recentTab();
    tab->CreateChat(BaseNode::Person, peer);
    PersonChatDialog *page = tab->getPersonDialog(peer);
    if (!page)
        return false;
    InPutTextBrowser *input = page->composer()->input();
    auto *mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(picture)});
    QApplication::clipboard()->setMimeData(mime);
    input->setFocus();
    input->paste();
    QElapsedTimer press;
    press.start();
    page->onSendMessageButtonClicked();
    if (pressMs)
        *pressMs = press.nsecsElapsed() / 1e6;
    // The message goes once its picture's upload bytes are made.
    if (!waitUntil([&] { return page->waitingMessages() == 0; }, 60000) || page->messages().isEmpty())
        return false;
    const QString msgId = page->messages().last().msgId;
    if (!waitUntil([&] { return stateOf(msgId) == ChatManager::Unread; }, 20000))
        return false;
    // Another conversation in front, then the page goes as one idle for long.
    tab->CreateChat(BaseNode::Person, anchor);
    const QDateTime later = QDateTime::currentDateTime().addSecs(tabWidget_Recent::IdleSecs + 60);
    tab->setClock([later] { return later; });
    tab->closeIdlePages();
    tab->setClock({});
    settle();
    return tab->getPersonDialog(peer) == nullptr;
}

int runBench(VelApplication &app, bool small)
{
    const int warmUp = small ? 3 : 5;
    const int chats = small ? 6 : 40;

    ServerThread server;
    if (!logInToBenchServer(app, server))
        return 1;
    app.chatManager()->setSoundPlayer([](const QString &) {});

    QTemporaryDir pictures;
    const QString anchor = QStringLiteral("U00002");
    double baseline = 0;
    double most = 0;
    for (int n = 0; n < warmUp + chats; ++n) {
        const QString peer = QStringLiteral("U%1").arg(100 + n, 5, 10, QLatin1Char('0'));
        if (!pictureChat(peer, writePicture(pictures, n), anchor)) {
            fail("a picture chat did not complete");
            break;
        }
        const double resident = trimmedResidentMiB();
        if (n == warmUp - 1)
            baseline = resident;
        most = std::max(most, resident);
        if (qEnvironmentVariableIsSet("VEL_BENCH_STEPS"))
            std::fprintf(stderr, "chat %d: %.2f MiB\n", n + 1, resident);
    }
    const double last = trimmedResidentMiB();
    report("picturechats_baseline_resident", baseline, "MiB");
    report("picturechats_kept_per_chat", (last - baseline) / chats, "MiB (goal < 0.25)");
    report("picturechats_peak_over_baseline", most - baseline, "MiB");

    QImage camera(6000, 4000, QImage::Format_RGB32);
    camera.fill(QColor(90, 120, 160));
    const QString cameraPath = pictures.filePath(QStringLiteral("camera.png"));
    double pressMs = 0;
    if (!camera.save(cameraPath))
        fail("the camera picture could not be written");
    else if (!pictureChat(QStringLiteral("U00099"), cameraPath, anchor, &pressMs))
        fail("the camera picture chat did not complete");
    report("picturechats_send_press_camera", pressMs, "ms (goal < 100)");
    return benchFailures ? 1 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    return runClientBench(argc, argv, runBench);
}
