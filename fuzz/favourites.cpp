// A favourite's body as the favourites viewer shows it (offscreen): nested
// boxes with mentions, text, pictures, file and voice cards, first as the
// window shows one favourite and then as a message of the history.
#include "viewinput.h"

#include "Chat/chatmanager.h"
#include "Text/logtextbrowser.h"

#include <QDateTime>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    Fuzz::ensureViewApplication();

    // The first byte picks the side, the state and whether it must be signed.
    const uint8_t pick = data[0];
    const QString body = QString::fromUtf8(Fuzz::bytes(data + 1, size - 1));
    {
        LogTextBrowser view(nullptr, Fuzz::viewContext());
        view.resize(400, 300);
        view.clean();
        view.appendCollectionMessage(QStringLiteral("F1"), body);
        view.appendMessage(QStringLiteral("M1"), QStringLiteral("PEER"),
                           QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC), QStringLiteral("Peer"), body,
                           (pick & 1) ? ChatManager::Read : ChatManager::Unread, pick & 2,
                           (pick & 4) ? LogTextBrowser::MustSignFlag : 0);
        Fuzz::paint(view);
    }
    Fuzz::endViewInput();
    return 0;
}
