// A favourite's body as the favourites viewer shows it (offscreen): nested
// boxes with mentions, text, pictures, file and voice cards, first as the
// window shows one favourite and then as a message of the history.
#include "viewinput.h"

#include "Chat/Engine/chatmanager.h"
#include "Text/logtextbrowser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    Fuzz::ensureViewApplication();
    // One viewer for the run, as the favourites window keeps its viewer and
    // cleans it for every favourite it shows; cleaned after each input too,
    // so nothing of it stays for the next. A fresh view per input cost more
    // than the input.
    static LogTextBrowser *view = [] {
        auto *shown = new LogTextBrowser(Fuzz::viewPictures(), nullptr, Fuzz::viewContext());
        shown->resize(400, 300);
        return shown;
    }();

    // The first byte picks the side, the state and whether it must be signed.
    const uint8_t pick = data[0];
    const QString body = QString::fromUtf8(Fuzz::bytes(data + 1, size - 1));
    view->clean();
    view->appendCollectionMessage(QStringLiteral("F1"), body);
    view->appendMessage(QStringLiteral("M1"), QStringLiteral("PEER"), Fuzz::inputTime(), QStringLiteral("Peer"), body,
                        (pick & 1) ? ChatManager::Read : ChatManager::Unread, pick & 2,
                        (pick & 4) ? LogTextBrowser::MustSignFlag : 0);
    Fuzz::paint(*view);
    view->clean();
    Fuzz::endViewInput();
    return 0;
}
