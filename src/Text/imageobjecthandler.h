#ifndef IMAGEOBJECTHANDLER_H
#define IMAGEOBJECTHANDLER_H

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTextObjectInterface>

class PictureDecodeService;
class QTextDocument;
class QTextImageFormat;

// Sizes and draws the pictures of a document (QTextFormat::ImageObject): the
// document's image resource of the picture's name. Bytes or a file named
// instead are never decoded here: a view's handler asks its pictures' worker
// (within twice the shown size, nothing past the pixel cap) and keeps the
// display-size copy as the resource; until then, and without a worker,
// nothing is drawn.
class ImageObjectHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit ImageObjectHandler(QObject *parent = nullptr);
    ImageObjectHandler(PictureDecodeService &pictures, QObject *parent);

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;

    // The decoded resource of the picture; null while it has none.
    static QImage image(QTextDocument *doc, const QTextImageFormat &format);
    static QSizeF displaySize(const QImage &image, const QTextImageFormat &format);

private:
    // Asks the worker for a picture the document holds no decoded copy of.
    void decodeLater(QTextDocument *doc, int position, const QTextImageFormat &format);

    PictureDecodeService *m_pictures = nullptr;
    // Names being decoded: asked once however often the layout looks.
    QSet<QString> m_decoding;
};

#endif // IMAGEOBJECTHANDLER_H
