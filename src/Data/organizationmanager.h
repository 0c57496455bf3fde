#ifndef ORGANIZATIONMANAGER_H
#define ORGANIZATIONMANAGER_H

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

class BaseModel;
class OrgDepNode;

// The organisation tree: departments and their members, shown by one model.
class OrganizationManager : public QObject
{
    Q_OBJECT

public:
    explicit OrganizationManager(QObject *parent = nullptr);
    ~OrganizationManager() override;

    BaseModel *model() const { return m_model; }
    OrgDepNode *root() const;

    // Every department known from the organisation document or the database.
    QMap<QString, OrgDepNode *> &departmentMap() { return m_departments; }
    // Null for an unknown id.
    OrgDepNode *departmentNode(const QString &id) const;

    // Applies an organisation document (kind 1 full, 0 incremental).
    void populate(const QByteArray &document, int kind);
    // Moves the online counter of the department and of its ancestors.
    void addOnline(const QString &departmentId, int delta);
    // Every counter back to 0, without repainting.
    void offlineAllPersons();

private:
    QMap<QString, OrgDepNode *> m_departments;
    BaseModel *m_model = nullptr;
};

#endif // ORGANIZATIONMANAGER_H
