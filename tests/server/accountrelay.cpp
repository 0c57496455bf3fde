/*
 * Handles four client commands by changing the Company in place and replying on the connection
 * that asked. An invitation is kept in m_requests under its message id until an answer with the
 * same id takes it out, and each of the two steps pushes a verification packet to the other person
 * through the MessageRelay. The handlers check their input before they change anything, so a
 * refused request leaves the Company and the pending requests as they were.
 */
#include "accountrelay.h"

#include "company.h"
#include "messageconnection.h"
#include "messagerelay.h"
#include "messageserver.h"

#include <chrono>

namespace {

QString text(const Packet &packet, const char *key)
{
    return QString::fromUtf8(packet.property(QLatin1String(key)));
}

} // namespace

AccountRelay::AccountRelay(MessageServer *server, MessageRelay *relay, Company *company, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_relay(relay)
    , m_company(company)
{
    using namespace std::placeholders;
    // The stored handlers hold a plain this pointer, so this object has to live for as long as the
    // server can dispatch these commands.
    auto on = [this](quint16 command, void (AccountRelay::*method)(MessageConnection *, const Packet &)) {
        m_server->setHandler(command, std::bind(method, this, _1, _2));
    };
    on(507, &AccountRelay::handleInvite);
    on(508, &AccountRelay::handleAnswer);
    on(262, &AccountRelay::handleCreateFace);
    on(263, &AccountRelay::handleDeleteFace);
}

QString AccountRelay::now() const
{
    using namespace std::chrono;
    // Microseconds, the same scale Company uses for its own times: one second is 1000000.
    return QString::number(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

QString AccountRelay::nameOf(const QString &userId) const
{
    // qAsConst selects the const overload, which looks the person up without detaching the
    // container. An unknown id gives an empty name.
    const Company::Person *person = qAsConst(*m_company).person(userId);
    return person ? person->name : QString();
}

void AccountRelay::handleInvite(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 3, &p))
        return;
    // An empty id or one still waiting for its answer is refused with 201, and an unknown person
    // with 205. The id is judged first, so 201 wins when both are wrong.
    if (p.at(0).isEmpty() || !m_company->person(p.at(1)) || m_requests.contains(p.at(0))) {
        MessageServer::sendError(c, request, p.at(0).isEmpty() || m_requests.contains(p.at(0)) ? 201 : 205);
        return;
    }
    c->send(MessageServer::replyTo(request, {QStringLiteral("0")}));
    // The groupid is the asker's own category. It is kept here because the later answer comes from
    // the other person and does not decide where the asker files the contact.
    m_requests.insert(p.at(0), {c->userId(), p.at(1), text(request, "groupid")});
    Packet asked(Command::Verification);
    asked.setParameters({QStringLiteral("NIVU"), p.at(0), c->userId(), nameOf(c->userId()), now()});
    asked.addProperty(QStringLiteral("groupid"), text(request, "groupid"));
    asked.addProperty(QStringLiteral("desc"), request.property(QStringLiteral("desc")));
    m_relay->pushAcknowledged(p.at(1), asked, p.at(0));
}

void AccountRelay::handleAnswer(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 3, &p))
        return;
    const QString status = text(request, "replystatus");
    const QString categoryId = text(request, "invitedgroupid");
    Company::Account *account = m_company->account(c->account());
    // Without an account the category stays null, which blocks an acceptance below but not a
    // rejection, since only status 0 needs a category.
    Company::Category *category = account ? m_company->category(*account, categoryId) : nullptr;
    const auto asked = m_requests.constFind(p.at(0));
    // Also true when nothing is stored under the id. A stored request must be answered by the
    // person who was asked, naming the person who asked.
    const bool known = asked == m_requests.constEnd() || (asked->askedId == c->userId() && asked->askerId == p.at(1));
    if (!known || !m_company->person(p.at(1)) || (status != QLatin1String("0") && status != QLatin1String("1"))
        || (status == QLatin1String("0") && !category)) {
        MessageServer::sendError(c, request, 201);
        return;
    }
    if (status == QLatin1String("0")) {
        // A contact is filed once: one already listed moves to the chosen category.
        for (Company::Category &other : account->categories) {
            if (&other != category)
                other.userIds.removeAll(p.at(1));
        }
        if (!category->userIds.contains(p.at(1)))
            category->userIds.append(p.at(1));
    }
    Packet reply = MessageServer::replyTo(request, p);
    reply.addProperty(QStringLiteral("replystatus"), status);
    reply.addProperty(QStringLiteral("groupid"), text(request, "groupid"));
    if (status == QLatin1String("0"))
        reply.addProperty(QStringLiteral("invitedgroupid"), categoryId);
    c->send(reply);
    // With no stored request there is no asker to update or notify, so the work ends with the
    // answering side.
    if (asked == m_requests.constEnd())
        return;

    // Taking the request out means that a second answer with the same id finds nothing stored and
    // pushes nothing.
    const Request answered = m_requests.take(p.at(0));
    if (status == QLatin1String("0")) {
        // The asker keeps the new contact in the category it chose.
        for (const Company::Account &a : m_company->accounts()) {
            if (a.userId != answered.askerId)
                continue;
            Company::Account *asker = m_company->account(a.account);
            if (Company::Category *theirs = m_company->category(*asker, answered.askerCategory)) {
                if (!theirs->userIds.contains(c->userId()))
                    theirs->userIds.append(c->userId());
            }
        }
    }
    // The asker hears the answer either way: an acceptance files the new
    // contact in the category it asked for, a rejection is shown.
    Packet answer(Command::Verification);
    answer.setParameters({QStringLiteral("NIVR"), p.at(0), c->userId(), nameOf(c->userId()), now()});
    // This is the category from the asker's invitation, whereas the reply above echoes the groupid
    // of the answer.
    answer.addProperty(QStringLiteral("groupid"), answered.askerCategory);
    answer.addProperty(QStringLiteral("replystatus"), status);
    if (status != QLatin1String("0"))
        answer.addProperty(QStringLiteral("reason"), request.property(QStringLiteral("reason")));
    m_relay->pushAcknowledged(answered.askerId, answer, p.at(0));
}

void AccountRelay::handleCreateFace(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 1, &p))
        return;
    Company::Account *account = m_company->account(c->account());
    if (!account || p.at(0).isEmpty()) {
        MessageServer::sendError(c, request, 201);
        return;
    }
    Company::Face face;
    face.guid = p.at(0);
    // Four is the least width: 7 gives F0007 and 12345 gives F12345. One counter serves all
    // accounts, so two accounts never share an id.
    face.id = QStringLiteral("F%1").arg(m_nextFace++, 4, 10, QLatin1Char('0'));
    face.added = now().toLongLong();
    account->faces.append(face);
    c->send(MessageServer::replyTo(request, {face.guid, face.id, QString::number(face.added)}));
}

void AccountRelay::handleDeleteFace(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 2, &p))
        return;
    Company::Account *account = m_company->account(c->account());
    for (int i = 0; account && i < account->faces.size(); ++i) {
        // Both the id and the guid have to match. Returning straight after removeAt means the
        // shifted indexes are not used again.
        if (account->faces.at(i).id == p.at(0) && account->faces.at(i).guid == p.at(1)) {
            account->faces.removeAt(i);
            c->send(MessageServer::replyTo(request, p));
            return;
        }
    }
    // Reached when the account is unknown, because the loop then never runs, and when no entry
    // matches.
    MessageServer::sendError(c, request, 510);
}
