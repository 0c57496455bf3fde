#ifndef ADDGROUPFROMORGDELEGATE_H
#define ADDGROUPFROMORGDELEGATE_H

#include <QRect>
#include <QStringList>
#include <QStyledItemDelegate>

// Paints a picker row: avatar, elided name and an add (or, in remove mode, a
// remove) mark at the right end, exactly where the picker's views take the
// press that picks or unpicks the row.
class AddGroupFromOrgDelegate : public QStyledItemDelegate
{
public:
    explicit AddGroupFromOrgDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where the mark is drawn, and the slightly larger square that takes the
    // press; both from a row's rectangle.
    static QRect markRect(const QRect &row);
    static QRect pressSquare(const QRect &row);

    // Set by the owner right after construction.
    void setSelfAddable(bool on) { m_selfAddable = on; }
    void setDepartmentIcon(bool on) { m_departmentIcon = on; }
    void setRemoveMode(bool on) { m_removeMode = on; }
    void setFixedKeys(const QStringList &keys) { m_fixedKeys = keys; }
    void setOwnId(const QString &id) { m_ownId = id; }

    bool m_selfAddable = true;    // the own row shows the add mark
    bool m_departmentIcon = false;
    bool m_removeMode = false;
    QStringList m_fixedKeys;      // person rows that show no remove mark
    QString m_ownId;
};

#endif // ADDGROUPFROMORGDELEGATE_H
