// Draws the pictures of the login window, the message boxes and the small
// window buttons into resources/images/Login/ and resources/images/Tool/.
// Everything is drawn here with paths (no fonts), so the images are the
// project's own and come out the same on every machine.
//
// Build and run from the project folder:
//   g++ -std=c++17 -fPIC tools/draw_login_images.cpp -o /tmp/draw_login_images \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/draw_login_images resources/images

#include "drawingkit.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cstdio>

namespace {

using namespace drawingkit;

// The logo gradient, the progress dots and the info icon share this blue. The lighter one below
// serves the logo and the question icon, so a change here recolours several pictures at once.
const QColor brandBlue(0x1e, 0x8f, 0xd6);
const QColor brandLight(0x5e, 0xb1, 0xdb);
const QColor greenAccent(0x3d, 0xce, 0x3d);

// The logo: a rounded blue square with a white speech bubble that holds a
// green "V" tick.
QImage logo(int side)
{
    QImage image = canvas(side, side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A margin of 6 percent stays transparent on each side: at side 90 that is 5.4, which leaves a
    // square 79.2 wide.
    const qreal m = side * 0.06;
    const QRectF square(m, m, side - 2 * m, side - 2 * m);
    QLinearGradient gradient(square.topLeft(), square.bottomRight());
    gradient.setColorAt(0, brandLight);
    gradient.setColorAt(1, brandBlue);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(square, side * 0.2, side * 0.2);

    // From here on sizes are fractions of the inner square, not of the image, so bubble and tick
    // keep their place in the square if the margin changes.
    const qreal s = square.width();
    const QRectF bubble(square.left() + s * 0.16, square.top() + s * 0.18, s * 0.68, s * 0.5);
    p.setBrush(Qt::white);
    // The tail tip lies 0.16 s below the bubble, at 0.18 + 0.5 + 0.16 = 0.84 s from the top, so it
    // stays inside the blue square.
    p.drawPath(speechBubble(bubble, s * 0.14, bubble.left() + s * 0.16,
                            QPointF(bubble.left() + s * 0.1, bubble.bottom() + s * 0.16),
                            bubble.left() + s * 0.32));

    p.setPen(roundPen(greenAccent, s * 0.08));
    // QPainter fills even an open path with the current brush, so the white brush is dropped to
    // leave the tick as a bare stroke.
    p.setBrush(Qt::NoBrush);
    QPainterPath v;
    v.moveTo(bubble.left() + bubble.width() * 0.26, bubble.top() + bubble.height() * 0.3);
    v.lineTo(bubble.center().x(), bubble.top() + bubble.height() * 0.74);
    v.lineTo(bubble.right() - bubble.width() * 0.26, bubble.top() + bubble.height() * 0.3);
    p.drawPath(v);
    return image;
}

// One frame of the login progress: a ring of twelve dots around the logo
// whose bright head moves on by one nineteenth of a turn per frame.
QImage progressFrame(int frame, int frames)
{
    const int side = 120;
    QImage image = canvas(side, side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Moves the origin to the middle, so the dots can be placed by angle and radius alone.
    p.translate(side / 2.0, side / 2.0);
    const int dots = 12;
    // The largest dot has radius 4.5, so the ring reaches 58.5 from the centre and just fits the
    // half side of 60.
    const qreal radius = 54;
    // Starting with 360.0 keeps the division in floating point. With 19 frames, frame 1 stands at
    // about 18.9 degrees and frame 18 at about 341.1, so the next step is frame 0 again and the
    // loop closes without a jump. The frame count must not be zero.
    const qreal head = 360.0 * frame / frames;
    for (int i = 0; i < dots; ++i) {
        // Dot 0 is the head and each further dot trails it by 30 degrees.
        const qreal angle = head - i * 360.0 / dots;
        // The cast avoids an integer division that would give 0 for every dot. Fade runs from 1 at
        // the head to 1/12 at the last dot, which takes the opacity from 1.0 down to about 0.22
        // and the radius from 4.5 to about 2.2.
        const qreal fade = 1.0 - qreal(i) / dots;
        QColor c = brandBlue;
        c.setAlphaF(0.15 + 0.85 * fade);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        const qreal r = 2.0 + 2.5 * fade;
        // Taking off 90 degrees puts angle 0 at the top. As y grows downwards, growing angles run
        // clockwise.
        const QPointF centre(radius * qCos(qDegreesToRadians(angle - 90)),
                             radius * qSin(qDegreesToRadians(angle - 90)));
        p.drawEllipse(centre, r, r);
    }
    return image;
}

// The round caps reach half the line width beyond the box, so callers must leave that much room.
// The painter keeps this pen afterwards.
void drawCross(QPainter &p, const QRectF &box, const QColor &color, qreal width)
{
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(box.topLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomLeft());
}

QImage closeCross(int side, const QColor &color, qreal width)
{
    QImage image = canvas(side, side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Half the line width makes room for the round caps, and 12 percent is the visible gap. For
    // side 13 and width 1.6 the margin is 0.8 + 1.56 = 2.36.
    const qreal m = width / 2 + side * 0.12;
    drawCross(p, QRectF(m, m, side - 2 * m, side - 2 * m), color, width);
    return image;
}

// A close button with a disc behind the cross, for hover and pressed looks.
QImage closeOnDisc(int side, const QColor &disc, const QColor &cross)
{
    QImage image = canvas(side, side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QRectF(0, 0, side, side));
    const qreal m = side * 0.3;
    // The line never gets thinner than 1.2, a floor that takes effect for sides below 10.
    drawCross(p, QRectF(m, m, side - 2 * m, side - 2 * m), cross, qMax(1.2, side * 0.12));
    return image;
}

// The delete mark of the account list: a cross in a circle.
QImage deleteMark(const QColor &ring, const QColor &fill, const QColor &cross)
{
    const int side = 16;
    QImage image = canvas(side, side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the circle's edge, so the ring reaches 0.6 outside it and ends 0.4
    // short of the image border.
    p.setPen(QPen(ring, 1.2));
    p.setBrush(fill);
    p.drawEllipse(QRectF(1, 1, side - 2, side - 2));
    drawCross(p, QRectF(5.5, 5.5, 5, 5), cross, 1.6);
    return image;
}

// Message-box icons, 32 x 32.
QImage messageIcon(int kind)
{
    const int side = 32;
    QImage image = canvas(side, side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor white(Qt::white);
    // The numbers must match the order of the file names in main. Any value other than 0, 1 or 2
    // gives the warning icon.
    switch (kind) {
    case 0: // error: red disc, white cross
        p.setBrush(QColor(0xe0, 0x40, 0x3a));
        p.drawEllipse(QRectF(1, 1, 30, 30));
        drawCross(p, QRectF(10.5, 10.5, 11, 11), white, 3.2);
        break;
    case 1: // info: blue disc, white "i"
        p.setBrush(brandBlue);
        p.drawEllipse(QRectF(1, 1, 30, 30));
        p.setBrush(white);
        p.drawEllipse(QPointF(16, 9.5), 2.3, 2.3);
        p.drawRoundedRect(QRectF(14, 13.5, 4, 11.5), 1.5, 1.5);
        break;
    case 2: { // question: blue disc, white "?"
        p.setBrush(brandLight);
        p.drawEllipse(QRectF(1, 1, 30, 30));
        QPainterPath hook;
        // The first curve arches over the top from left to right, the second swings back to the
        // middle and ends at y 19.5, above the dot.
        hook.moveTo(11.5, 12.5);
        hook.cubicTo(11.5, 6.5, 20.5, 6.5, 20.5, 12);
        hook.cubicTo(20.5, 15.5, 16, 15.5, 16, 19.5);
        p.setPen(roundPen(white, 3.2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(hook);
        // Without this the dot would also be outlined with the wide hook pen and grow by 1.6 all
        // round.
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        p.drawEllipse(QPointF(16, 24.5), 2.1, 2.1);
        break;
    }
    default: { // warn: amber triangle, dark "!"
        QPainterPath triangle;
        triangle.moveTo(16, 2);
        triangle.lineTo(30.5, 28.5);
        triangle.lineTo(1.5, 28.5);
        triangle.closeSubpath();
        p.setPen(roundPen(QColor(0xf0, 0xa8, 0x1c), 2));
        p.setBrush(QColor(0xf7, 0xb7, 0x2e));
        p.drawPath(triangle);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3a, 0x2c, 0x10));
        p.drawRoundedRect(QRectF(14.4, 10, 3.2, 10.5), 1.4, 1.4);
        p.drawEllipse(QPointF(16, 24), 1.9, 1.9);
        break;
    }
    }
    return image;
}

// The default picture of a broadcast notice: a megaphone on an orange tile.
QImage bulletin()
{
    const int side = 60;
    QImage image = canvas(side, side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf5, 0x9e, 0x32));
    p.drawRoundedRect(QRectF(2, 2, 56, 56), 10, 10);
    p.setBrush(Qt::white);
    QPainterPath horn;
    // The horn widens from 10 high at x 16 to 30 high at x 36, centred on y 30 like the mouthpiece
    // and the sound waves. Mouthpiece and handle overlap it, so no seam shows.
    horn.moveTo(16, 25);
    horn.lineTo(36, 15);
    horn.lineTo(36, 45);
    horn.lineTo(16, 35);
    horn.closeSubpath();
    p.drawPath(horn);
    p.drawRoundedRect(QRectF(11, 24, 7, 12), 2, 2);
    p.drawRoundedRect(QRectF(19, 34, 6, 12), 2, 2);
    p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree from three o'clock, counter-clockwise. Both
    // waves thus run from -60 to +60 degrees and open away from the horn.
    p.drawArc(QRectF(36, 22, 10, 16), -60 * 16, 120 * 16);
    p.drawArc(QRectF(38, 16, 14, 28), -60 * 16, 120 * 16);
    return image;
}

// The drop-down arrow of the account box.
QImage arrowDown()
{
    QImage image = canvas(12, 12);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(roundPen(QColor(0x82, 0x85, 0x97), 1.6));
    QPainterPath chevron;
    chevron.moveTo(2.5, 4.5);
    chevron.lineTo(6, 8);
    chevron.lineTo(9.5, 4.5);
    p.drawPath(chevron);
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // QGuiApplication has already removed the options Qt handles itself from argc, so just the
    // folder should be left. Exit code 2 means wrong usage, 1 a folder or image that could not be
    // written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resources/images folder>\n", argv[0]);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    if (!root.mkpath(QStringLiteral("Login")) || !root.mkpath(QStringLiteral("Tool")))
        return 1;
    // The trailing slash matters, because file names are appended directly to these strings.
    const QString login = root.filePath(QStringLiteral("Login/"));
    const QString tool = root.filePath(QStringLiteral("Tool/"));

    // The result is gathered with &=, which does not short-circuit: after a failed save the
    // remaining images are still drawn, and the exit code reports the failure.
    bool ok = save(logo(90), login + QStringLiteral("LOGO.png"));
    const int frames = 19;
    // File names count from 1 to 19 while frames count from 0 to 18.
    for (int i = 1; i <= frames; ++i)
        ok &= save(progressFrame(i - 1, frames), login + QStringLiteral("%1.png").arg(i));

    ok &= save(closeCross(13, QColor(0x82, 0x85, 0x97), 1.6), tool + QStringLiteral("btn_close.png"));
    ok &= save(deleteMark(QColor(0xb0, 0xb0, 0xb0), QColor(0xf4, 0xf4, 0xf4), QColor(0x88, 0x88, 0x88)),
               tool + QStringLiteral("delete.png"));
    // Ring and fill have the same colour here and in the pressed look, which turns the mark into a
    // solid disc.
    ok &= save(deleteMark(QColor(0xe0, 0x40, 0x3a), QColor(0xe0, 0x40, 0x3a), Qt::white),
               tool + QStringLiteral("delete_hover.png"));
    ok &= save(deleteMark(QColor(0xb0, 0x2a, 0x25), QColor(0xb0, 0x2a, 0x25), Qt::white),
               tool + QStringLiteral("delete_pressed.png"));
    // Indexed by the kind passed to messageIcon, so the order must follow its cases. Entry 3 is
    // drawn by the default branch.
    const char *const icons[] = {"msgbox_error.png", "msgbox_info.png", "msgbox_question.png",
                                 "msgbox_warn.png"};
    for (int kind = 0; kind < 4; ++kind)
        ok &= save(messageIcon(kind), tool + QLatin1String(icons[kind]));
    ok &= save(bulletin(), tool + QStringLiteral("bullen.png"));
    ok &= save(closeCross(10, QColor(0x99, 0x99, 0x99), 1.4), tool + QStringLiteral("dlg_close.png"));
    ok &= save(closeOnDisc(10, QColor(0xe0, 0x40, 0x3a), Qt::white),
               tool + QStringLiteral("dlg_close_hower.png"));
    ok &= save(closeOnDisc(10, QColor(0xb0, 0x2a, 0x25), Qt::white),
               tool + QStringLiteral("dlg_close_pressed.png"));
    ok &= save(arrowDown(), tool + QStringLiteral("array_down.png"));
    return ok ? 0 : 1;
}
