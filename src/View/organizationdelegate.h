#ifndef ORGANIZATIONDELEGATE_H
#define ORGANIZATIONDELEGATE_H

#include <QImage>
#include <QMap>
#include <QStyledItemDelegate>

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

    // Brand badges by brand id, as the directory keeps them.
    organizationDelegate(int mode, const QMap<QString, QImage> &brandImages, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    int mode() const { return m_mode; }
    // The text of a department row.
    QString departmentText(const QModelIndex &index) const;

private:
    void paintPerson(QPainter *painter, const QStyleOptionViewItem &option,
                     const QModelIndex &index, QColor color) const;

    int m_mode;
    const QMap<QString, QImage> &m_brandImages;
};

#endif // ORGANIZATIONDELEGATE_H
