#ifndef RECENTCONTACTDELEGATE_H
#define RECENTCONTACTDELEGATE_H

#include <QDateTime>
#include <QStyledItemDelegate>

// Paints a row of the conversation list: avatar, name and time of the newest
// message above, its text and the unread badge below; pinned rows on grey
// with a blue corner.
class RecentContactDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit RecentContactDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // The time shown for a message of that time, seen at now.
    static QString timeText(const QDateTime &time, const QDateTime &now);
};

#endif // RECENTCONTACTDELEGATE_H
