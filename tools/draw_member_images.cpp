// Draws the role badges of the group member list into resources/images/Chat/:
// one strip of 22 by 15 pixels, the owner's crown on the left half and the
// administrator's shield on the right. Everything is drawn here, so the image
// is the project's own.
//
// Build and run from the project folder:
//   g++ -std=c++17 -fPIC tools/draw_member_images.cpp -o /tmp/draw_member_images \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/draw_member_images resources/images/Chat

#include "drawingkit.h"

#include <QGuiApplication>

namespace {

using namespace drawingkit;

QImage badges()
{
    QImage image = canvas(22, 15);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    // Owner: a golden crown.
    p.setBrush(QColor(0xf2, 0xb0, 0x1e));
    QPainterPath crown;
    crown.moveTo(0.5, 11.5);
    crown.lineTo(0.5, 4.0);
    crown.lineTo(3.0, 7.0);
    crown.lineTo(5.5, 2.5);
    crown.lineTo(8.0, 7.0);
    crown.lineTo(10.5, 4.0);
    crown.lineTo(10.5, 11.5);
    crown.closeSubpath();
    p.drawPath(crown);

    // Administrator: a blue shield.
    p.setBrush(QColor(0x2f, 0x8f, 0xe0));
    QPainterPath shield;
    shield.moveTo(16.5, 2.0);
    shield.lineTo(21.5, 4.0);
    shield.cubicTo(21.5, 9.0, 19.5, 12.0, 16.5, 13.5);
    shield.cubicTo(13.5, 12.0, 11.5, 9.0, 11.5, 4.0);
    shield.closeSubpath();
    p.drawPath(shield);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources/images/Chat");
    return save(badges(), folder + QStringLiteral("/group_manager.png")) ? 0 : 1;
}
