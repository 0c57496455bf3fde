#ifndef EXPRESSIONDELEGATE_H
#define EXPRESSIONDELEGATE_H

#include <QStyledItemDelegate>

// Paints an emoticon cell as its picture alone, centred: at the size in
// item role FaceSizeRole when there is one, else at the view's icon size.
class ExpressionDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int FaceSizeRole = Qt::UserRole + 3;

    explicit ExpressionDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

#endif // EXPRESSIONDELEGATE_H
