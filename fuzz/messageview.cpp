// A message body as the chat view renders it (offscreen): a bubble with its
// text, emoticons, mentions and file cards, laid out and painted.
#include "viewinput.h"

#include "Network/messagestate.h"
#include "Text/styletextbrowser.h"

#include <QDateTime>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    Fuzz::ensureViewApplication();

    // The first byte picks the kind of page, the state and the flags.
    const uint8_t pick = data[0];
    static const MessageState::State states[] = {MessageState::Read, MessageState::Unread,
                                                 MessageState::Sending, MessageState::Failed,
                                                 MessageState::ReadElsewhere, MessageState::Signed,
                                                 MessageState::Withdrawn, MessageState::Read};
    const QString body = QString::fromUtf8(Fuzz::bytes(data + 1, size - 1));
    {
        StyleTextBrowser view(nullptr, pick & 1, Fuzz::viewContext());
        view.resize(400, 300);
        const QDateTime time = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        view.appendMessage(QStringLiteral("M1"), (pick & 2) ? QStringLiteral("ME") : QStringLiteral("PEER"), time,
                           QStringLiteral("Peer"), body, states[(pick >> 2) & 7],
                           (pick & 0x20) ? MessageFlag::MustSign : 0);
        Fuzz::paint(view);
    }
    Fuzz::endViewInput();
    return 0;
}
