// Draws the program logo and the presence icons of the tray menu into
// resources/images/Main/. Everything is drawn here, so the images are the
// project's own.
//
// Build and run from the project folder:
//   g++ -std=c++17 -fPIC tools/draw_tray_images.cpp -o /tmp/draw_tray_images \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/draw_tray_images resources/images/Main

#include "drawingkit.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

using namespace drawingkit;

// Paints a square logo and five round status icons and saves them as PNG files in one folder. All
// measures are fractions of the side, so logo and state can draw at another size without new
// coordinates. The state function picks a glyph by its enum value and leaves most of the shapes to
// the shared helpers, which also supply the other status colours.
const QColor offlineColor(0x9a, 0xa3, 0xad);

// A rounded blue tile with a white speech bubble holding a "V".
QImage logo(int side)
{
    QImage image = canvas(side, side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, side, side);
    QLinearGradient gradient(0, 0, 0, side);
    gradient.setColorAt(0, QColor(0x2c, 0xbc, 0xff));
    gradient.setColorAt(1, QColor(0x00, 0x8e, 0xd8));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(tile, side * 0.22, side * 0.22);

    const QRectF body(side * 0.16, side * 0.18, side * 0.68, side * 0.54);
    p.setBrush(Qt::white);
    p.drawPath(speechBubble(body, side * 0.2, side * 0.30, QPointF(side * 0.24, side * 0.86),
                            side * 0.46));

    // The stroke reuses the gradient's lower colour. The letter's box is centred on the bubble's
    // body, at 0.50 across and 0.45 down.
    p.setPen(roundPen(QColor(0x00, 0x8e, 0xd8), side * 0.09));
    p.setBrush(Qt::NoBrush);
    QPainterPath v;
    v.moveTo(side * 0.36, side * 0.32);
    v.lineTo(side * 0.50, side * 0.58);
    v.lineTo(side * 0.64, side * 0.32);
    p.drawPath(v);
    return image;
}

enum Glyph { Check, Bar, Clock, Moon, Ring };

QImage state(int side, const QColor &color, Glyph glyph)
{
    QImage image = canvas(side, side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(side / 2.0, side / 2.0);
    const qreal r = side * 0.44;
    // Ring is an outline with a white middle, so it returns before the filled disc. Half the pen
    // width, 0.06 of the side, is taken off the radius so that the outer edge matches the other
    // icons: at 32, 12.16 + 1.92 = 14.08.
    if (glyph == Ring) {
        p.setPen(QPen(color, side * 0.12));
        p.setBrush(Qt::white);
        p.drawEllipse(c, r - side * 0.06, r - side * 0.06);
        return image;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(c, r, r);

    const qreal g = side * 0.22;
    // Set before the switch because bar and clockHands draw with the painter's current pen.
    p.setPen(roundPen(Qt::white, side * 0.12));
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case Check: {
        QPainterPath tick;
        tick.moveTo(c + QPointF(-g, 0));
        tick.lineTo(c + QPointF(-g * 0.25, g * 0.75));
        tick.lineTo(c + QPointF(g, -g * 0.6));
        p.drawPath(tick);
        break;
    }
    case Bar:
        bar(p, c, g);
        break;
    case Clock:
        clockHands(p, c, g);
        break;
    case Moon:
        // The bite is shifted up and to the right, so the crescent remains at the lower left. The
        // helper sets its own pen and brush, replacing those above.
        crescent(p, c, g * 1.1, QPointF(g * 0.6, -g * 0.5), g * 0.95, Qt::white);
        break;
    case Ring:
        break;
    }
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
    // Using &= still runs every save after a failure, so one run reports each file that could not
    // be written.
    ok &= save(logo(64), folder, "vel.png");
    ok &= save(state(32, onlineColor, Check), folder, "state_normal.png");
    ok &= save(state(32, busyColor, Bar), folder, "state_busy.png");
    ok &= save(state(32, awayColor, Clock), folder, "state_leave.png");
    ok &= save(state(32, doNotDisturbColor, Moon), folder, "state_quite.png");
    ok &= save(state(32, offlineColor, Ring), folder, "state_off.png");
    return ok ? 0 : 1;
}
