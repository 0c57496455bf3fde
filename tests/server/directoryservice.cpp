/*
 * Answers the messaging commands for profiles, the organisation, presence, contacts and groups.
 * The constructor registers one handler per command number with the server; a handler checks the
 * parameters, reads or edits the shared Company, and sends a reply or an error on the asking
 * connection. Larger answers carry a document built by CompanyDocuments. Edits go straight into
 * the Company, so the next request from any connection sees them. Profile changes and organisation
 * changes are also pushed to the other sessions, while group changes are reported through the
 * group watcher, which gets the group as it was before.
 */
#include "directoryservice.h"

#include "companydocuments.h"
#include "messageconnection.h"
#include "messageserver.h"
#include "serverlog.h"

#include <QDateTime>
#include <QDomDocument>

namespace {

QString text(const Packet &packet, const char *key)
{
    return QString::fromUtf8(packet.property(QLatin1String(key)));
}

// "a|b|c" lists of the group commands; the client may leave an empty tail.
QStringList listOf(const QString &value)
{
    QStringList items = value.split(QLatin1Char('|'));
    // Removes every empty item, not just the last, so "a||b|" gives a and b, and an empty value
    // gives an empty list.
    items.removeAll(QString());
    return items;
}

} // namespace

DirectoryService::DirectoryService(MessageServer *server, Company *company, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_company(company)
{
    using namespace std::placeholders;
    // Binds a member function to this object and registers it for a command. The bound function
    // holds a bare pointer to the service, so the service has to exist for as long as the server
    // may call it.
    auto on = [this](quint16 command, void (DirectoryService::*method)(MessageConnection *, const Packet &)) {
        m_server->setHandler(command, std::bind(method, this, _1, _2));
    };
    on(205, &DirectoryService::handleUserInfo);
    on(206, &DirectoryService::handleSetUserInfo);
    on(200, &DirectoryService::handleOrganisation);
    on(815, &DirectoryService::handleSyncState);
    on(203, &DirectoryService::handleUserList);
    on(768, &DirectoryService::handlePresenceQuery);

    on(500, &DirectoryService::handleContacts);
    on(501, &DirectoryService::handleAddContact);
    // Both commands share a handler, which looks at the command number to choose the parameter
    // count and the shape of the reply.
    on(502, &DirectoryService::handleRemoveContact);
    on(510, &DirectoryService::handleRemoveContact);
    on(503, &DirectoryService::handleCreateCategory);
    on(504, &DirectoryService::handleRenameCategory);
    on(505, &DirectoryService::handleDeleteCategory);
    on(506, &DirectoryService::handleMoveContacts);

    on(400, &DirectoryService::handleGroupList);
    on(405, &DirectoryService::handleGroupInfo);
    on(401, &DirectoryService::handleCreateGroup);
    // These edits all start with the same membership check and end with the same reply and watcher
    // call, so one handler switches over them.
    for (quint16 command : {402, 403, 404, 406, 407, 409, 410, 413, 456})
        on(command, &DirectoryService::handleGroupEdit);
    on(412, &DirectoryService::handleMutedGroups);
    on(414, &DirectoryService::handleGroupNotice);
    on(416, &DirectoryService::handleMemberList);
    on(417, &DirectoryService::handleGroupMembers);
    on(418, &DirectoryService::handleGroupMembers);
}

// Finds the account by the connection's login name, not by user id. The result points into the
// company's own data, so changes made through it are lasting. The contact handlers use it directly
// and therefore need a connection that belongs to a known account.
Company::Account *DirectoryService::accountOf(MessageConnection *c) const
{
    return m_company->account(c->account());
}

// Returns the category with the empty id and creates it on first need. Creating it puts a new
// entry at the front of the list, so any Category pointer or index taken earlier must not be used
// after this call.
Company::Category *DirectoryService::defaultCategory(Company::Account *account)
{
    if (Company::Category *category = m_company->category(*account, QString()))
        return category;
    account->categories.prepend(Company::Category{});
    return &account->categories.first();
}

// --- profiles, organisation, user list, presence ---

void DirectoryService::handleUserInfo(MessageConnection *c, const Packet &request)
{
    QStringList p;
    // A false result ends the handler at once, with nothing more sent from here. The same pattern
    // opens the other handlers.
    if (!MessageServer::parametersOf(c, request, 3, &p))
        return;
    if (p.at(2) != QLatin1String("0")) {
        MessageServer::sendError(c, request, 201);
        return;
    }
    const Company::Person *person = m_company->person(p.at(0));
    if (!person) {
        // "220" tells the client there is nothing to show.
        c->send(MessageServer::replyTo(request, {QStringLiteral("220")}));
        return;
    }
    Packet reply = MessageServer::replyTo(request, {person->id});
    MessageServer::setDocument(reply, CompanyDocuments::profile(*person, p.at(1).split(QLatin1Char(','))));
    c->send(reply);
}

void DirectoryService::handleSetUserInfo(MessageConnection *c, const Packet &request)
{
    QStringList p;
    QByteArray content;
    if (!MessageServer::parametersOf(c, request, 1, &p) || !MessageServer::contentOf(c, request, &content))
        return;
    // Users may change only their own profile; the id in the request has to be that of the
    // connection.
    if (p.at(0) != c->userId()) {
        MessageServer::sendError(c, request, 912);
        return;
    }
    QDomDocument doc;
    if (!doc.setContent(content) || doc.documentElement().tagName() != QLatin1String("u")) {
        qCWarning(lcTestServer).noquote() << "messaging: profile change that is no <u> document:"
                                          << QString::fromUtf8(content);
        MessageServer::sendError(c, request, 201);
        return;
    }
    Company::Person *person = m_company->person(c->userId());
    // Applies the direct "i" children in document order, so a repeated key ends with its last
    // value. Unknown keys are passed over, and NAME is among them: a name can be read through 205
    // but not changed here. Numbers that do not parse become 0.
    for (QDomElement i = doc.documentElement().firstChildElement(QStringLiteral("i")); !i.isNull();
         i = i.nextSiblingElement(QStringLiteral("i"))) {
        const QString key = i.attribute(QStringLiteral("s1"));
        const QString value = i.text();
        if (key == QLatin1String("JOB"))
            person->position = value;
        else if (key == QLatin1String("OPHONE"))
            person->tel = value;
        else if (key == QLatin1String("MOBILE"))
            person->mobile = value;
        else if (key == QLatin1String("ROOMNUM"))
            person->room = value;
        else if (key == QLatin1String("EMAIL"))
            person->email = value;
        else if (key == QLatin1String("SEX"))
            person->sex = value.toInt();
        else if (key == QLatin1String("BIRTHDAY"))
            person->birthday = value.toLongLong();
        else if (key == QLatin1String("NOTE"))
            person->signature = value;
        else if (key == QLatin1String("PIC"))
            person->avatarPath = value;
    }
    // Gives the user list a new sync id, so that a client still holding the old one receives the
    // full list at its next 203.
    m_company->touchUsers();

    Packet reply = MessageServer::replyTo(request, {c->userId()});
    MessageServer::setDocument(reply, content);
    c->send(reply);
    // The other sessions get the same document as the sender. The comparison is between
    // connections, not users, so a second session of the same user is told as well.
    for (MessageConnection *other : m_server->connections()) {
        if (other != c && other->isLoggedIn() && other->isOpen()) {
            Packet push(Command::UserModified);
            push.setParameters({c->userId()});
            MessageServer::setDocument(push, content);
            other->push(push);
        }
    }
}

// Builds the 815 packet that takes a copy from the given sync id to the present state. The first
// parameter is "0" for incremental operations and "1" for the full tree, the second is the new
// sync id. An empty id, or one the company never handed out, leads to the full tree. A copy that
// is already current gets mode "0" with an empty document and leaves changed false.
Packet DirectoryService::organisationPacket(const QString &fromSyncId, bool *changed) const
{
    Packet packet(Command::SyncState);
    QByteArray changes;
    if (!fromSyncId.isEmpty() && m_company->orgChangesSince(fromSyncId, &changes)) {
        *changed = fromSyncId != m_company->orgSyncId();
        packet.setParameters({QStringLiteral("0"), m_company->orgSyncId()});
        MessageServer::setDocument(packet, *changed ? changes : QByteArray());
    } else {
        *changed = true;
        packet.setParameters({QStringLiteral("1"), m_company->orgSyncId()});
        MessageServer::setDocument(packet, CompanyDocuments::organisation(*m_company));
    }
    return packet;
}

void DirectoryService::handleOrganisation(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 1, &p))
        return;
    // "1" alone asks for everything; "0" comes with the sync id and the local department ids.
    const bool full = p.at(0) == QLatin1String("1");
    const bool known = p.at(0) == QLatin1String("0") && !request.property(QStringLiteral("syncid")).isEmpty()
        && request.hasProperty(QStringLiteral("content-length"));
    // Two forms are accepted: "1" without a sync id, or "0" with a non-empty sync id and a content
    // length. Everything else is refused with 201, including "1" together with a sync id.
    if ((!full && !known) || (full && request.hasProperty(QStringLiteral("syncid")))) {
        MessageServer::sendError(c, request, 201);
        return;
    }
    QByteArray ids;
    if (!MessageServer::contentOf(c, request, &ids))
        return;
    // The answer is the organisation document itself, under the request's id:
    // the client releases its request when the 815 arrives.
    bool changed = false;
    // The changed flag is not looked at here: the client waits for an 815 even when its copy is
    // current, so an answer goes out in either case.
    Packet answer = organisationPacket(full ? QString() : text(request, "syncid"), &changed);
    answer.setRequestId(request.requestId());
    c->send(answer);
}

