// Draws the picture viewer's page buttons into resources/images/Tool/:
// preview_previous.png and preview_next.png with their _hover and _press
// variants, 48 x 48: a round dark button with a white chevron.
//
// Build and run from the project folder:
//   g++ -std=c++17 -fPIC tools/draw_viewer_images.cpp -o /tmp/draw_viewer_images \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/draw_viewer_images resources/images

#include "drawingkit.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace {

using namespace drawingkit;

QImage pageButton(bool next, int alpha)
{
    const int canvasSide = 192;
    QImage image = canvas(canvasSide, canvasSide);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, alpha));
    p.drawEllipse(QRectF(8, 8, 176, 176));
    QPainterPath chevron;
    const qreal tip = next ? 120 : 72;
    const qreal back = next ? 80 : 112;
    chevron.moveTo(back, 56);
    chevron.lineTo(tip, 96);
    chevron.lineTo(back, 136);
    p.setPen(roundPen(Qt::white, 18));
    p.setBrush(Qt::NoBrush);
    p.drawPath(chevron);
    p.end();
    return image.scaled(48, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s IMAGES_FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + QLatin1String("/Tool");
    bool ok = true;
    for (bool next : {false, true}) {
        const char *base = next ? "preview_next" : "preview_previous";
        ok &= save(pageButton(next, 110), folder + QStringLiteral("/%1.png").arg(QLatin1String(base)));
        ok &= save(pageButton(next, 170), folder + QStringLiteral("/%1_hover.png").arg(QLatin1String(base)));
        ok &= save(pageButton(next, 230), folder + QStringLiteral("/%1_press.png").arg(QLatin1String(base)));
    }
    return ok ? 0 : 1;
}
