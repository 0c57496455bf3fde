#ifndef TESTVIEWSERVICES_H
#define TESTVIEWSERVICES_H

#include "Chat/chatviewservices.h"
#include "Data/Store/messagestore.h"
#include "Data/picturedecodeservice.h"
#include "Network/chattransferkeeper.h"
#include "Network/loginvalues.h"
#include "Text/linkcard.h"
#include "support/stubtoolhost.h"

// The message tables of the test's database, read and changed as the chat
// engine's are; received files are not recorded, as without an engine.
struct TestViewStore : ChatViewServices
{
    using ChatViewServices::ChatViewServices;
    void recordReceived(const QString &, quint64, const QString &, const QString &) override {}
};

// What the message view tests hand their views: that store, a keeper of
// their transfers, the media module a test sets (read at each use, as the
// loaded one would be) and the client's windows on a stub tool host, or on
// the one a test points to.
struct TestViewServices
{
    MessageStore store;
    TestViewStore services{store};
    // No file server but the one a test sets; the company's web server, the
    // one link-card icons may come from, is the loopback one.
    LoginValues login = [] {
        LoginValues values;
        values.webServer = QStringLiteral("http://127.0.0.1");
        return values;
    }();
    ChatTransferKeeper transfers{login};
    MediaModule *media = nullptr;
    PictureDecodeService pictures;
    StubToolHost stubTools;
    ToolHost *tools = &stubTools;

    MessageViewContext context()
    {
        MessageViewContext context = services.context();
        context.windows = ChatViewServices::windows(*tools, pictures);
        context.transfers = &transfers;
        context.companyOrigin = LinkCard::companyOrigin(login);
        context.media = [this] { return media; };
        return context;
    }
};

#endif // TESTVIEWSERVICES_H
