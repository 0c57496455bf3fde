// Draws the pictures of the change-picture dialog: the two default avatars
// (85 x 85) and the crop selector's placeholder (419 x 313), which invites
// the user to upload a photo without any words, so it suits every language.
// Everything is drawn here, so the images are the project's own.
//
// Build and run from the project folder:
//   g++ -std=c++17 -fPIC tools/draw_profile_images.cpp -o /tmp/draw_profile_images \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/draw_profile_images resources/images

#include "drawingkit.h"

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

using namespace drawingkit;

// A head and shoulders on a soft background; long hair for the second one.
QImage avatar(const QColor &background, const QColor &shirt, const QColor &hair, bool longHair)
{
    const int side = 85;
    QImage image = canvas(side, side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, side);
    fill.setColorAt(0, background.lighter(115));
    fill.setColorAt(1, background);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0, 0, side, side), 8, 8);

    const QColor skin(0xf6, 0xd5, 0xb8);
    if (longHair) {
        p.setBrush(hair);
        QPainterPath back;
        back.addRoundedRect(QRectF(22, 18, 41, 50), 18, 18);
        p.drawPath(back);
    }
    // Shoulders.
    p.setBrush(shirt);
    QPainterPath body;
    body.moveTo(12, side);
    body.cubicTo(14, 62, 28, 58, 42.5, 58);
    body.cubicTo(57, 58, 71, 62, 73, side);
    body.closeSubpath();
    p.drawPath(body);
    // Neck and face.
    p.setBrush(skin);
    p.drawRect(QRectF(37, 48, 11, 12));
    p.drawEllipse(QRectF(27, 20, 31, 34));
    // Hair on top.
    p.setBrush(hair);
    QPainterPath top;
    top.moveTo(26, 36);
    top.cubicTo(24, 16, 61, 14, 59, 36);
    top.cubicTo(52, 28, 36, 26, 26, 36);
    p.drawPath(top);
    return image;
}

// A dashed frame around a picture symbol with an upward arrow.
QImage placeholder()
{
    QImage image = canvas(419, 313);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), QColor(0xf4, 0xf6, 0xf8));
    QPen dashed(QColor(0xb8, 0xc2, 0xcc), 2, Qt::DashLine);
    p.setPen(dashed);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(12, 12, 395, 289), 10, 10);

    const QColor grey(0x9a, 0xa5, 0xb1);
    const QRectF frame(154, 96, 112, 86);
    p.setPen(roundPen(grey, 4));
    p.drawRoundedRect(frame, 8, 8);
    // Mountains and a sun inside the frame.
    QPainterPath hills;
    hills.moveTo(frame.left() + 8, frame.bottom() - 10);
    hills.lineTo(frame.left() + 40, frame.top() + 40);
    hills.lineTo(frame.left() + 62, frame.top() + 62);
    hills.lineTo(frame.left() + 78, frame.top() + 48);
    hills.lineTo(frame.right() - 8, frame.bottom() - 10);
    hills.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(grey);
    p.drawPath(hills);
    p.drawEllipse(QPointF(frame.right() - 26, frame.top() + 22), 9, 9);

    // Upload arrow under the frame.
    const QColor blue(0x00, 0x8e, 0xd8);
    p.setPen(roundPen(blue, 6));
    p.drawLine(QPointF(209.5, 250), QPointF(209.5, 206));
    p.drawLine(QPointF(209.5, 204), QPointF(192, 222));
    p.drawLine(QPointF(209.5, 204), QPointF(227, 222));
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QString folder = (argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources/images"))
        + QStringLiteral("/Tool");
    bool ok = save(avatar(QColor(0xa9, 0xd3, 0xf2), QColor(0x2f, 0x6f, 0xb5), QColor(0x3b, 0x2a, 0x20), false),
                   folder, "man.png");
    ok = save(avatar(QColor(0xf6, 0xc6, 0xd3), QColor(0xc2, 0x4b, 0x74), QColor(0x4a, 0x2c, 0x1c), true), folder,
              "woman.png")
        && ok;
    ok = save(placeholder(), folder, "ImageClip_BK_en.png") && ok;
    return ok ? 0 : 1;
}
