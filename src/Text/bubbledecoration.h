#ifndef BUBBLEDECORATION_H
#define BUBBLEDECORATION_H

#include <QCoreApplication>
#include <QImage>
#include <QMap>
#include <QRectF>
#include <QString>

class QPainter;
class QTextFrame;
class StyleFrameData;

// Paints a message frame of the chat view in place of a border: the bubble
// with its tail, avatar and group name, state marks, the "Sign" badge, tip
// icons, the divider's rules and the fixed parts of file and voice cards.
class BubbleDecoration
{
    Q_DECLARE_TR_FUNCTIONS(QObject)

public:
    static void paint(QPainter *painter, QTextFrame *frame, const StyleFrameData *data, const QRectF &clip,
                      const QRectF &rect, bool group, const QMap<QString, QString> *nameMap);

    // Width of a voice bubble's content for a clip of so many seconds.
    static int voiceWidth(int seconds);

    // Pictures are read once per path and kept.
    static QImage picture(const QString &path);
};

#endif // BUBBLEDECORATION_H
