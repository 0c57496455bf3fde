// Draws the add and remove marks of the member picker's rows: a blue circle
// with a plus into resources/images/Work/ and a grey circle with a minus into
// resources/images/Main/. Drawn at twice the 14-point size, for sharp
// high-density screens.
//
// Build and run from the project folder:
//   g++ -std=c++17 -fPIC tools/draw_picker_images.cpp -o /tmp/draw_picker_images \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/draw_picker_images resources/images

#include "drawingkit.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

using namespace drawingkit;

QImage mark(int side, const QColor &fill, bool plus)
{
    QImage image = canvas(side, side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = side / 2.0 - 1;
    const QPointF c(side / 2.0, side / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(c, r, r);
    p.setPen(roundPen(Qt::white, side / 7.0));
    const qreal arm = r * 0.5;
    p.drawLine(c - QPointF(arm, 0), c + QPointF(arm, 0));
    if (plus)
        p.drawLine(c - QPointF(0, arm), c + QPointF(0, arm));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources/images");
    QDir().mkpath(folder + QStringLiteral("/Work"));
    QDir().mkpath(folder + QStringLiteral("/Main"));
    bool ok = true;
    ok &= save(mark(28, QColor(0x3d, 0x8b, 0xe0), true), folder + QStringLiteral("/Work"),
               "addcontact_btn_normal.png");
    ok &= save(mark(28, QColor(0xa0, 0xa6, 0xad), false), folder + QStringLiteral("/Main"), "remove_item.png");
    return ok ? 0 : 1;
}
