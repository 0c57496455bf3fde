// Draws the directory's default pictures and presence badges into
// resources/images/Main/. Everything is drawn here, so the images are the
// project's own.
//
// Build and run from the project folder:
//   g++ -std=c++17 -fPIC tools/draw_directory_images.cpp -o /tmp/draw_directory_images \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/draw_directory_images resources/images/Main

#include "drawingkit.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

using namespace drawingkit;

// Another terminal shows the online green.
const QColor otherTerminalColor = onlineColor;

// One badge: a coloured disc with a white rim and a white glyph, in a square
// cell of side s at x.
void drawBadge(QPainter &p, qreal x, qreal s, int kind)
{
    const QRectF cell(x, 0, s, s);
    const qreal rim = s / 10.0;
    const QRectF disc = cell.adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2);
    const QColor colors[] = {otherTerminalColor, awayColor, busyColor, doNotDisturbColor,
                             otherTerminalColor};
    p.setPen(QPen(Qt::white, rim));
    p.setBrush(colors[kind]);
    p.drawEllipse(disc);

    const QPointF c = cell.center();
    const qreal r = s * 0.28;
    p.setPen(roundPen(Qt::white, qMax<qreal>(1.0, s / 9.0)));
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case 1: // away: clock hands
        clockHands(p, c, r);
        break;
    case 2: // busy: bar
        bar(p, c, r);
        break;
    case 3: // do not disturb: crescent moon
        crescent(p, c, r, QPointF(r * 0.55, -r * 0.45), r * 0.85, Qt::white);
        break;
    case 4: { // another terminal: a phone
        const QRectF phone(c.x() - r * 0.55, c.y() - r, r * 1.1, r * 2);
        p.setPen(QPen(Qt::white, qMax<qreal>(0.8, s / 14.0)));
        p.drawRoundedRect(phone, r * 0.2, r * 0.2);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(c.x(), phone.bottom() - r * 0.3), r * 0.13, r * 0.13);
        break;
    }
    default: // cell 0, not shown: a plain dot
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(c, r * 0.4, r * 0.4);
        break;
    }
}

// Cells 0 to 4 from the left; the rest of the sheet stays empty.
QImage badgeSheet(int cell, int width)
{
    QImage image = canvas(width, cell);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int kind = 0; kind <= 4; ++kind)
        drawBadge(p, kind * cell, cell, kind);
    return image;
}

void fillTile(QPainter &p, int side, const QColor &top, const QColor &bottom)
{
    QLinearGradient gradient(0, 0, 0, side);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRect(0, 0, side, side);
}

// Head and shoulders centred at x, standing on the bottom edge.
void drawPerson(QPainter &p, qreal x, qreal side, qreal scale, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const qreal head = side * 0.17 * scale;
    const qreal headY = side - side * 0.58 * scale;
    p.drawEllipse(QPointF(x, headY), head, head);
    QPainterPath body;
    const qreal w = side * 0.30 * scale;
    const qreal top = headY + head * 1.35;
    body.moveTo(x - w, side);
    body.cubicTo(x - w, top, x + w, top, x + w, side);
    body.closeSubpath();
    p.drawPath(body);
}

QImage personPicture(int side)
{
    QImage image = canvas(side, side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    fillTile(p, side, QColor(0xb4, 0xc3, 0xd3), QColor(0x93, 0xa6, 0xba));
    drawPerson(p, side / 2.0, side, 1.0, Qt::white);
    return image;
}

QImage groupPicture(int side)
{
    QImage image = canvas(side, side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    fillTile(p, side, QColor(0x5b, 0xa0, 0xf2), QColor(0x3d, 0x7f, 0xd9));
    drawPerson(p, side * 0.66, side, 0.8, QColor(255, 255, 255, 170));
    drawPerson(p, side * 0.40, side, 0.95, Qt::white);
    return image;
}

QImage discussionPicture(int side)
{
    QImage image = canvas(side, side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    fillTile(p, side, QColor(0x3e, 0xc7, 0xb0), QColor(0x22, 0xa5, 0x8f));

    auto bubble = [&](const QRectF &rect, bool tailLeft, const QColor &color) {
        const qreal tx = tailLeft ? rect.left() + rect.width() * 0.22 : rect.right() - rect.width() * 0.22;
        const QPointF tip(tx + (tailLeft ? -side * 0.08 : side * 0.08), rect.bottom() + side * 0.11);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(speechBubble(rect, rect.height() * 0.4, tx - side * 0.06, tip, tx + side * 0.06));
    };
    bubble(QRectF(side * 0.14, side * 0.18, side * 0.50, side * 0.34), true, Qt::white);
    bubble(QRectF(side * 0.38, side * 0.44, side * 0.48, side * 0.32), false,
           QColor(255, 255, 255, 190));
    // Three dots in the front bubble.
    p.setBrush(QColor(0x22, 0xa5, 0x8f));
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(side * (0.28 + i * 0.11), side * 0.35), side * 0.035, side * 0.035);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QStringLiteral("resources/images/Main");
    QDir().mkpath(folder);
    bool ok = true;
    ok &= save(badgeSheet(16, 100), folder, "tree_state_large.png");
    ok &= save(badgeSheet(32, 200), folder, "tree_state_large2.png");
    ok &= save(badgeSheet(10, 100), folder, "tree_state_small.png");
    ok &= save(badgeSheet(20, 200), folder, "tree_state_small2.png");
    ok &= save(groupPicture(80), folder, "img_group.png");
    ok &= save(discussionPicture(80), folder, "search_talk.png");
    ok &= save(personPicture(40), folder, "tree_small_icon.png");
    ok &= save(personPicture(130), folder, "tree_big_icon.png");
    return ok ? 0 : 1;
}
