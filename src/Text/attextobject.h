#ifndef ATTEXTOBJECT_H
#define ATTEXTOBJECT_H

#include <QObject>
#include <QTextObjectInterface>

// Draws a mention in the input box: "@" and the member's name in blue.
class AtTextObject : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit AtTextObject(QObject *parent = nullptr);

    // What a mention reads as outside the input box: "@" and the name, the
    // second field of a body's "at" text ("id;name"); only "@" without one.
    static QString displayText(const QString &elementText);

    QSizeF intrinsicSize(QTextDocument *document, int position, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int position,
                    const QTextFormat &format) override;
};

#endif // ATTEXTOBJECT_H
