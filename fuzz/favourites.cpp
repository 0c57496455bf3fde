// A favourite's body as the favourites viewer shows it (offscreen): nested
// boxes with mentions, text, pictures, file and voice cards, first as the
// window shows one favourite and then as a message of the history.
#include "fuzzsupport.h"

#include "Network/workerdispatcher.h"
#include "Text/chattransferkeeper.h"
#include "Text/logtextbrowser.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QPainter>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    Fuzz::ensureApplication(true);
    // Transfers a body asks for go to a port where nothing listens.
    static const bool endpoint = [] {
        ChatTransferKeeper::instance()->setEndpoint(QStringLiteral("127.0.0.1"), 1, QStringLiteral("fuzz"));
        return true;
    }();
    Q_UNUSED(endpoint);

    // The first byte picks the side, the state and whether it must be signed.
    const uint8_t pick = data[0];
    const QString body = QString::fromUtf8(Fuzz::bytes(data + 1, size - 1));
    {
        LogTextBrowser view;
        view.resize(400, 300);
        view.clean();
        view.appendCollectionMessage(QStringLiteral("F1"), body);
        view.appendMessage(QStringLiteral("M1"), QStringLiteral("PEER"),
                           QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC), QStringLiteral("Peer"), body,
                           (pick & 1) ? ChatManager::Read : ChatManager::Unread, pick & 2,
                           (pick & 4) ? LogTextBrowser::MustSignFlag : 0);
        // One picture for every input: a fresh one costs more than the render.
        static QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        view.render(&painter);
    }
    // Fetches the body started end with the view; none outlives its input.
    WorkerDispatcher::waitForRunning(WorkerDispatcher::ExitWaitMsecs);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
