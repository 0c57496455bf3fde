#ifndef COLLECTIONLISTDELEGATE_H
#define COLLECTIONLISTDELEGATE_H

#include <QSet>
#include <QStyledItemDelegate>

class PictureDecodeService;

// One favourite row: avatar, sender and date, then the summary, a picture
// thumbnail with the summary, or a file's icon, name and size. Every row is
// as high as the tallest of these needs, so none reaches into the next.
class Collection_list_delegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Thumbnails are decoded on pictures' worker.
    explicit Collection_list_delegate(PictureDecodeService &pictures, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Thumbnails are decoded once per path, on the worker: null until
    // thumbnailReady; a picture that lands on disk later is read again once
    // its path is forgotten.
    QPixmap thumbnail(const QString &path) const;
    void forgetThumbnail(const QString &path);

signals:
    void thumbnailReady(const QString &path);

private:
    void thumbnailDecoded(const QString &path, const QImage &image);

    PictureDecodeService &m_pictures;
    // Paths being decoded, and those that gave no picture: neither is asked
    // for again at every paint. At most the list's rows.
    mutable QSet<QString> m_decoding;
    QSet<QString> m_unreadable;
};

#endif // COLLECTIONLISTDELEGATE_H
