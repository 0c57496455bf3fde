// Draws the add tile of a bulk message's attachment list into
// resources/images/Chat/: attach_listadd_n.png (at rest) and
// attach_listadd_m.png (under the mouse), 54 x 54, a dashed rounded square
// with a plus.
//
// Build and run from the project folder:
//   g++ -std=c++17 -fPIC tools/draw_bulk_images.cpp -o /tmp/draw_bulk_images \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/draw_bulk_images resources/images

#include "drawingkit.h"

#include <QGuiApplication>

namespace {

using namespace drawingkit;

const int Side = 54;

QImage addTile(const QColor &edge, const QColor &fill)
{
    QImage image = canvas(Side, Side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPen dashed = roundPen(edge, 1.5);
    dashed.setStyle(Qt::DashLine);
    p.setPen(dashed);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(3.5, 3.5, Side - 7, Side - 7), 5, 5);
    p.setPen(roundPen(edge, 3));
    p.drawLine(QPointF(Side / 2.0, 16), QPointF(Side / 2.0, Side - 16));
    p.drawLine(QPointF(16, Side / 2.0), QPointF(Side - 16, Side / 2.0));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString folder = (argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources/images"))
        + QStringLiteral("/Chat");
    bool ok = save(addTile(QColor(0xa0, 0xa8, 0xb3), QColor(0xf7, 0xf8, 0xfa)), folder, "attach_listadd_n.png");
    ok = save(addTile(QColor(0x3a, 0x8e, 0xe6), QColor(0xe8, 0xf1, 0xfc)), folder, "attach_listadd_m.png") && ok;
    return ok ? 0 : 1;
}
