#ifndef APPSESSION_H
#define APPSESSION_H

#include "runningapp.h"
#include "velapplication.h"

#include "Data/appsettings.h"
#include "Data/contactsmanager.h"
#include "Data/datamanager.h"
#include "Data/orgdepnode.h"
#include "Data/organizationmanager.h"
#include "Group/Engine/groupmanager.h"
#include "Tool/qbasemessagebox.h"
#include "testserver.h"

#include <QtTest>

// The client's own application object logged in to the loopback test server
// (in the same process) with the directory loaded: organisation, contacts
// and groups. Message boxes answer themselves with the given result.
class AppSession
{
public:
    explicit AppSession(int boxAnswer = QDialog::Accepted, int companySize = 300)
        : server(TestServer::Options{QString(), companySize})
        , boxAnswer(boxAnswer)
    {
        QBaseMessageBox::setAnswerHandler([this](QBaseMessageBox *box) {
            boxes << box->text();
            return this->boxAnswer;
        });
    }

    ~AppSession() { QBaseMessageBox::setAnswerHandler(nullptr); }

    static VelApplication *app() { return runningApp(); }
    static DataManager *directory() { return app()->dataManager(); }

    // False with a reason in the test log.
    bool login(const QString &account = QStringLiteral("demo"),
               const QString &password = QStringLiteral("demo123"))
    {
        QString error;
        if (!server.start(&error)) {
            qWarning() << "test server:" << error;
            return false;
        }
        app()->settings()->setNetSetting(server.company().domain(), QStringLiteral("127.0.0.1"), true,
                                         server.messagingPort());
        app()->loadData(1);
        app()->login(account, password, false);
        DataManager *data = directory();
        return QTest::qWaitFor([] { return app()->loginState() == VelApplication::LoggedIn; }, 10000)
            && QTest::qWaitFor([data] { return data->organizationManager()->root()->departmentCount() > 0; }, 10000)
            && QTest::qWaitFor([data] { return !data->contactsManager()->categoryMap().isEmpty(); }, 10000)
            && QTest::qWaitFor([data] { return !data->groupManager()->groupRegistry().isEmpty(); }, 10000);
    }

    // The next packet of the command the client sent from now on.
    bool nextPacket(quint16 command, Packet *packet = nullptr, int timeoutMsecs = 5000)
    {
        return server.waitForCommand(command, timeoutMsecs, packet);
    }

    // The next packet of the command whose first parameter is the value;
    // others of the command (the client's own traffic) are passed over.
    bool nextPacketFor(quint16 command, const QString &parameter, Packet *packet = nullptr,
                       int timeoutMsecs = 5000)
    {
        const QDeadlineTimer deadline(timeoutMsecs);
        Packet found;
        while (server.waitForCommand(command, int(deadline.remainingTime()), &found)) {
            if (found.parameterAt(0) == parameter) {
                if (packet)
                    *packet = found;
                return true;
            }
        }
        return false;
    }

    // Forgets every packet of the command received so far.
    void skipPackets(quint16 command)
    {
        while (server.waitForCommand(command, 0))
            ;
    }
    bool nextPacket(Command command, Packet *packet = nullptr, int timeoutMsecs = 5000)
    {
        return nextPacket(commandNumber(command), packet, timeoutMsecs);
    }
    bool nextPacketFor(Command command, const QString &parameter, Packet *packet = nullptr,
                       int timeoutMsecs = 5000)
    {
        return nextPacketFor(commandNumber(command), parameter, packet, timeoutMsecs);
    }
    void skipPackets(Command command) { skipPackets(commandNumber(command)); }

    TestServer server;
    // What every message box answers; the texts of the boxes shown.
    int boxAnswer;
    QStringList boxes;
};

#endif // APPSESSION_H
