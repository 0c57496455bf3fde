#include "presencetracker.h"

#include "Data/Store/datalog.h"
#include "datamanager.h"
#include "organizationmanager.h"
#include "persondata.h"
#include "personnode.h"
#include "presencedocument.h"
#include "presencepoller.h"
#include "Network/commonsocket.h"
#include "Network/packet.h"

PresenceTracker::PresenceTracker(DataManager *manager)
    : QObject(manager)
    , m_manager(manager)
    , m_poller(new PresencePoller(this))
    , m_documents(new PresenceDocumentLoader([this](const PresenceEntry &entry) { applyEntry(entry); }, this))
    // Only a person's latest state matters: a newer notice replaces the one
    // waiting, and past the bound the oldest give way.
    , m_notices(this, {NoticesPerTurn, NoticesWaiting, NoticeBytesWaiting, PacedQueue<Notice>::PastBound::DropOldest},
                [](const Notice &notice) { return 2 * qint64(notice.id.size()); },
                [this](const Notice &notice) { applyNotice(notice); }, nullptr)
{
    m_notices.setKey([](const Notice &notice) { return QString::number(notice.terminal) + QLatin1Char('/') + notice.id; });
    m_notices.setLeftOutReport([](qint64 leftOut) {
        qCWarning(lcData) << "presence notices dropped, more than may wait:" << leftOut;
    });
    connect(m_poller, &PresencePoller::queryReady, this, &PresenceTracker::send);
    // A timer, not a posted call: the slices must let input and other timers
    // run between them.
    m_memberSliceTimer.setSingleShot(true);
    m_memberSliceTimer.setInterval(1);
    connect(&m_memberSliceTimer, &QTimer::timeout, this, &PresenceTracker::askMemberSlice);
    m_notices.setTurnHook([this] { nextNoticeTurn(); });
}

PresenceTracker::~PresenceTracker() = default;

void PresenceTracker::send(const QStringList &ids)
{
    m_manager->socket()->add0x0300Packet(ids.join(QLatin1Char(';')));
}

bool PresenceTracker::isOnlineCheckRunning() const
{
    return m_poller->isRunning();
}

void PresenceTracker::doOnlineCheckMission()
{
    m_poller->poll();
}

void PresenceTracker::setPresenceCode(const QString &id, int code)
{
    m_codes.insert(id, code);
}

bool PresenceTracker::takePresenceCode(const QString &id, int *code)
{
    const auto it = m_codes.find(id);
    if (it == m_codes.end())
        return false;
    if (code)
        *code = it.value();
    m_codes.erase(it);
    return true;
}

bool PresenceTracker::presenceCode(const QString &id, int *code) const
{
    const auto it = m_codes.constFind(id);
    if (it == m_codes.constEnd())
        return false;
    if (code)
        *code = it.value();
    return true;
}

void PresenceTracker::addOnlineCheck(const QStringList &ids)
{
    m_poller->add(ids);
}

void PresenceTracker::queueMembersPresence()
{
    // The ids as they are now: the map is rebuilt when a document comes,
    // and a queue that started over would repeat no one (they are marked).
    m_membersToAsk = m_manager->departmentMap().keys();
    m_membersDone = 0;
    m_asked.reserve(m_membersToAsk.size());
    askMemberSlice();
}

void PresenceTracker::askMemberSlice()
{
    const int end = qMin(m_membersToAsk.size(), m_membersDone + MemberSlice);
    QStringList ids;
    for (; m_membersDone < end; ++m_membersDone) {
        const QString &id = m_membersToAsk.at(m_membersDone);
        if (m_asked.contains(id))
            continue;
        if (PersonData *record = m_manager->findPersonData(id)) {
            if (record->isOnlineQueued())
                continue;
            record->setOnlineQueued(true);
        }
        m_asked.insert(id);
        ids.append(id);
    }
    m_poller->addMembers(ids);
    if (m_membersDone < m_membersToAsk.size()) {
        m_memberSliceTimer.start();
        return;
    }
    m_membersToAsk.clear();
    m_membersDone = 0;
}

void PresenceTracker::setOwnPresence(int wireState)
{
    PersonData *record = m_manager->ownNode() ? m_manager->ownNode()->personData() : nullptr;
    if (!record)
        return;
    const bool wasOffline = record->state() == PersonData::Offline;
    record->updateState(PersonData::stateOfWire(wireState), 1);
    const bool isOffline = record->state() == PersonData::Offline;
    if (wasOffline != isOffline)
        countOnline(record->id(), isOffline ? -1 : 1);
}