// Tells all logged-in sessions about organisation edits. The caller has to take the sync id before
// it edits: with "3" noted and "5" reached, the packet carries the operations after 3 and names
// "5". An id taken after the edits equals the current one, and nothing is pushed.
void DirectoryService::pushOrganisationChanges(const QString &fromSyncId)
{
    // The same document for every session: built once.
    bool changed = false;
    const Packet packet = organisationPacket(fromSyncId, &changed);
    if (!changed)
        return;
    for (MessageConnection *c : m_server->connections()) {
        if (c->isLoggedIn() && c->isOpen())
            c->push(packet);
    }
}

void DirectoryService::handleSyncState(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (MessageServer::parametersOf(c, request, 0, &p))
        c->send(MessageServer::replyTo(request, {QStringLiteral("220")}));
}

void DirectoryService::handleUserList(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 2, &p))
        return;
    const bool hasSyncId = request.hasProperty(QStringLiteral("syncid"));
    // The second parameter and the sync id must fit together: "1" comes without one and "0" with
    // one. The comparison of the two booleans catches both mismatches, and the last test refuses
    // any other value.
    if (p.at(0) != QLatin1String("0") || (p.at(1) == QLatin1String("1")) == hasSyncId
        || (p.at(1) != QLatin1String("0") && p.at(1) != QLatin1String("1"))) {
        MessageServer::sendError(c, request, 201);
        return;
    }
    // The company's sync id is a number in text form and never empty, so an empty id does not
    // match and brings the full list. There is no incremental form for users.
    if (text(request, "syncid") != m_company->userSyncId()) {
        Packet list(Command::UserList);
        list.setParameters({QStringLiteral("1"), QString::number(m_company->personCount()),
                            m_company->userSyncId()});
        MessageServer::setDocument(list, CompanyDocuments::userList(*m_company));
        c->push(list);
    }
    // Sent last and in both cases: after the list when there was one, or alone when the client's
    // copy is current.
    c->send(MessageServer::replyTo(request, {QStringLiteral("0")}));
}

