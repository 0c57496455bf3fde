#ifndef ORGDEPNODE_H
#define ORGDEPNODE_H

#include "depnode.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class PersonData;
struct PersonRow;

// A department of the organisation tree. Its members stay (user id, order
// index) entries until they are needed, so a large organisation creates
// member nodes and person records only for what is shown. The member and
// online counters include every department below.
class OrgDepNode : public DepNode
{
public:
    OrgDepNode(const QString &name, const QString &departmentId, BaseModel *model);
    ~OrgDepNode() override;

    const QString &departmentId() const { return m_departmentId; }
    int orderIndex() const { return m_orderIndex; }
    void setOrderIndex(int index) { m_orderIndex = index; }
    // The spellings of the name the department was made with, spelled when
    // first asked for: a large organisation's turn makes the nodes only.
    const QString &initials() const;
    // Stored initials: nothing is spelled for them.
    void setInitials(const QString &initials)
    {
        m_initials = initials;
        m_initialsKnown = true;
    }
    const QString &fullSpell() const;
    // A new name keeps the spellings of the old one.
    void setName(const QString &name)
    {
        initials();
        fullSpell();
        DepNode::setName(name);
    }

    int memberCount() const { return m_memberCount; }
    int onlineCount() const { return m_onlineCount; }
    bool isLoaded() const { return m_loaded; }
    int pendingCount() const { return m_pending.size(); }
    const QVector<QPair<QString, int>> &pendingMembers() const { return m_pending; }

    // Adds delta to this department's online counter and its ancestors',
    // repainting the rows a view can show.
    void addOnline(int delta);
    // No repaint: the caller resets every department at once.
    void resetOnline() { m_onlineCount = 0; }
    // Both counters back to 0 (the root, when the tree is rebuilt).
    void resetCounters();

    // Adds a member: a node at once for the signed-in user or once the
    // department is loaded, a pending entry otherwise. Nothing checks for a
    // member already listed.
    void addPersonInfo(const QString &userId, int orderIndex);
    // Attaches a sub-department; its counters add up to every ancestor.
    void addDep(DepNode *department);
    // Every sub-department of from attached behind this one's, in order.
    void addDepsOf(OrgDepNode *from);
    // Takes a sub-department out without deleting it; its counters leave
    // every ancestor.
    void takeDep(OrgDepNode *department);
    // Turns every pending entry into a member node; members without a name
    // are dropped. No model signal: the rows were counted already.
    void loadPersons();
    // Turns the user's pending entry into a member node; null when there is
    // no such entry or the user has no name yet.
    PersonData *loadPerson(const QString &userId);
    // Member node ids in list order, then pending ids.
    QStringList getPersonList() const;
    bool hasMember(const QString &userId) const;
    // Writes the memberships to vel_User_Relation.
    void savePersonList();
    void modifyPersonInfo(const QString &userId, int orderIndex);
    // Removes the user's first member node and first pending entry, and
    // lowers the counters by what went. False when the user was not listed.
    bool removePersonInfo(const QString &userId);

    bool hasChildren() const;
    int getPersonCount() const;
    int getChildCount() const;

    // Whether a member counts as online: by the shared record when there is
    // one, else by the presence code kept for users without a record.
    bool isMemberOnline(const QString &userId) const;

private:
    // Adds to the counters of this department and of every ancestor.
    void addCounts(int members, int online);
    // Shows a pending member, unless the user has no name yet; a user not
    // yet queued for a presence query is added to queued.
    // rows: read beforehand for records not registered yet (see
    // PersonNode::unknownRows); without them the member's row is read alone.
    PersonData *showMember(const QString &userId, int orderIndex, QStringList &queued,
                           const QHash<QString, PersonRow> *rows = nullptr);


    QString m_departmentId;
    mutable QString m_initials;
    mutable QString m_fullSpell;
    mutable bool m_initialsKnown = false;
    mutable bool m_fullSpellKnown = false;
    int m_orderIndex = 0;
    int m_memberCount = 0;
    int m_onlineCount = 0;
    bool m_loaded = false;
    QVector<QPair<QString, int>> m_pending;
};

#endif // ORGDEPNODE_H