void PresenceTracker::reloadPersonsState()
{
    QStringList ids;
    for (auto it = m_manager->personRegistry().cbegin(); it != m_manager->personRegistry().cend(); ++it) {
        if (!it.value())
            continue;
        it.value()->setOnlineQueued(true);
        ids.append(it.key());
    }
    addOnlineCheck(ids);
    // Members without a record lost their presence with the connection too.
    queueMembersPresence();
}

void PresenceTracker::offLineAllPerson()
{
    const QMap<QString, PersonData *> persons = m_manager->personRegistry();
    for (PersonData *record : persons) {
        if (record)
            record->clearState();
    }
    m_codes.clear();
    m_asked.clear();
    m_memberSliceTimer.stop();
    m_membersToAsk.clear();
    m_membersDone = 0;
    m_poller->clearMembers();
    // Notices and documents of the session that ended no longer hold.
    m_notices.clear();
    m_documents->cancel();
    m_heldReminder.clear();
    if (m_manager->organizationManager())
        m_manager->organizationManager()->offlineAllPersons();
}

void PresenceTracker::countOnline(const QString &userId, int delta)
{
    if (!m_manager->organizationManager())
        return;
    for (const QString &department : m_manager->departmentsOf(userId))
        m_manager->organizationManager()->addOnline(department, delta);
}

void PresenceTracker::handleDocument(Packet *packet)
{
    m_documents->load(packet->document());
}

bool PresenceTracker::isApplyingDocuments() const
{
    return m_documents->isBusy();
}

bool PresenceTracker::isListed(const QString &id) const
{
    return m_manager->departmentMap().contains(id);
}

void PresenceTracker::applyEntry(const PresenceEntry &entry)
{
    const QString &id = entry.id;
    if (PersonData *record = m_manager->findPersonData(id)) {
        const bool wasOffline = record->state() == PersonData::Offline;
        if (entry.desktop >= 0)
            record->updateState(PersonData::stateOfWire(entry.desktop), 1);
        if (entry.other >= 0)
            record->updateState(PersonData::stateOfWire(entry.other), 4);
        const bool isOffline = record->state() == PersonData::Offline;
        if (wasOffline != isOffline)
            countOnline(id, isOffline ? -1 : 1);
        return;
    }
    // A code waits for a record only where the directory can make one: an
    // id it does not list would be kept for nobody.
    if (!isListed(id))
        return;
    const int old = m_codes.value(id, 0);
    const int code = qMax(entry.desktop, 0) * 10 + qMax(entry.other, 0);
    m_codes.insert(id, code);
    if ((old == 0) != (code == 0))
        countOnline(id, code == 0 ? -1 : 1);
}

void PresenceTracker::handleNotice(Packet *packet)
{
    if (packet->parameterCount(QLatin1Char(' ')) + 1 < 5)
        return;
    m_notices.add({packet->parameterAt(1), packet->parameterAt(0).toInt(), packet->parameterAt(4).toInt()});
}

void PresenceTracker::nextNoticeTurn()
{
    m_remindedThisTurn = 0;
    // Told only while still true.
    const QString held = std::exchange(m_heldReminder, QString());
    const PersonData *record = held.isEmpty() ? nullptr : m_manager->findPersonData(held);
    if (record && record->state() != PersonData::Offline)
        remind(held);
}

void PresenceTracker::applyNotice(const Notice &notice)
{
    const QString &id = notice.id;
    const PersonData::PersonState state = PersonData::stateOfWire(notice.wireState);
    // A record for an id the directory neither holds nor lists would be
    // one more for every made-up id a server sends; the user's own reminder
    // list may name someone beyond them.
    if (!m_manager->findPersonData(id) && !isListed(id) && !(m_reminderCheck && m_reminderCheck(id)))
        return;
    PersonData *record = m_manager->bareRecord(id);
    const PersonData::PersonState before = record->state();
    const bool cameOnline = state != PersonData::Offline && before == PersonData::Offline;
    record->updateState(state, notice.terminal);
    const PersonData::PersonState after = record->state();
    if ((before == PersonData::Offline) != (after == PersonData::Offline))
        countOnline(id, after == PersonData::Offline ? -1 : 1);
    if (cameOnline && !m_manager->isOwnUser(id) && m_reminderCheck && m_reminderCheck(id))
        remind(id);
}

void PresenceTracker::remind(const QString &userId)
{
    // A reminder told counts until the next turn, which one held waits for.
    m_notices.scheduleTurn();
    if (m_remindedThisTurn < RemindersPerTurn) {
        ++m_remindedThisTurn;
        emit onlineReminder(userId);
        return;
    }
    m_heldReminder = userId;
}
