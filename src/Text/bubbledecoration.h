#ifndef BUBBLEDECORATION_H
#define BUBBLEDECORATION_H

#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QMap>
#include <QRectF>
#include <QString>

class PersonDirectory;
class QPainter;
class QTextFrame;
class QTextFrameFormat;
class StyleFrameData;

// Paints a message frame of the chat view in place of a border: the bubble
// with its tail, avatar and group name, state marks, the "Sign" badge, tip
// icons, the divider's rules and the fixed parts of file and voice cards.
class BubbleDecoration
{
    Q_DECLARE_TR_FUNCTIONS(QObject)

public:
    // Names and avatars of senders come from people, when there are any.
    static void paint(QPainter *painter, QTextFrame *frame, const StyleFrameData *data, const QRectF &clip,
                      const QRectF &rect, bool group, const QMap<QString, QString> *nameMap,
                      PersonDirectory *people);

    // Width of a voice bubble's content for a clip of so many seconds.
    static int voiceWidth(int seconds);

    // The font of a sender's name above a group bubble: a step below the
    // application font, never under the smallest size the platform still
    // reads. base gives the family and style.
    static QFont senderNameFont(const QFont &base, const QFont &application, const QFont &smallestReadable);
    // The platform's smallest readable font. A desktop theme that names none
    // leaves Qt's fallback, the font database's default, which can be larger
    // than the desktop's own font: then the desktop's font is the floor.
    static QFont smallestReadableFont();

    // Pictures are read once per path and kept.
    static QImage picture(const QString &path);

private:
    // The steps of paint: the state and signature marks beside the bubble,
    // the bubble, the sender's picture and name or the tip's icon.
    static void drawMarks(QPainter *painter, const QTextFrameFormat &format, const QFont &small, int side, qreal x,
                          qreal y, qreal w, qreal h);
    static void drawBubble(QPainter *painter, int side, qreal x, qreal y, qreal w, qreal h);
    static void drawSender(QPainter *painter, const QTextFrameFormat &format, int side, qreal x, qreal y, qreal w,
                           qreal h, bool group, const QMap<QString, QString> *nameMap, PersonDirectory *people);
};

#endif // BUBBLEDECORATION_H
