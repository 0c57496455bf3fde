#ifndef IMAGEOBJECTHANDLER_H
#define IMAGEOBJECTHANDLER_H

#include <QObject>
#include <QTextObjectInterface>

class QTextImageFormat;

// Sizes and draws the pictures of a document (QTextFormat::ImageObject):
// the document's image resource of the picture's name, else its file.
// Pictures read from files are kept as display-size copies only.
class ImageObjectHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit ImageObjectHandler(QObject *parent = nullptr);

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;

    static QImage image(QTextDocument *doc, const QTextImageFormat &format);
    static QSizeF displaySize(const QImage &image, const QTextImageFormat &format);
};

#endif // IMAGEOBJECTHANDLER_H
