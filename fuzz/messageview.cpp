// A message body as the chat view renders it (offscreen): a bubble with its
// text, emoticons, mentions and file cards, laid out and painted.
#include "viewinput.h"

#include "Network/messagestate.h"
#include "Text/styletextbrowser.h"


namespace {

// One view of each kind for the run, as a chat page keeps its view: each
// input is shown, painted and taken away again with "Clear Screen", so
// nothing of it stays for the next. A fresh view per input cost more than
// the input.
StyleTextBrowser &view(bool group)
{
    static StyleTextBrowser *views[2] = {};
    StyleTextBrowser *&shown = views[group ? 1 : 0];
    if (!shown) {
        shown = new StyleTextBrowser(Fuzz::viewPictures(), nullptr, group, Fuzz::viewContext());
        shown->resize(400, 300);
    }
    return *shown;
}

} // namespace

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
    StyleTextBrowser &page = view(pick & 1);
    page.appendMessage(QStringLiteral("M1"), (pick & 2) ? QStringLiteral("ME") : QStringLiteral("PEER"),
                       Fuzz::inputTime(), QStringLiteral("Peer"), body, states[(pick >> 2) & 7],
                       (pick & 0x20) ? MessageFlag::MustSign : 0);
    Fuzz::paint(page);
    page.clear();
    Fuzz::endViewInput();
    return 0;
}
