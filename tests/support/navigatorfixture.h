#ifndef NAVIGATORFIXTURE_H
#define NAVIGATORFIXTURE_H

#include "Network/commonsocket.h"
#include "Network/sessioncontroller.h"
#include "Workstation/maindialog.h"
#include "chatnavigator.h"
#include "support/directoryfixture.h"
#include "support/stubpanelhost.h"
#include "support/temporaryhome.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTest>

#include <memory>

// The chat engine's widget side with no application object: the navigator
// that drives the pages, toasts and dialogs, and the main panel on the
// fixture's directory, both on a stub host with the engine's command
// connection and a session of their own. The panel is shown as the
// application shows it.
class NavigatorFixture
{
public:
    NavigatorFixture(DirectoryFixture &directory, ChatManager &chat, CommonSocket &connection)
        : connection(connection)
        , session(&connection, directory.settings.get(), &host.login, nullptr)
    {
        host.directory = directory.manager.get();
        host.chat = &chat;
        host.connection = &connection;
        host.sessionController = &session;
        host.appSettings = directory.settings.get();
        host.login = directory.login;
        navigator = std::make_unique<ChatNavigator>(host, chat, directory.icons);
        panel = std::make_unique<MainDialog>(host);
        panel->resize(750, 500);
        host.mainPanel = panel.get();
        host.panel = panel.get();
        panel->show();
        panel->activateWindow();
    }

    // As the application's, the panel is no longer named while it goes.
    ~NavigatorFixture()
    {
        host.mainPanel = nullptr;
        host.panel = nullptr;
    }

    StubPanelHost host;
    CommonSocket &connection;
    SessionController session;
    std::unique_ptr<ChatNavigator> navigator;
    std::unique_ptr<MainDialog> panel;
};

// A Qt Test main with widgets and no application object of the client, its
// settings and data in a temporary home.
#define VEL_PANEL_TEST_MAIN(TestObject)                                                   \
    int main(int argc, char *argv[])                                                      \
    {                                                                                     \
        useTemporaryHome();                                                               \
        QStandardPaths::setTestModeEnabled(true);                                         \
        QApplication app(argc, argv);                                                     \
        AppSettings::setDefaultFontSize(app.font().pointSize());                          \
        TestObject test;                                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                                        \
        return QTest::qExec(&test, argc, argv);                                           \
    }

#endif // NAVIGATORFIXTURE_H
