#ifndef ORGANIZATIONPROXYMODEL_H
#define ORGANIZATIONPROXYMODEL_H

#include <QPointer>
#include <QSortFilterProxyModel>

class OrgDepNode;
class OrganizationModel;
class QItemSelectionModel;

// Orders and filters an organisation tree for a view: colleagues before or
// after sub-departments, online colleagues first, offline ones hidden on
// request; and decides which colleague rows are drawn large.
class organizationProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    enum icon_state {
        CurrentLarge = 0, // only the current row large
        AllLarge = 1,
        AllSmall = 2      // also any value it does not know
    };

    explicit organizationProxyModel(QObject *parent = nullptr);

    // Not owned; its current row is the large one in CurrentLarge mode.
    void setSelectionModel(QItemSelectionModel *selectionModel);
    QItemSelectionModel *selectionModel() const { return m_selectionModel; }
    void setIconState(int state);
    int iconState() const { return m_iconState; }
    // true hides offline colleagues.
    void setShowOnline(bool hide);
    bool hidesOffline() const { return m_hideOffline; }
    // Online colleagues before offline ones; the server may turn it off.
    void setOnlineFirst(bool onlineFirst);
    bool onlineFirst() const { return m_onlineFirst; }
    void setPersonFirst(bool personFirst);
    bool personFirst() const { return m_personFirst; }

    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

public slots:
    void onCurrentChanged(const QModelIndex &current, const QModelIndex &previous);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    bool isLarge(const QModelIndex &index) const;
    // The department a source index shows, when the source is the
    // organisation's model; null otherwise.
    const OrgDepNode *departmentAt(const QModelIndex &sourceIndex) const;

    bool m_hideOffline = false;
    bool m_personFirst = true;
    bool m_onlineFirst = true;
    QPointer<QItemSelectionModel> m_selectionModel;
    QPointer<const OrganizationModel> m_organization;
    int m_iconState = CurrentLarge;
};

#endif // ORGANIZATIONPROXYMODEL_H
