// Draws the small control pictures into resources/images/:
//   Main/arrow_normal_normal.png (5 x 9, closed tree branch),
//   Main/arrow_expand_normal.png, arrow_expand_sel.png (9 x 5, open tree
//     branch and the bulk view's screenshot menu arrow, at rest and active),
//   Tool/min_window_{normal,hover,press}.png, close_window_{normal,hover,press}.png
//     (24 x 24 title-bar buttons),
//   Tool/menu_collection_normal.png, menu_collection_pressed.png (18 x 4,
//     three dots: the favourites window's menu button),
//   Tool/invitemem_press.png (16 x 16, a person with a plus: "Select Contact"),
//   Chat/forward_btn_down.png, download_btn_move.png (22 x 22, the bulk
//     view's "forward" and "DownLoad"),
//   Chat/alert.png (48 x 48, the failure mark of an own message).
//
// Build and run from the project folder:
//   g++ -std=c++17 -fPIC tools/draw_control_images.cpp -o /tmp/draw_control_images \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/draw_control_images resources/images

#include "drawingkit.h"

#include <QGuiApplication>
#include <QPolygonF>

namespace {

using namespace drawingkit;

const QColor Grey(0x7a, 0x84, 0x92);
const QColor Blue(0x1a, 0x8f, 0xe3);
const QColor DarkBlue(0x0b, 0x5f, 0xa5);
const QColor Red(0xe0, 0x40, 0x3a);

QPolygonF poly(std::initializer_list<QPointF> points)
{
    return QPolygonF(QVector<QPointF>(points));
}

QImage triangle(int width, int height, const QPolygonF &points, const QColor &color)
{
    QImage image = canvas(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(points);
    return image;
}

QImage closedBranch()
{
    return triangle(5, 9, poly({QPointF(0.5, 0.5), QPointF(4.8, 4.5), QPointF(0.5, 8.5)}), Grey);
}

QImage openBranch(const QColor &color)
{
    return triangle(9, 5, poly({QPointF(0.5, 0.5), QPointF(8.5, 0.5), QPointF(4.5, 4.8)}), color);
}

// Title-bar buttons: a bare glyph at rest, on a rounded square when hovered or pressed.
QImage titleButton(bool close, const QColor &back, const QColor &glyph)
{
    QImage image = canvas(24, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (back.isValid()) {
        p.setPen(Qt::NoPen);
        p.setBrush(back);
        p.drawRoundedRect(QRectF(1, 1, 22, 22), 3, 3);
    }
    p.setPen(roundPen(glyph, 1.6));
    if (close) {
        p.drawLine(QPointF(7.5, 7.5), QPointF(16.5, 16.5));
        p.drawLine(QPointF(16.5, 7.5), QPointF(7.5, 16.5));
    } else {
        p.drawLine(QPointF(7, 12.5), QPointF(17, 12.5));
    }
    return image;
}

QImage threeDots(const QColor &color)
{
    QImage image = canvas(18, 4);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (qreal x : {3.0, 9.0, 15.0})
        p.drawEllipse(QPointF(x, 2), 1.8, 1.8);
    return image;
}

QImage personWithPlus()
{
    QImage image = canvas(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Blue);
    p.drawEllipse(QPointF(6, 4.5), 3, 3);
    QPainterPath body;
    body.moveTo(0.5, 15);
    body.cubicTo(0.5, 9, 11.5, 9, 11.5, 15);
    body.closeSubpath();
    p.drawPath(body);
    p.setPen(roundPen(DarkBlue, 1.6));
    p.drawLine(QPointF(13, 3), QPointF(13, 9));
    p.drawLine(QPointF(10, 6), QPointF(16, 6));
    return image;
}

QImage forwardArrow()
{
    QImage image = canvas(22, 22);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(roundPen(Blue, 2));
    p.setBrush(Qt::NoBrush);
    // A curved shaft that leaves the lower left and points right.
    QPainterPath shaft;
    shaft.moveTo(4, 18);
    shaft.cubicTo(4, 11, 8, 8.5, 17, 8.5);
    p.drawPath(shaft);
    p.drawPolyline(poly({QPointF(12.5, 4), QPointF(17.5, 8.5), QPointF(12.5, 13)}));
    return image;
}

QImage downloadArrow()
{
    QImage image = canvas(22, 22);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(roundPen(Blue, 2));
    p.drawLine(QPointF(11, 3), QPointF(11, 14));
    p.drawPolyline(poly({QPointF(6.5, 9.5), QPointF(11, 14), QPointF(15.5, 9.5)}));
    p.drawPolyline(poly({QPointF(3.5, 14.5), QPointF(3.5, 18.5), QPointF(18.5, 18.5), QPointF(18.5, 14.5)}));
    return image;
}

// A red disc with an exclamation mark, drawn as shapes so no font is needed.
QImage failureMark()
{
    QImage image = canvas(48, 48);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Red);
    p.drawEllipse(QRectF(2, 2, 44, 44));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(21, 10, 6, 20), 3, 3);
    p.drawEllipse(QPointF(24, 36.5), 3.4, 3.4);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources/images");
    const QString main = root + QStringLiteral("/Main");
    const QString tool = root + QStringLiteral("/Tool");
    const QString chat = root + QStringLiteral("/Chat");

    bool ok = save(closedBranch(), main, "arrow_normal_normal.png");
    ok = save(openBranch(Grey), main, "arrow_expand_normal.png") && ok;
    ok = save(openBranch(Blue), main, "arrow_expand_sel.png") && ok;

    const QColor glyph(0x55, 0x5d, 0x68);
    ok = save(titleButton(false, QColor(), glyph), tool, "min_window_normal.png") && ok;
    ok = save(titleButton(false, QColor(0xe3, 0xe6, 0xea), glyph), tool, "min_window_hover.png") && ok;
    ok = save(titleButton(false, QColor(0xc9, 0xce, 0xd4), glyph), tool, "min_window_press.png") && ok;
    ok = save(titleButton(true, QColor(), glyph), tool, "close_window_normal.png") && ok;
    ok = save(titleButton(true, Red, Qt::white), tool, "close_window_hover.png") && ok;
    ok = save(titleButton(true, QColor(0xb0, 0x2a, 0x25), Qt::white), tool, "close_window_press.png") && ok;

    ok = save(threeDots(Grey), tool, "menu_collection_normal.png") && ok;
    ok = save(threeDots(Blue), tool, "menu_collection_pressed.png") && ok;
    ok = save(personWithPlus(), tool, "invitemem_press.png") && ok;

    ok = save(forwardArrow(), chat, "forward_btn_down.png") && ok;
    ok = save(downloadArrow(), chat, "download_btn_move.png") && ok;
    ok = save(failureMark(), chat, "alert.png") && ok;
    return ok ? 0 : 1;
}
