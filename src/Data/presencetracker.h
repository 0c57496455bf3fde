#ifndef PRESENCETRACKER_H
#define PRESENCETRACKER_H

#include "pacedqueue.h"

#include <QMap>
#include <QObject>
#include <QQueue>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class DataManager;
class Packet;
class PresenceDocumentLoader;
class PresencePoller;
struct PresenceEntry;

// Users' presence: polls for it, applies the presence documents (817) and
// notices (802) to the person records, keeps the codes of users without a
// record and the departments' online counters, and tells when a user the
// reminder check names comes online.
class PresenceTracker : public QObject
{
    Q_OBJECT

public:
    explicit PresenceTracker(DataManager *manager);
    ~PresenceTracker() override;

    void setPresenceCode(const QString &id, int code);
    bool takePresenceCode(const QString &id, int *code);
    bool presenceCode(const QString &id, int *code) const;

    void addOnlineCheck(const QStringList &ids);
    void doOnlineCheckMission();
    bool isOnlineCheckRunning() const;
    void reloadPersonsState();
    void offLineAllPerson();
    // Queues every department member not asked yet, a slice per turn.
    void queueMembersPresence();
    // Members asked for at a time: a large company takes several turns.
    static constexpr int MemberSlice = 4000;
    bool isPresenceAsked(const QString &id) const { return m_asked.contains(id); }
    void setOwnPresence(int wireState);

    void setReminderCheck(std::function<bool(const QString &)> check) { m_reminderCheck = std::move(check); }
    bool hasReminderCheck() const { return bool(m_reminderCheck); }

    // Applies the document a slice per turn, a large one read on a worker
    // first; users the directory neither holds nor lists are passed over.
    void handleDocument(Packet *packet);
    bool isApplyingDocuments() const;
    // Applies the notice now, or after those waiting when this turn has
    // applied its share already.
    void handleNotice(Packet *packet);
    int waitingNotices() const { return m_notices.waiting(); }
    // Notices applied in one turn of the event loop; the rest follow, in
    // order, in the next. Each may repaint rows and count departments.
    static constexpr int NoticesPerTurn = 500;
    // What may wait for later turns: a notice per person and terminal, one
    // of a large company each.
    static constexpr int NoticesWaiting = 100 * NoticesPerTurn;
    static constexpr qint64 NoticeBytesWaiting = 8 * 1024 * 1024;
    // Colleagues coming online told in one turn: each replaces the last on
    // screen. Of those beyond, the newest is told in the next turn.
    static constexpr int RemindersPerTurn = 1;

signals:
    void onlineReminder(const QString &userId);

private:
    struct Notice
    {
        QString id;
        int wireState;
        int terminal;
    };
    void applyEntry(const PresenceEntry &entry);
    // The organisation lists the user: a record can be made for the id.
    bool isListed(const QString &id) const;
    void applyNotice(const Notice &notice);
    void nextNoticeTurn();
    void remind(const QString &userId);

    // Raises or lowers the online counters of the user's departments.
    void countOnline(const QString &userId, int delta);
    void send(const QStringList &ids);
    void askMemberSlice();

    DataManager *m_manager;
    PresencePoller *m_poller;
    PresenceDocumentLoader *m_documents;
    QMap<QString, int> m_codes;
    QSet<QString> m_asked;
    // The members the running queue goes through, and how far it got.
    QStringList m_membersToAsk;
    int m_membersDone = 0;
    QTimer m_memberSliceTimer;
    std::function<bool(const QString &)> m_reminderCheck;
    // Notices waiting for a later turn.
    PacedQueue<Notice> m_notices;
    int m_remindedThisTurn = 0;
    QString m_heldReminder;
};

#endif // PRESENCETRACKER_H
