#ifndef RECENTCONTACTDELEGATE_H
#define RECENTCONTACTDELEGATE_H

#include <QDateTime>
#include <QRect>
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

    // Where a row's parts go and what they say, as paint draws them. Every
    // part stays within the row, whose right edge is the viewport's: a
    // scroll bar beside the list narrows the rows instead of covering them.
    struct RowLayout
    {
        QRect avatar;
        QRect time;
        QRect name;
        QRect text;
        QRect badge; // null without unread messages
        QString timeText;
        QString nameText;
        QString lastText;
        QString badgeText;
    };
    static RowLayout rowLayout(const QStyleOptionViewItem &option, const QModelIndex &index,
                               const QFontMetrics &metrics, const QDateTime &now);
};

#endif // RECENTCONTACTDELEGATE_H
