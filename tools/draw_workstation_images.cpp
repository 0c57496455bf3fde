// Draws the pictures of the search box and the directory panes: the
// magnifier of the search box, the department mark of search results and the
// placeholder picture of the detail pane. Everything is drawn here, so the
// images are the project's own.
//
// Build and run from the project folder:
//   g++ -std=c++17 -fPIC tools/draw_workstation_images.cpp -o /tmp/draw_workstation_images \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/draw_workstation_images resources/images

#include "drawingkit.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

using namespace drawingkit;

const QColor blue(0x00, 0x8e, 0xd8);
const QColor lightBlue(0x9a, 0xcb, 0xf0);
const QColor grey(0x8a, 0x93, 0x9d);

// A grey lens with a handle to the lower right.
QImage magnifier(int side)
{
    QImage image = canvas(side, side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = side * 0.11;
    p.setPen(QPen(grey, w, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QPointF centre(side * 0.42, side * 0.42);
    const qreal r = side * 0.28;
    p.drawEllipse(centre, r, r);
    p.setPen(QPen(grey, w * 1.3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(r * 0.72, r * 0.72), QPointF(side * 0.88, side * 0.88));
    return image;
}

// Three linked boxes: a department with two units below it.
QImage department(int side)
{
    QImage image = canvas(side, side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal box = side * 0.3;
    const QRectF top(side * 0.35, side * 0.08, box, box * 0.8);
    const QRectF left(side * 0.08, side * 0.62, box, box * 0.8);
    const QRectF right(side * 0.62, side * 0.62, box, box * 0.8);
    orgChart(p, blue, top, left, right, side * 0.5, side * 0.47, side * 0.06, side * 0.05);
    return image;
}

// A pale desk scene: a monitor with a speech bubble on it and a cup.
QImage placeholder(int width, int height)
{
    QImage image = canvas(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor pale(0xdf, 0xe8, 0xf0);
    const QColor mid(0xc3, 0xd4, 0xe3);

    p.setPen(Qt::NoPen);
    p.setBrush(pale);
    p.drawEllipse(QRectF(width * 0.08, height * 0.78, width * 0.84, height * 0.16));

    const QRectF screen(width * 0.2, height * 0.12, width * 0.6, height * 0.48);
    p.setBrush(mid);
    p.drawRoundedRect(screen, width * 0.04, width * 0.04);
    p.setBrush(Qt::white);
    p.drawRoundedRect(screen.adjusted(width * 0.03, width * 0.03, -width * 0.03, -width * 0.03),
                      width * 0.02, width * 0.02);
    p.setBrush(mid);
    p.drawRect(QRectF(width * 0.46, screen.bottom(), width * 0.08, height * 0.12));
    p.drawRoundedRect(QRectF(width * 0.34, height * 0.71, width * 0.32, height * 0.05), 4, 4);

    const QRectF body(width * 0.34, height * 0.22, width * 0.32, height * 0.2);
    p.setBrush(lightBlue);
    p.drawPath(speechBubble(body, width * 0.06, width * 0.40, QPointF(width * 0.37, height * 0.49),
                            width * 0.47));
    p.setBrush(Qt::white);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(width * (0.42 + 0.08 * i), body.center().y()), width * 0.022, width * 0.022);

    const QRectF cup(width * 0.76, height * 0.62, width * 0.1, height * 0.14);
    p.setBrush(lightBlue);
    p.drawRoundedRect(cup, 3, 3);
    p.setPen(QPen(lightBlue, width * 0.015));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(cup.right() - width * 0.02, cup.top() + height * 0.03, width * 0.05, height * 0.06));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <resources/images folder>\n", argv[0]);
        return 1;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    bool ok = save(magnifier(32), root + QStringLiteral("/Tool/search.png"));
    ok = save(department(40), root + QStringLiteral("/Work/search_deptment.png")) && ok;
    ok = save(placeholder(240, 200), root + QStringLiteral("/Main/Default.png")) && ok;
    return ok ? 0 : 1;
}
