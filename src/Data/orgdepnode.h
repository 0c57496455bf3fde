#ifndef ORGDEPNODE_H
#define ORGDEPNODE_H

#include "depnode.h"

#include <QPair>
#include <QString>
#include <QVector>

class PersonData;

// A department of the organisation tree. Its members stay (user id, order
// index) entries until they are needed, so a large organisation creates
// member nodes and person records only for what is shown.
class OrgDepNode : public DepNode
{
public:
    OrgDepNode(const QString &name, const QString &departmentId, BaseModel *model);
    ~OrgDepNode() override;

    const QString &departmentId() const { return m_departmentId; }
    int orderIndex() const { return m_orderIndex; }
    void setOrderIndex(int index) { m_orderIndex = index; }
    // Members of this department and of all departments below it.
    int memberCount() const { return m_memberCount; }
    int onlineCount() const { return m_onlineCount; }
    bool isLoaded() const { return m_loaded; }
    // Adds delta to this department's online counter and its ancestors',
    // repainting their rows.
    void addOnline(int delta);
    // No repaint: the caller resets every department at once.
    void resetOnline() { m_onlineCount = 0; }

    // Adds a member: a node at once for the signed-in user or once the
    // department is loaded, a pending entry otherwise.
    void addPersonInfo(const QString &userId, int orderIndex);
    // Turns the user's pending entry into a member node; null when there is
    // no such entry or the user has no name yet.
    PersonData *loadPerson(const QString &userId);

private:
    void countMember(bool online);

    QString m_departmentId;
    int m_orderIndex = 0;
    int m_memberCount = 0;
    int m_onlineCount = 0;
    bool m_loaded = false;
    QVector<QPair<QString, int>> m_pending;
};

#endif // ORGDEPNODE_H
