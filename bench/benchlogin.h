#ifndef BENCHLOGIN_H
#define BENCHLOGIN_H

#include "Data/appsettings.h"
#include "Workstation/maindialog.h"
#include "support/recenttab.h"
#include "support/serverthread.h"

#include <QtTest>

#include <cstdio>

// Starts the test server, logs app in as demo and waits until what follows a
// login (user list, avatars, presence) settled and the conversations tab is
// shown; false, said on stderr, when any of it fails.
inline bool logInToBenchServer(VelApplication &app, ServerThread &server)
{
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "test server: %s\n", qPrintable(error));
        return false;
    }
    app.settings()->setNetSetting(QStringLiteral("velmor.test"), QStringLiteral("127.0.0.1"), false, server.port());
    app.login(QStringLiteral("demo"), QStringLiteral("demo123"), false);
    if (!waitUntil([&] { return app.loginState() == VelApplication::LoggedIn; }, 20000) || !app.mainDialog()) {
        std::fprintf(stderr, "login failed\n");
        return false;
    }
    app.mainDialog()->setCurrentTab(MainDialog::RecentTab);
    QTest::qWait(2000);
    if (!recentTab()) {
        std::fprintf(stderr, "no conversations tab\n");
        return false;
    }
    return true;
}

#endif // BENCHLOGIN_H