void DirectoryService::handlePresenceQuery(MessageConnection *c, const Packet &request)
{
    QStringList p;
    QByteArray content;
    if (!MessageServer::parametersOf(c, request, 0, &p) || !MessageServer::contentOf(c, request, &content))
        return;
    const QStringList ids = QString::fromUtf8(content).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Exactly 100 ids still pass and 101 do not. Empty items were dropped by the split, but a
    // repeated id counts each time.
    if (ids.size() > 100) {
        qCWarning(lcTestServer) << "messaging: presence query for" << ids.size() << "users, at most 100 allowed";
        MessageServer::sendError(c, request, 201);
        return;
    }
    // Here the reply goes first and the document follows as a separate push, the reverse of the
    // user list.
    c->send(MessageServer::replyTo(request, {QStringLiteral("0")}));
    Packet presence(Command::PresenceDocument);
    MessageServer::setDocument(presence, CompanyDocuments::presence(*m_company, ids, m_server->liveTerminals()));
    c->push(presence);
}

// --- contacts ---

void DirectoryService::handleContacts(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 1, &p))
        return;
    if (p.at(0) != QLatin1String("0")) {
        MessageServer::sendError(c, request, 201);
        return;
    }
    Packet reply = MessageServer::replyTo(request, {QStringLiteral("0")});
    MessageServer::setDocument(reply, CompanyDocuments::contacts(*accountOf(c)));
    c->send(reply);
}

