// The member picker on the test server's company grown to 20,000 people in
// 2,000 departments (--small: 2,000 in 200), with one department of 5,000
// (--small: 500): opening the picker (built, shown and painted with the
// organisation tree), picking that department person by person and as one
// entry, and unpicking one of its people afterwards. Each case runs five
// times on a new picker; one line each gives the median.
// Goal: opening and picking the department each under 100 ms, the first
// time and again after an earlier picker closed (closing it dropped the
// people's records, so the pick builds them again from one read of their
// rows; their avatars wait until they are painted).
// Then the view of an own bulk message to every top department (the whole
// company) and to the big department alone, opened and painted; goal under
// 200 ms for the whole company.
// Usage: bench_picker [--small | --people N --departments N]
#include "benchcompany.h"

#include "Chat/Bulk/recvbulkmessdialog.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/organizationmanager.h"
#include "Tool/addmemberdlg.h"
#include "Network/packet.h"

#include <QApplication>
#include <QElapsedTimer>

namespace {

constexpr int Repeats = 5;
constexpr double GoalMsecs = 100.0;

double msecs(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const BenchSize size = benchSize(argc, argv);
    Company company;
    if (!benchCompany(size, &company))
        return 1;
    // One big department, filled from everyone who is no account.
    const int bigSize = size.people / 4;
    const QString big = company.addDepartment(company.topDepartments().first(), QStringLiteral("Big"), 0);
    int moved = 0;
    for (const QString &id : company.personIds()) {
        Company::Person *person = company.person(id);
        if (moved == bigSize)
            break;
        if (company.accountOfUser(id) || person->departments.isEmpty())
            continue;
        company.removeMember(person->departments.first(), id);
        company.addMember(big, id, ++moved);
    }
    const QString ownId = company.accounts().first().userId;
    BenchDirectory directory(ownId);
    DataManager *manager = directory.manager.get();
    OrganizationManager *org = manager->organizationManager();
    if (!org->populate(CompanyDocuments::organisation(company), 1))
        return 1;
    Packet users(816);
    users.setParameters({QStringLiteral("1"), QString::number(company.personCount()), company.userSyncId()});
    users.setBody(CompanyDocuments::userList(company));
    bool applied = false;
    QObject::connect(manager, &DataManager::userListApplied, [&applied] { applied = true; });
    manager->getPacket(&users, nullptr);
    while (!applied)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    report("people", company.personCount(), "count");
    report("big_department", org->getDepPersonCount(big), "count");

    QVector<double> open, pickPersons, pickWhole, unpickOne;
    bool complete = true;
    for (int repeat = 0; repeat < Repeats; ++repeat) {
        QElapsedTimer timer;
        timer.start();
        auto picker = std::make_unique<addMemberDlg>(size.people, 0, QStringList(), false, true, nullptr, *manager);
        picker->show();
        QCoreApplication::processEvents();
        open.append(msecs(timer));

        timer.start();
        picker->pick(QStringLiteral("Dep@") + big);
        QCoreApplication::processEvents();
        pickPersons.append(msecs(timer));
        complete &= picker->count() == bigSize;

        timer.start();
        picker->unpick(picker->m_newKeys.at(picker->m_newKeys.size() / 2));
        QCoreApplication::processEvents();
        unpickOne.append(msecs(timer));

        auto whole = std::make_unique<addMemberDlg>(size.people, 0, QStringList(), false, true, nullptr, *manager);
        whole->m_wholeDepartments = true;
        whole->show();
        QCoreApplication::processEvents();
        timer.start();
        whole->pick(QStringLiteral("Dep@") + big);
        QCoreApplication::processEvents();
        pickWhole.append(msecs(timer));
    }
    report("picker_open", median(open), "ms");
    // The first pick finds the people's records registered by the user list;
    // closing that picker dropped them, so later picks read them again.
    report("picker_pick_department_persons_first", pickPersons.first(), "ms");
    report("picker_pick_department_persons_again", median(pickPersons.mid(1)), "ms");
    report("picker_unpick_one_of_department", median(unpickOne), "ms");
    report("picker_pick_department_whole", median(pickWhole), "ms");
    if (median(open) >= GoalMsecs || pickPersons.first() >= GoalMsecs || median(pickPersons.mid(1)) >= GoalMsecs)
        std::printf("picker_goal_missed: 1\n");

    // A bulk message's sent view: every receiver of the departments listed.
    ChatManager chat(directory.login, nullptr, *manager);
    QStringList everyone;
    for (const QString &id : company.topDepartments())
        everyone.append(QStringLiteral("Vel_Dept:") + id);
    const QString body = QStringLiteral("<VMF><Text>to everyone</Text></VMF>");
    QVector<double> bulkWhole, bulkBig;
    int receivers = 0;
    for (int repeat = 0; repeat < Repeats; ++repeat) {
        for (const bool whole : {true, false}) {
            QElapsedTimer timer;
            timer.start();
            RecvBulkMessDialog view(chat);
            view.resize(640, 480);
            view.display(QDateTime::currentDateTime(), QStringLiteral("bench"), body, ownId,
                         whole ? everyone.join(QLatin1Char(';')) : QStringLiteral("Vel_Dept:") + big, QString(),
                         QStringLiteral("s"));
            view.show();
            QCoreApplication::processEvents();
            (whole ? bulkWhole : bulkBig).append(msecs(timer));
            if (whole)
                receivers = view.receiverCount();
        }
    }
    report("bulk_receivers", receivers, "count");
    report("bulk_sent_view_open_company", median(bulkWhole), "ms");
    report("bulk_sent_view_open_big_department", median(bulkBig), "ms");
    if (median(bulkWhole) >= 2 * GoalMsecs)
        std::printf("bulk_goal_missed: 1\n");

    directory.manager.reset();
    if (!complete) {
        std::fprintf(stderr, "the department was not picked whole\n");
        return 1;
    }
    return 0;
}
