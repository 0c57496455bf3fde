#ifndef ORGANIZATIONDELEGATE_H
#define ORGANIZATIONDELEGATE_H

#include <QPointer>
#include <QStyledItemDelegate>

class DataManager;

// Paints a directory row: a colleague with avatar, name, brand badges and
// note; a department with its name and, by the mode, its counts.
class organizationDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Bits of the mode.
    enum {
        ShowOnlineCount = 1,
        ShowMemberCount = 2,
        CountsInParentheses = 4
    };

    // The directory gives the brand badges.
    organizationDelegate(int mode, const DataManager *directory, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    int mode() const { return m_mode; }
    // The text of a department row.
    QString departmentText(const QModelIndex &index) const;

private:
    void paintPerson(QPainter *painter, const QStyleOptionViewItem &option,
                     const QModelIndex &index, QColor color) const;

    int m_mode;
    QPointer<const DataManager> m_directory;
};

#endif // ORGANIZATIONDELEGATE_H
