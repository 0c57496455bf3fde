#ifndef GUITEXTOBJECT_H
#define GUITEXTOBJECT_H

#include <QObject>
#include <QTextObjectInterface>

// Draws the animated objects (type 0x1001) of the text browsers: the current
// frame of the movie or frame player the object's character holds, scaled to
// the object.
class GuiTextObject : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit GuiTextObject(QObject *parent = nullptr);

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;
};

#endif // GUITEXTOBJECT_H
