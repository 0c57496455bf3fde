#ifndef RESENDSCENARIO_H
#define RESENDSCENARIO_H

#include "Chat/Engine/chatmanager.h"
#include "Network/command.h"
#include "Network/packet.h"
#include "support/queryvalue.h"
#include "support/runningapp.h"
#include "support/sendchecks.h"
#include "testserver.h"

#include <QtTest>

// A page's message whose first send the server withholds, and whose state a
// test moves past its deadline by shifting the chat engine's clock.
struct ResendScenario
{
    TestServer &server;
    qint64 &clockShift;
    Command command;    // what carries the message to the server
    QString table;      // where the page's messages are kept
    int deliveredState; // what a try that goes through ends in
};

// The first try fails at its deadline; a resend that is withheld too fails
// again at its own deadline instead of spinning for ever; the third goes
// through; and an unknown id does nothing. The server withholds the first
// two acknowledgements; the message has reached it once.
template <class Page>
void checkResendDeadlines(Page *page, const QString &msgId, const ResendScenario &s)
{
    const auto stateOf = [&s](const QString &id) {
        return queryValue(QStringLiteral("SELECT Msg_State FROM %1 WHERE Msg_ID = ?").arg(s.table), {id}).toInt();
    };
    s.clockShift = 16000;
    QTRY_COMPARE(stateOf(msgId), int(ChatManager::Failed));
    QTRY_COMPARE(page->messages().last().state, int(ChatManager::Failed));

    s.clockShift = 0;
    while (s.server.waitForCommand(s.command, 10)) {
    }
    page->onResend(msgId);
    QCOMPARE(stateOf(msgId), int(ChatManager::Sending));
    Packet resent;
    QVERIFY(s.server.waitForCommand(s.command, 5000, &resent));
    QCOMPARE(resent.property(QStringLiteral("msgflag")), QByteArray("0"));
    QVERIFY(waitForSendChecks(chat()->sends()));
    QCOMPARE(stateOf(msgId), int(ChatManager::Sending));
    s.clockShift = 16000;
    QTRY_COMPARE(stateOf(msgId), int(ChatManager::Failed));

    s.clockShift = 0;
    page->onResend(msgId);
    QTRY_COMPARE(stateOf(msgId), s.deliveredState);

    page->onResend(QStringLiteral("no-such-id"));
    QCOMPARE(queryValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Msg_ID = 'no-such-id'").arg(s.table)).toInt(), 0);
}

#endif // RESENDSCENARIO_H
