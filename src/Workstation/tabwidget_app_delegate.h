#ifndef TABWIDGET_APP_DELEGATE_H
#define TABWIDGET_APP_DELEGATE_H

#include <QStyledItemDelegate>

// Paints an entry of the applications grid with its unread count in an
// orange badge at the top right corner (at most "999"). Every name is written
// in the grid's one font, on two lines where one is too narrow for it.
class tabWidget_app_delegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit tabWidget_app_delegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

#endif // TABWIDGET_APP_DELEGATE_H
