// A message body as the chat view renders it (offscreen): a bubble with its
// text, emoticons, mentions and file cards, laid out and painted.
#include "fuzzsupport.h"

#include "Network/messagestate.h"
#include "Network/workerdispatcher.h"
#include "Text/chattransferkeeper.h"
#include "Text/styletextbrowser.h"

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

    // The first byte picks the kind of page, the state and the flags.
    const uint8_t pick = data[0];
    static const MessageState::State states[] = {MessageState::Read, MessageState::Unread,
                                                 MessageState::Sending, MessageState::Failed,
                                                 MessageState::ReadElsewhere, MessageState::Signed,
                                                 MessageState::Withdrawn, MessageState::Read};
    const QString body = QString::fromUtf8(Fuzz::bytes(data + 1, size - 1));
    {
        StyleTextBrowser view(nullptr, pick & 1);
        view.resize(400, 300);
        const QDateTime time = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        view.appendMessage(QStringLiteral("M1"), (pick & 2) ? QStringLiteral("ME") : QStringLiteral("PEER"), time,
                           QStringLiteral("Peer"), body, states[(pick >> 2) & 7],
                           (pick & 0x20) ? MessageFlag::MustSign : 0);
        // One picture for every input: a fresh one costs more than the render.
        static QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        view.render(&painter);
    }
    // Fetches the body started end with the view; none outlives its input,
    // and their objects, deleted later, go before the next one.
    WorkerDispatcher::waitForRunning(WorkerDispatcher::ExitWaitMsecs);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
