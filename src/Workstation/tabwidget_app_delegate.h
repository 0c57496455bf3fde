#ifndef TABWIDGET_APP_DELEGATE_H
#define TABWIDGET_APP_DELEGATE_H

#include <QStyledItemDelegate>

// Paints an entry of the applications grid with its unread count in an
// orange badge at the top right corner (at most "999"); a long name is
// written smaller to fit the tile.
class tabWidget_app_delegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit tabWidget_app_delegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // A long name is written no smaller than this; one that still does not
    // fit is elided.
    static constexpr qreal MinNamePointSize = 7.0;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    // The option's font, smaller when the name does not fit on the tile's line.
    static void fitName(QStyleOptionViewItem *option);
};

#endif // TABWIDGET_APP_DELEGATE_H
