#ifndef COLLECTIONLISTDELEGATE_H
#define COLLECTIONLISTDELEGATE_H

#include <QStyledItemDelegate>

// One favourite row: avatar, sender and date, then the summary, a picture
// thumbnail with the summary, or a file's icon, name and size. Every row is
// as high as the tallest of these needs, so none reaches into the next.
class Collection_list_delegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit Collection_list_delegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Thumbnails are decoded once per path; a picture that lands on disk
    // later is read again once its path is forgotten.
    static QPixmap thumbnail(const QString &path);
    static void forgetThumbnail(const QString &path);
};

#endif // COLLECTIONLISTDELEGATE_H