void DirectoryService::handleAddContact(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 1, &p))
        return;
    Company::Account *account = accountOf(c);
    const QString categoryId = text(request, "groupid");
    const Company::Person *person = m_company->person(p.at(0));
    Company::Category *category = categoryId.isEmpty() ? defaultCategory(account)
                                                       : m_company->category(*account, categoryId);
    // The "groupid" property must be there even when it is empty, since an empty value names the
    // default category.
    if (!person || !category || !request.hasProperty(QStringLiteral("groupid"))) {
        MessageServer::sendError(c, request, 201);
        return;
    }
    // Only the chosen category is searched, so the same person can be a contact in two categories,
    // but not twice in one.
    if (category->userIds.contains(person->id)) {
        MessageServer::sendError(c, request, 216);
        return;
    }
    category->userIds.append(person->id);
    // One user id and its name, each ended by ';'.
    Packet reply = MessageServer::replyTo(request, {person->id + QLatin1Char(';') + person->name + QLatin1Char(';')});
    reply.addProperty(QStringLiteral("groupid"), categoryId);
    c->send(reply);
}

// Removes a contact for 502 and 510. The reply to 502 has the id ended by ';' and repeats the
// category, while 510 gets the bare id and no category. Unlike adding, this does not create a
// missing default category but answers 201.
void DirectoryService::handleRemoveContact(MessageConnection *c, const Packet &request)
{
    const bool second = request.command() == 510;
    QStringList p;
    if (!MessageServer::parametersOf(c, request, second ? 2 : 1, &p))
        return;
    Company::Account *account = accountOf(c);
    const QString categoryId = text(request, "groupid");
    Company::Category *category = m_company->category(*account, categoryId);
    // removeOne both tests and removes: it returns false when the user is not in the category, so
    // a failed request changes nothing.
    if (!category || !category->userIds.removeOne(p.at(0))) {
        MessageServer::sendError(c, request, 201);
        return;
    }
    Packet reply = MessageServer::replyTo(request, {second ? p.at(0) : p.at(0) + QLatin1Char(';')});
    if (!second)
        reply.addProperty(QStringLiteral("groupid"), categoryId);
    c->send(reply);
}

void DirectoryService::handleCreateCategory(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 1, &p))
        return;
    // Trimming serves only to detect a blank name; the name is stored and returned exactly as
    // sent. Names need not be unique, since the new id is what identifies a category.
    if (p.at(0).trimmed().isEmpty()) {
        MessageServer::sendError(c, request, 201);
        return;
    }
    Company::Category category{m_company->newCategoryId(), p.at(0), {}};
    accountOf(c)->categories.append(category);
    c->send(MessageServer::replyTo(request, {category.name, category.id}));
}

void DirectoryService::handleRenameCategory(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 2, &p))
        return;
    Company::Category *category = m_company->category(*accountOf(c), p.at(0));
    // An empty id would find the default category, which has no name of its own to change, so it
    // is refused before anything is written.
    if (!category || p.at(0).isEmpty()) {
        MessageServer::sendError(c, request, 201);
        return;
    }
    category->name = p.at(1);
    c->send(MessageServer::replyTo(request, p));
}

void DirectoryService::handleDeleteCategory(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 1, &p))
        return;
    Company::Account *account = accountOf(c);
    Company::Category *category = m_company->category(*account, p.at(0));
    if (!category || p.at(0).isEmpty()) {
        MessageServer::sendError(c, request, 201);
        return;
    }
    // Its contacts go to the default category, as the client shows it.
    const QStringList moved = category->userIds;
    for (int i = 0; i < account->categories.size(); ++i) {
        if (account->categories.at(i).id == p.at(0)) {
            account->categories.removeAt(i);
            break;
        }
    }
    // Must come after the removal loop: it may insert a default category at the front, which
    // shifts the positions of all the others.
    defaultCategory(account)->userIds.append(moved);
    c->send(MessageServer::replyTo(request, p));
}

