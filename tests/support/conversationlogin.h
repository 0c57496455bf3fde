#ifndef CONVERSATIONLOGIN_H
#define CONVERSATIONLOGIN_H

#include "runningapp.h"
#include "velapplication.h"

#include "Data/appsettings.h"
#include "Tool/qbasemessagebox.h"
#include "Workstation/maindialog.h"
#include "Workstation/tabwidget_recent.h"
#include "rawclient.h"
#include "testserver.h"
#include "support/recenttab.h"

#include <QtTest>

// Idleness and the watchdog stay out of a chat test's way.
inline void keepTimersQuiet(VelApplication &application)
{
    VelApplication::Timing timing;
    timing.idleMsecs = 3600 * 1000;
    timing.watchdogMsecs = 3600 * 1000;
    application.setTiming(timing);
}

// The test process's own client logged in to a started test server, its
// main window showing the conversations tab. False with a reason in the log.
inline bool logInToConversations(TestServer &server, const QString &account = QStringLiteral("demo"),
                                 const QString &password = QStringLiteral("demo123"))
{
    VelApplication *app = runningApp();
    app->settings()->setNetSetting(QStringLiteral("velmor.test"), QStringLiteral("127.0.0.1"), false,
                                   server.messagingPort());
    keepTimersQuiet(*app);
    app->loadData(0);
    app->login(account, password, false);
    if (!QTest::qWaitFor([app] { return app->loginState() == VelApplication::LoggedIn; }, 10000)) {
        qWarning() << "no login of" << account;
        return false;
    }
    if (!server.waitForLogin(account)) {
        qWarning() << "the server saw no login of" << account;
        return false;
    }
    app->mainDialog()->setCurrentTab(MainDialog::RecentTab);
    if (!QTest::qWaitForWindowExposed(app->mainDialog()) || !recentTab()) {
        qWarning() << "no conversations tab on screen";
        return false;
    }
    return true;
}

// Every message box answered "yes", its text added to texts.
inline void collectBoxTexts(QStringList *texts)
{
    QBaseMessageBox::setAnswerHandler([texts](QBaseMessageBox *box) {
        *texts << box->text();
        return int(QDialog::Accepted);
    });
}

// Another account logged in over a connection of its own, to see what the
// server pushes to others and to write as them.
inline bool logInPeer(RawClient &peer, TestServer &server, const QString &account = QStringLiteral("demo2"),
                      const QString &password = QStringLiteral("demo123"))
{
    return peer.connectTo(server.messagingPort()) && peer.login(account, password);
}

#endif // CONVERSATIONLOGIN_H
