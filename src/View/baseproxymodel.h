#ifndef BASEPROXYMODEL_H
#define BASEPROXYMODEL_H

#include <QSortFilterProxyModel>

// Passes a contacts or group model through unchanged, except that only
// department rows have children and row heights follow the avatar mode.
class baseProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit baseProxyModel(QObject *parent = nullptr);

    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // An organizationProxyModel::icon_state: 1 makes non-department rows 60
    // pixels high, anything else 28.
    int m_rowMode = 1;
    void setRowMode(int mode) { m_rowMode = mode; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const override;
};

#endif // BASEPROXYMODEL_H