void DirectoryService::handleMoveContacts(MessageConnection *c, const Packet &request)
{
    QStringList ids;
    if (!MessageServer::parametersOf(c, request, 1, &ids, true))
        return;
    Company::Account *account = accountOf(c);
    const QString from = text(request, "oldgroupid");
    const QString to = text(request, "newgroupid");
    Company::Category *source = m_company->category(*account, from);
    Company::Category *target = m_company->category(*account, to);
    // All ids are checked before any is moved, so one unknown id refuses the whole request and
    // leaves both categories as they were. When a category is missing, known is already false and
    // the && keeps the null source from being used.
    bool known = source && target;
    for (const QString &id : qAsConst(ids))
        known = known && source->userIds.contains(id);
    if (!known) {
        MessageServer::sendError(c, request, 201);
        return;
    }
    // Moved ids go to the end of the target in request order. Moving a and b out of [a,b,c] into
    // [d] leaves [c] and [d,a,b].
    for (const QString &id : qAsConst(ids)) {
        source->userIds.removeOne(id);
        target->userIds.append(id);
    }
    Packet reply = MessageServer::replyTo(request, {ids.join(QLatin1Char(';'))});
    reply.addProperty(QStringLiteral("oldgroupid"), from);
    reply.addProperty(QStringLiteral("newgroupid"), to);
    c->send(reply);
}

// --- groups ---

Company::Group *DirectoryService::memberGroup(MessageConnection *c, const Packet &request, const QString &id)
{
    // The common gate for group commands: an unknown group is answered with 201, and a user who is
    // not a member with 912. On null the error has already been sent, so callers just return. A
    // returned group is sure to contain the asking user, which later memberIndex calls depend on.
    Company::Group *group = m_company->group(id);
    if (!group) {
        MessageServer::sendError(c, request, 201);
        return nullptr;
    }
    if (group->memberIndex(c->userId()) < 0) {
        MessageServer::sendError(c, request, 912);
        return nullptr;
    }
    return group;
}

// For commands whose single parameter is the group id. The const result keeps these handlers to
// reading; edits go through memberGroup.
const Company::Group *DirectoryService::requestedGroup(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 1, &p))
        return nullptr;
    return memberGroup(c, request, p.at(0));
}

void DirectoryService::handleGroupList(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 0, &p))
        return;
    Packet reply = MessageServer::replyTo(request, {QStringLiteral("0")});
    MessageServer::setDocument(reply, CompanyDocuments::groupList(*m_company, c->userId()));
    c->send(reply);
}

void DirectoryService::handleGroupInfo(MessageConnection *c, const Packet &request)
{
    const Company::Group *group = requestedGroup(c, request);
    if (!group)
        return;
    // Group id, name, kind, owner, the "n13" number, creation time, member count.
    Packet reply = MessageServer::replyTo(
        request, {group->id, group->name, QString::number(group->kind), group->ownerId,
                  QString::number(group->number), QString::number(group->created),
                  QString::number(group->members.size())});
    reply.addProperty(QStringLiteral("desc"), group->description);
    // The picture property is added only when there is one, whereas the description is sent even
    // if it is empty.
    if (!group->picture.isEmpty())
        reply.addProperty(QStringLiteral("pic"), group->picture);
    c->send(reply);
}

void DirectoryService::handleCreateGroup(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 2, &p))
        return;
    bool ok = false;
    const int kind = p.at(0).toInt(&ok);
    // Only kinds 0 and 2 can be created by a client, so a team (1) is refused, as are a blank name
    // and a site id other than this company's.
    if (!ok || (kind != 0 && kind != 2) || p.at(1).trimmed().isEmpty()
        || text(request, "ssids") != m_company->siteId()) {
        MessageServer::sendError(c, request, 201);
        return;
    }
    Company::Group group;
    group.name = p.at(1);
    group.kind = kind;
    group.ownerId = c->userId();
    group.description = text(request, "desc");
    group.picture = text(request, "pic");
    // Milliseconds become the microseconds used throughout the company: 1700000000000 is stored as
    // 1700000000000000.
    group.created = QDateTime::currentMSecsSinceEpoch() * 1000;
    // The creator is entered first, so the check for existing members below also skips a creator
    // who appears in the invitation list. Ownership lies in ownerId, hence the role of 0.
    group.members.append({c->userId(), QString(), 0});
    // Entries are separated by '|' and the user id is the part before the first ';', so
    // "U1;Ann|U2;Bob" invites U1 and U2. An unknown id ends the request before the group is added,
    // leaving nothing half made.
    for (const QString &entry : listOf(text(request, "ssid1_userinfos"))) {
        const QString id = entry.section(QLatin1Char(';'), 0, 0);
        if (!m_company->person(id)) {
            MessageServer::sendError(c, request, 201);
            return;
        }
        if (group.memberIndex(id) < 0)
            group.members.append({id, QString(), 0});
    }
    const Company::Group &added = m_company->addGroup(group);
    const QString id = added.id;
    c->send(MessageServer::replyTo(request, {QString::number(kind), added.name, added.id,
                                             QString::number(added.created)}));
    // The group did not exist before, so the watcher gets an empty one as the earlier state and
    // finds the new group by its id.
    if (m_groupWatcher)
        m_groupWatcher(request.command(), c->userId(), Company::Group(), id);
}

// Handles the commands that change one group. Each case checks rights and values before its first
// change, returns early with an error, or breaks out to the shared reply and watcher call at the
// end.
void DirectoryService::handleGroupEdit(MessageConnection *c, const Packet &request)
{
    const quint16 command = request.command();
    // Parameter count by command, with the group id always first: two for 402, 403, 404 and 409,
    // four for 406, three for 456, and one for 407, 410 and 413, whose values travel as
    // properties.
    const int expected = command == 403 || command == 402 || command == 404 || command == 409 ? 2
        : command == 406 ? 4
        : command == 456 ? 3
        : 1;
    QStringList p;
    if (!MessageServer::parametersOf(c, request, expected, &p))
        return;
    Company::Group *group = memberGroup(c, request, p.at(0));
    if (!group)
        return;
    // A full copy for the watcher, taken before any change. Leaving or disbanding can delete the
    // stored group, so after the switch only this copy and the answer may be used, not the group
    // pointer.
    const Company::Group before = *group;
    const bool owner = group->ownerId == c->userId();
    const bool manager = owner || group->members.at(group->memberIndex(c->userId())).role == 1;
    // Discussions have no owner rights: everyone may rename them.
    const bool mayEdit = manager || group->kind == 2;
    auto deny = [&] { MessageServer::sendError(c, request, 912); };

    QStringList answer{group->id};
    switch (command) {
    case 402: // leave
        // The owner of a group or team cannot leave while others remain; ownership has to be
        // passed on with 407 first. An owner who is the last member may leave, and the emptied
        // group is then removed.
        if (owner && group->kind != 2 && group->members.size() > 1)
            return deny();
        group->members.removeAt(group->memberIndex(c->userId()));
        if (group->members.isEmpty())
            m_company->removeGroup(group->id);
        break;
    case 403: // rename
        if (!mayEdit)
            return deny();
        group->name = p.at(1);
        answer.append(p.at(1));
        break;
    case 404: // disband
        // Disbanding is for the owner alone, in discussions too; administrators are not enough.
        if (!owner)
            return deny();
        m_company->removeGroup(group->id);
        break;
    case 406: { // name, numbers and description
        bool ok1 = false;
        bool ok2 = false;
        const int flag1 = p.at(2).toInt(&ok1);
        const int flag2 = p.at(3).toInt(&ok2);
        // Rights are tested before the parsed numbers, so someone who may not edit gets 912 even
        // if the numbers are bad as well.
        if (!mayEdit)
            return deny();
        if (!ok1 || !ok2)
            return MessageServer::sendError(c, request, 201);
        group->name = p.at(1);
        group->flag1 = flag1;
        group->flag2 = flag2;
        group->description = text(request, "Desc");
        break;
    }
    case 407: { // new owner
        const QString newOwner = text(request, "owid");
        if (!owner)
            return deny();
        // The new owner must already be a member and belong to this site. The former owner stays
        // in the group with an unchanged role.
        if (group->memberIndex(newOwner) < 0 || text(request, "owssid") != m_company->siteId())
            return MessageServer::sendError(c, request, 201);
        group->ownerId = newOwner;
        break;
    }
    case 409: { // administrators
        if (!owner)
            return deny();
        if (p.at(1) != QLatin1String("0") && p.at(1) != QLatin1String("1"))
            return MessageServer::sendError(c, request, 201);
        const QStringList users = listOf(text(request, "users"));
        // All users are checked first, so an unknown one refuses the request before any role has
        // changed. After that "1" makes them administrators and "0" takes the role away.
        for (const QString &id : users) {
            if (group->memberIndex(id) < 0)
                return MessageServer::sendError(c, request, 201);
        }
        for (const QString &id : users)
            group->members[group->memberIndex(id)].role = p.at(1).toInt();
        answer.append(p.at(1));
        break;
    }
    case 410: // picture
        if (!mayEdit)
            return deny();
        group->picture = text(request, "pic");
        break;
    case 413: // notice
        // Stricter than renaming: ordinary members of a discussion may change its name or picture,
        // but not its notice.
        if (!manager)
            return deny();
        if (text(request, "aenflag") != QLatin1String("0"))
            return MessageServer::sendError(c, request, 201);
        group->notice = text(request, "notice");
        break;
    case 456: { // card of a member
        const int index = group->memberIndex(p.at(1));
        if (index < 0)
            return MessageServer::sendError(c, request, 201);
        // Members may set their own card; changing somebody else's takes the owner or an
        // administrator.
        if (p.at(1) != c->userId() && !manager)
            return deny();
        group->members[index].card = p.at(2);
        answer = p;
        break;
    }
    }
    c->send(MessageServer::replyTo(request, answer));
    if (m_groupWatcher)
        m_groupWatcher(command, c->userId(), before, before.id);
}

void DirectoryService::handleMutedGroups(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 1, &p))
        return;
    // The "data" property has to be present, but its content is not examined.
    if (p.at(0) != QLatin1String("0") || !request.hasProperty(QStringLiteral("data"))) {
        MessageServer::sendError(c, request, 201);
        return;
    }
    // No group is muted on the server side.
    Packet reply = MessageServer::replyTo(request, {QStringLiteral("0")});
    reply.addProperty(QStringLiteral("data"), QString());
    c->send(reply);
}

void DirectoryService::handleGroupNotice(MessageConnection *c, const Packet &request)
{
    const Company::Group *group = requestedGroup(c, request);
    if (!group)
        return;
    Packet reply = MessageServer::replyTo(request, {group->id});
    reply.addProperty(QStringLiteral("notice"), group->notice);
    c->send(reply);
}

void DirectoryService::handleMemberList(MessageConnection *c, const Packet &request)
{
    const Company::Group *group = requestedGroup(c, request);
    if (!group)
        return;
    Packet reply = MessageServer::replyTo(request, {group->id});
    MessageServer::setDocument(reply, CompanyDocuments::memberList(*group));
    c->send(reply);
}

// Adds members for 417 and removes them for 418. Any member may invite, while removal has its own
// check of rights further down.
void DirectoryService::handleGroupMembers(MessageConnection *c, const Packet &request)
{
    const bool invite = request.command() == 417;
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 2, &p))
        return;
    Company::Group *group = memberGroup(c, request, p.at(0));
    if (!group)
        return;
    const Company::Group before = *group;
    if (text(request, "ssids") != m_company->siteId()) {
        MessageServer::sendError(c, request, 201);
        return;
    }
    const QStringList entries = listOf(text(request, "ssid1_userinfos"));
    QStringList ids;
    for (const QString &entry : entries) {
        const QString id = entry.section(QLatin1Char(';'), 0, 0);
        // An invited user has to be known to the company, a removed one has to be in the group.
        // The loop finishes before anything changes, so one bad entry refuses the whole list.
        const bool fits = invite ? m_company->person(id) != nullptr : group->memberIndex(id) >= 0;
        if (!fits) {
            MessageServer::sendError(c, request, 201);
            return;
        }
        ids.append(id);
    }
    // Removal is open to the owner, to administrators, and to every member of a discussion. The
    // member lookup cannot fail here, because memberGroup has already confirmed the asking user.
    if (!invite && group->ownerId != c->userId() && group->kind != 2
        && group->members.at(group->memberIndex(c->userId())).role != 1) {
        MessageServer::sendError(c, request, 912);
        return;
    }
    // Inviting a present member is silently skipped, and so is removing the owner; both still get
    // the normal reply. With owner A and member B, inviting B and C gives A, B, C, and removing A
    // and B from that leaves A and C.
    for (const QString &id : qAsConst(ids)) {
        if (invite && group->memberIndex(id) < 0)
            group->members.append({id, QString(), 0});
        else if (!invite && id != group->ownerId)
            group->members.removeAt(group->memberIndex(id));
    }
    c->send(MessageServer::replyTo(request, {group->id}));
    // Called after the reply, with the earlier state, so the watcher can compare it with the
    // stored group to see who joined or left.
    if (m_groupWatcher)
        m_groupWatcher(request.command(), c->userId(), before, before.id);
}
