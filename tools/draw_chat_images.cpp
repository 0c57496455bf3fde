// Draws the 58 built-in emoticons into resources/images/Chat/ (N.png, 24 x 24)
// and the fixed pictures of the conversation list (bulk message, application
// board, group verification) into resources/images/Main/. Everything is drawn
// here, so the images are the project's own.
//
// Build and run from the project folder:
//   g++ -std=c++17 -fPIC tools/draw_chat_images.cpp -o /tmp/draw_chat_images \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/draw_chat_images resources/images

#include "drawingkit.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

using namespace drawingkit;

// Everything is drawn on a 96-point canvas and scaled down, which gives the
// small pictures smooth edges.
const int Canvas = 96;
// A quarter of Canvas, so four canvas units become one pixel: a pen 5 wide ends up 1.25 pixels
// wide. Details thinner than about 4 units turn into a faint blend rather than a solid line.
const int Side = 24;

const QColor ink(0x4a, 0x2c, 0x0c);
const QColor mouthRed(0xc0, 0x39, 0x2b);
const QColor tongue(0xff, 0x7a, 0x8a);
const QColor tearBlue(0x4f, 0xb3, 0xf6);
// The alpha of 130 out of 255 lets about half of the face colour through, so the cheeks also suit
// the tinted faces.
const QColor blushPink(255, 120, 120, 130);

// Swaps the argument order of roundPen so that the colour can default to ink; most strokes of a
// face then need only a width.
QPen line(qreal width, const QColor &color = ink)
{
    return roundPen(color, width);
}

// Paints an opaque disc from x 6 to 90 and y 8 to 92, so it has to come before the features. Its
// centre line x = 48 is the axis the other helpers mirror around: eyes at 34 and 62 lie 14 to
// either side. The brush stays set to the gradient afterwards, so a later shape that must not be
// filled with it needs its own brush.
void face(QPainter &p, const QColor &light = QColor(0xff, 0xe0, 0x6b),
          const QColor &dark = QColor(0xf5, 0xb0, 0x1e))
{
    // The gradient starts up and to the left of the disc's centre, which makes the face look lit
    // from there. Beyond the radius of 56 Qt continues with the last colour, so the far lower
    // right edge is plain dark.
    QRadialGradient fill(QPointF(38, 36), 56);
    fill.setColorAt(0, light);
    fill.setColorAt(1, dark);
    p.setPen(line(3, dark.darker(140)));
    p.setBrush(fill);
    p.drawEllipse(QPointF(48, 50), 42, 42);
}

// y is the middle of the eyes and r their half width; the half height is 1.3 times that, so the
// default 5.5 gives eyes 11 wide and 14.3 high.
void dotEyes(QPainter &p, qreal y = 42, qreal r = 5.5)
{
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(34, y), r, r * 1.3);
    p.drawEllipse(QPointF(62, y), r, r * 1.3);
}

// Arcs: up true draws ^ ^ (happy), false draws closed eyes bent down.
void arcEyes(QPainter &p, bool up, qreal y = 42)
{
    // The middle point of quadTo only pulls the curve, which gets halfway to it. With y = 42 the
    // happy eye has its ends at 46 and its control point at 34, so its top is at 40; the closed
    // eye runs from 39 down to 44.5.
    p.setPen(line(5));
    p.setBrush(Qt::NoBrush);
    for (qreal x : {34.0, 62.0}) {
        QPainterPath path;
        path.moveTo(x - 9, y + (up ? 4 : -3));
        path.quadTo(x, y + (up ? -8 : 8), x + 9, y + (up ? 4 : -3));
        p.drawPath(path);
    }
}

// Big eyes with a white shine; dx, dy move the pupils.
void shinyEyes(QPainter &p, qreal dx = 0, qreal dy = 0, qreal r = 10)
{
    for (qreal x : {34.0, 62.0}) {
        p.setPen(line(2.5));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(x, 42), r, r * 1.15);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // The pupil rests 2 units below the middle of the white and is not clipped to it, so dx,
        // dy and r have to be chosen together. For r = 9 and dy = 2 the pupil ends at 46 + 6.3 =
        // 52.3, just inside the white's lower edge at 42 + 10.35 = 52.35. The shine uses the same
        // offsets and so moves along with the pupil.
        p.drawEllipse(QPointF(x + dx, 44 + dy), r * 0.62, r * 0.7);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(x + dx - r * 0.25, 40 + dy), r * 0.25, r * 0.25);
    }
}

void brows(QPainter &p, qreal tilt, qreal y = 28)
{
    // tilt > 0: angry (inner ends low); tilt < 0: worried (inner ends high).
    p.setPen(line(5));
    // Each brow pivots on its middle at height y, so the ends differ by twice the tilt. A tilt of
    // 5 at y = 28 puts the outer ends at 23 and the inner ends at 33.
    p.drawLine(QPointF(24, y - tilt), QPointF(42, y + tilt));
    p.drawLine(QPointF(72, y - tilt), QPointF(54, y + tilt));
}

// y is the height of the corners and depth is how far the middle really sinks. The control point
// is set at twice the depth because the curve covers half that distance: the defaults give corners
// at 64, a control point at 88 and a lowest point at 76.
void smile(QPainter &p, qreal depth = 12, qreal width = 20, qreal y = 64)
{
    p.setPen(line(5));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(48 - width, y);
    path.quadTo(48, y + depth * 2, 48 + width, y);
    p.drawPath(path);
}

// The same curve as smile turned over, with y again the height of the corners. The defaults put
// the corners at 74 and the top of the arch at 65, so a deeper frown grows up towards the eyes.
void frown(QPainter &p, qreal depth = 9, qreal width = 16, qreal y = 74)
{
    p.setPen(line(5));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(48 - width, y);
    path.quadTo(48, y - depth * 2, 48 + width, y);
    p.drawPath(path);
}

// A positive skew lowers the left end and raises the right one by the same amount: y = 70 with
// skew 4 runs from 74 up to 66.
void flatMouth(QPainter &p, qreal y = 70, qreal width = 12, qreal skew = 0)
{
    p.setPen(line(5));
    p.drawLine(QPointF(48 - width, y + skew), QPointF(48 + width, y - skew));
}

// An open mouth: a D shape (laugh) or an oval.
void laughMouth(QPainter &p, qreal y = 60, qreal width = 24, qreal depth = 24)
{
    QPainterPath path;
    path.moveTo(48 - width, y);
    path.lineTo(48 + width, y);
    // Both control points lie 1.2 depths down and a cubic of this shape reaches three quarters of
    // the way, so the mouth is 0.9 depths deep: 21.6 units for the default 24, ending at y = 81.6.
    path.cubicTo(48 + width, y + depth * 1.2, 48 - width, y + depth * 1.2, 48 - width, y);
    p.setPen(line(4));
    p.setBrush(mouthRed);
    p.drawPath(path);
    // The tongue is centred at 0.95 depths, below the lowest point of the mouth, so only its upper
    // part may show. Clipping to the mouth's outline cuts off the rest.
    p.setClipPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(tongue);
    p.drawEllipse(QPointF(48, y + depth * 0.95), width * 0.6, depth * 0.4);
    // Without this the clip would stay on the painter and hide later steps outside the mouth, such
    // as the speech bubble of number 37. It switches clipping off altogether, so laughMouth can't
    // be used inside another clip.
    p.setClipping(false);
}

void ovalMouth(QPainter &p, qreal y = 70, qreal rx = 8, qreal ry = 10)
{
    p.setPen(line(4));
    p.setBrush(mouthRed);
    p.drawEllipse(QPointF(48, y), rx, ry);
}

void grin(QPainter &p)
{
    // The teeth are centred on x = 48, and the line between the upper and lower row lies at 67,
    // half of the 18 units below the top edge at 58.
    const QRectF r(24, 58, 48, 18);
    p.setPen(line(4));
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 8, 8);
    p.setPen(line(2, QColor(0x99, 0x88, 0x77)));
    p.drawLine(QPointF(26, 67), QPointF(70, 67));
    // Draws the gaps at 36, 48 and 60; the next step, 72, would fall on the right edge of the
    // frame.
    for (qreal x = 36; x < 70; x += 12)
        p.drawLine(QPointF(x, 59), QPointF(x, 75));
}

// Draws the mouth line first and hangs the tongue from it. x moves only the tongue, so number 3
// can let it stick out to one side with x = 54 while the mouth stays in the middle.
void tongueOut(QPainter &p, qreal x = 48)
{
    flatMouth(p, 64, 14);
    p.setPen(line(3, mouthRed.darker(120)));
    p.setBrush(tongue);
    QPainterPath path;
    path.moveTo(x - 9, 64);
    path.lineTo(x - 9, 76);
    // The arc's box is centred at (x, 76), so 180 degrees is the point (x - 9, 76) where the line
    // before it ended, and a half turn goes through the bottom at y = 84 to the right side. The
    // path is left open at the top, so no outline is drawn across the root of the tongue.
    path.arcTo(QRectF(x - 9, 68, 18, 16), 180, 180);
    path.lineTo(x + 9, 64);
    p.drawPath(path);
}

void blush(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(blushPink);
    p.drawEllipse(QPointF(22, 58), 8, 5);
    p.drawEllipse(QPointF(74, 58), 8, 5);
}

// y lies near the middle of the drop: the tip is one size above it and the round end 0.9 sizes
// below. Size 9 at y = 30 covers 21 to 38.1.
void drop(QPainter &p, qreal x, qreal y, qreal size, const QColor &color = tearBlue)
{
    QPainterPath path;
    path.moveTo(x, y - size);
    path.cubicTo(x + size * 0.9, y, x + size * 0.7, y + size * 0.9, x, y + size * 0.9);
    // Mirrors the first curve and ends at the tip again, which closes the shape without
    // closeSubpath.
    path.cubicTo(x - size * 0.7, y + size * 0.9, x - size * 0.9, y, x, y - size);
    p.setPen(line(2, color.darker(130)));
    p.setBrush(color);
    p.drawPath(path);
}

void tearStreams(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(tearBlue);
    // The bars start at y = 46, just below eyes drawn around 40, and leave x 38 to 58 free between
    // them for a mouth.
    p.drawRoundedRect(QRectF(28, 46, 10, 40), 5, 5);
    p.drawRoundedRect(QRectF(58, 46, 10, 40), 5, 5);
}

// The rectangle only places the text, by its centre. pixelSize is in canvas units, so 36 becomes
// letters of 9 pixels in a 24-pixel picture. If the named font is not installed Qt picks another,
// and the letters then look different.
void text(QPainter &p, const QString &t, const QRectF &r, const QColor &color, int pixelSize,
          bool bold = true)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    p.setFont(font);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, t);
}

void angerMark(QPainter &p, qreal x, qreal y)
{
    p.setPen(line(4, QColor(0xe0, 0x20, 0x20)));
    for (int i = 0; i < 4; ++i) {
        // Saving and restoring in each pass keeps the four turns at 45, 135, 225 and 315 degrees;
        // otherwise the rotations would add up. Translating before rotating makes (x, y) the point
        // around which the strokes turn.
        p.save();
        p.translate(x, y);
        p.rotate(45 + 90 * i);
        p.drawLine(QPointF(3, -4), QPointF(3, -11));
        p.drawLine(QPointF(-4, -4), QPointF(-4, -11));
        p.restore();
    }
}

// One rounded bar that serves as finger, thumb, fist or palm, depending on r. r describes the bar
// before it is turned, and the turn is around its centre, so the position holds whatever the
// angle. Positive angles turn clockwise, as y grows downwards. The painter's state is restored, so
// the caller's pen and brush survive.
void hand(QPainter &p, const QRectF &r, qreal angle = 0)
{
    p.save();
    p.translate(r.center());
    p.rotate(angle);
    p.setPen(line(3, QColor(0xd9, 0x8e, 0x1c)));
    p.setBrush(QColor(0xff, 0xd0, 0x5c));
    p.drawRoundedRect(QRectF(-r.width() / 2, -r.height() / 2, r.width(), r.height()),
                      r.width() / 3, r.width() / 3);
    p.restore();
}

// c is the reference point inside the heart and s its scale: the notch lies 0.45 s above c and the
// tip 0.9 s below. With c.y = 50 and s = 34 that is 34.7 and 80.6. The two curves are mirror
// images and meet again at the tip, which closes the path.
void heart(QPainter &p, const QPointF &c, qreal s, const QColor &color)
{
    QPainterPath path;
    path.moveTo(c.x(), c.y() + s * 0.9);
    path.cubicTo(c.x() - s * 1.4, c.y() - s * 0.1, c.x() - s * 0.7, c.y() - s * 1.2, c.x(), c.y() - s * 0.45);
    path.cubicTo(c.x() + s * 0.7, c.y() - s * 1.2, c.x() + s * 1.4, c.y() - s * 0.1, c.x(), c.y() + s * 0.9);
    p.setPen(line(3, color.darker(140)));
    p.setBrush(color);
    p.drawPath(path);
}

void spiral(QPainter &p, const QPointF &c)
{
    QPainterPath path;
    path.moveTo(c);
    // Angle and radius grow together, 0.35 radians and 0.3 units a step. After 36 steps the angle
    // is 12.6, just over two full turns, and the radius 10.8, so two spirals centred 28 apart
    // don't touch.
    for (int i = 1; i <= 36; ++i) {
        const qreal a = i * 0.35;
        const qreal r = i * 0.3;
        path.lineTo(c + QPointF(r * qCos(a), r * qSin(a)));
    }
    p.setPen(line(2.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void star(QPainter &p, const QPointF &c, qreal r, const QColor &color)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        // Ten corners lie 36 degrees apart, taking the outer radius on even steps and 0.45 of it
        // on odd ones. Starting at -90 degrees points the first tip up, because y grows downwards.
        const qreal a = -M_PI / 2 + i * M_PI / 5;
        const qreal rr = i % 2 ? r * 0.45 : r;
        const QPointF pt = c + QPointF(rr * qCos(a), rr * qSin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);
}

using Draw = std::function<void(QPainter &)>;

// The position in this table is the file name: main writes entry n to Chat/n.png, so inserting or
// moving an entry renames the pictures after it. Each entry starts on an empty canvas and paints
// from back to front. Several helpers leave their pen and brush set, so a step that draws directly
// chooses its own. The table is built before main runs, but the drawing, including the text that
// needs the application object, happens only when an entry is called.
const Draw emoticons[] = {
    // 0 smile
    [](QPainter &p) { face(p); dotEyes(p); smile(p); },
    // 1 laugh
    [](QPainter &p) { face(p); arcEyes(p, true); laughMouth(p); },
    // 2 cute
    [](QPainter &p) { face(p); shinyEyes(p); blush(p); smile(p, 6, 10, 68); },
    // 3 naughty: wink and tongue
    [](QPainter &p) {
        face(p);
        p.setPen(line(5));
        // dotEyes always paints a pair, so the wink draws its eyes singly: a rising stroke on the
        // left and an open eye of nearly the usual size on the right.
        p.drawLine(QPointF(26, 44), QPointF(42, 40));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(62, 42), 5.5, 7);
        tongueOut(p, 54);
    },
    // 4 grin
    [](QPainter &p) { face(p); dotEyes(p, 38); grin(p); },
    // 5 sly smile
    [](QPainter &p) {
        face(p);
        p.setPen(line(4));
        p.drawLine(QPointF(24, 36), QPointF(42, 38));
        p.drawLine(QPointF(54, 38), QPointF(72, 36));
        dotEyes(p, 44, 5);
        p.setPen(line(5));
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(34, 68);
        // The right corner ends 8 units higher than the left one, which makes the smile one-sided;
        // smile() can only draw a symmetrical one.
        path.quadTo(56, 78, 68, 60);
        p.drawPath(path);
    },
    // 6 pout
    [](QPainter &p) {
        face(p);
        dotEyes(p);
        p.setPen(line(5));
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(34, 72);
        // The first curve arches up and the second dips below the join at (52, 70). The control
        // points on both sides of the join lie in nearly the same direction, so no corner shows
        // there.
        path.cubicTo(40, 62, 48, 62, 52, 70);
        path.cubicTo(56, 76, 62, 72, 64, 66);
        p.drawPath(path);
    },
    // 7 disdain: eyes aside
    [](QPainter &p) {
        face(p);
        for (qreal x : {34.0, 62.0}) {
            p.setPen(line(2.5));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(x, 42), 10, 7);
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            // Shifted by 6 with a half width of 4, the pupil just reaches the edge of the white at
            // x + 10; a larger shift would push it out of the eye.
            p.drawEllipse(QPointF(x + 6, 42), 4, 5);
        }
        flatMouth(p, 70, 12, 4);
    },
    // 8 cross
    [](QPainter &p) {
        face(p, QColor(0xff, 0xc8, 0x6b), QColor(0xf0, 0x90, 0x30));
        brows(p, 5);
        dotEyes(p, 44);
        frown(p, 6, 14, 76);
    },
    // 9 furious
    [](QPainter &p) {
        face(p, QColor(0xff, 0x8a, 0x6b), QColor(0xe0, 0x40, 0x30));
        brows(p, 7);
        dotEyes(p, 44);
        ovalMouth(p, 72, 14, 9);
        angerMark(p, 72, 24);
    },
    // 10 wronged
    [](QPainter &p) {
        face(p);
        brows(p, -5, 26);
        shinyEyes(p, 0, 2, 9);
        drop(p, 26, 62, 6);
        frown(p, 4, 8, 76);
    },
    // 11 sad
    [](QPainter &p) { face(p); brows(p, -5); dotEyes(p, 44); frown(p); },
    // 12 tears running
    [](QPainter &p) {
        face(p);
        arcEyes(p, false, 40);
        // The streams go over the closed eyes and the mouth goes over the streams. The mouth's
        // outline reaches 2 units into each stream, so in the other order the tears would cut into
        // it.
        tearStreams(p);
        ovalMouth(p, 70, 10, 8);
    },
    // 13 bawl
    [](QPainter &p) {
        face(p);
        p.setPen(line(5));
        // The tips point inwards to x = 40 and 56, and the two eyes mirror each other around 48.
        // drawPolyline does not fill, so the gradient left as the brush by face does no harm.
        p.drawPolyline(QPolygonF({QPointF(26, 34), QPointF(40, 41), QPointF(26, 48)}));
        p.drawPolyline(QPolygonF({QPointF(70, 34), QPointF(56, 41), QPointF(70, 48)}));
        drop(p, 14, 50, 7);
        drop(p, 82, 50, 7);
        laughMouth(p, 60, 20, 20);
    },
    // 14 jiong: the character's face
    [](QPainter &p) {
        face(p);
        p.setPen(line(5));
        p.drawLine(QPointF(40, 32), QPointF(28, 50));
        p.drawLine(QPointF(56, 32), QPointF(68, 50));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(36, 60, 24, 16));
    },
    // 15 what the...: wide eyes, open mouth
    [](QPainter &p) { face(p); shinyEyes(p, 0, 0, 9); ovalMouth(p, 72, 7, 8); },
    // 16 spit: tongue out, eyes shut
    [](QPainter &p) {
        face(p);
        p.setPen(line(5));
        p.drawPolyline(QPolygonF({QPointF(26, 36), QPointF(40, 42), QPointF(26, 48)}));
        p.drawPolyline(QPolygonF({QPointF(70, 36), QPointF(56, 42), QPointF(70, 48)}));
        tongueOut(p);
    },
    // 17 black lines
    [](QPainter &p) {
        face(p);
        p.setPen(line(3.5, QColor(0x33, 0x33, 0x55)));
        // Five lines at x = 30, 39, 48, 57 and 66. At x = 30 the edge of the face lies at about y
        // = 12, so the outer lines start right on the rim.
        for (qreal x = 30; x <= 66; x += 9)
            p.drawLine(QPointF(x, 12), QPointF(x, 30));
        dotEyes(p, 44);
        flatMouth(p, 70, 10);
    },
    // 18 sweat
    [](QPainter &p) { face(p); dotEyes(p); flatMouth(p, 70, 10); drop(p, 76, 30, 9); },
    // 19 sweating buckets
    [](QPainter &p) {
        face(p);
        p.setPen(line(5));
        p.drawLine(QPointF(26, 42), QPointF(42, 42));
        p.drawLine(QPointF(54, 42), QPointF(70, 42));
        ovalMouth(p, 70, 9, 7);
        drop(p, 78, 26, 9);
        drop(p, 16, 36, 7);
        drop(p, 84, 52, 6);
    },
    // 20 funny sly face
    [](QPainter &p) {
        face(p);
        for (qreal x : {32.0, 64.0}) {
            p.setPen(line(3));
            p.setBrush(Qt::white);
            QPainterPath eye;
            eye.moveTo(x - 13, 42);
            eye.quadTo(x, 28, x + 13, 42);
            // Closing the path draws the flat lower lid as well; without it only the arch would
            // get an outline. The arch peaks at y = 35, halfway to its control point at 28.
            eye.closeSubpath();
            p.drawPath(eye);
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawEllipse(QPointF(x + 7, 38), 4, 4);
        }
        blush(p);
        // The corners at (22, 58) and (74, 58) are the centres of the two blush spots, which are
        // painted first so that the line stays dark on top of them.
        smile(p, 14, 26, 58);
    },
    // 21 dizzy
    [](QPainter &p) {
        face(p);
        spiral(p, QPointF(34, 42));
        spiral(p, QPointF(62, 42));
        p.setPen(line(4));
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(32, 72);
        // Four arcs of 8 units each make a wave from x = 32 to 64. Odd steps bend up and even ones
        // down: the first goes through the control point (36, 66) to (40, 72), so its crest is at
        // 69.
        for (int i = 1; i <= 4; ++i)
            path.quadTo(32 + 8 * i - 4, i % 2 ? 66 : 78, 32 + 8 * i, 72);
        p.drawPath(path);
    },
    // 22 nose picking
    [](QPainter &p) {
        face(p);
        p.setPen(line(4));
        p.drawLine(QPointF(26, 40), QPointF(42, 40));
        p.drawLine(QPointF(54, 40), QPointF(70, 40));
        dotEyes(p, 45, 4.5);
        flatMouth(p, 74, 9);
        hand(p, QRectF(44, 44, 10, 24), -15);
    },
    // 23 vomit
    [](QPainter &p) {
        face(p, QColor(0xc8, 0xe6, 0x8a), QColor(0x8c, 0xb8, 0x3c));
        arcEyes(p, false, 40);
        ovalMouth(p, 66, 10, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x7c, 0xc0, 0x3a));
        QPainterPath spew;
        // Starts at y = 70, inside the mouth that reaches down to 74, and is painted after it, so
        // the stream seems to come out of the opening. It ends at 94, just past the chin.
        spew.moveTo(40, 70);
        spew.lineTo(56, 70);
        spew.lineTo(64, 94);
        spew.lineTo(32, 94);
        spew.closeSubpath();
        p.drawPath(spew);
    },
    // 24 cool
    [](QPainter &p) {
        face(p);
        p.setPen(line(3, Qt::black));
        p.setBrush(QColor(0x22, 0x22, 0x22));
        p.drawRoundedRect(QRectF(20, 34, 24, 16), 6, 6);
        p.drawRoundedRect(QRectF(52, 34, 24, 16), 6, 6);
        // The bridge closes the gap of 8 units between the lenses, which end at x = 44 and start
        // again at 52.
        p.drawLine(QPointF(44, 40), QPointF(52, 40));
        p.setPen(line(5));
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(36, 70);
        path.quadTo(54, 76, 64, 64);
        p.drawPath(path);
    },
    // 25 goodbye
    [](QPainter &p) {
        face(p);
        arcEyes(p, true);
        smile(p);
        hand(p, QRectF(70, 48, 18, 28), 20);
        p.setPen(line(3));
        p.drawLine(QPointF(84, 30), QPointF(90, 24));
        p.drawLine(QPointF(88, 38), QPointF(94, 36));
    },
    // 26 hush
    [](QPainter &p) {
        face(p);
        dotEyes(p);
        ovalMouth(p, 70, 6, 5);
        // Painted last so that the finger, centred on x = 48, lies across the small mouth and
        // leaves only its sides showing.
        hand(p, QRectF(43, 54, 10, 32));
    },
    // 27 pitiful
    [](QPainter &p) {
        face(p);
        brows(p, -6, 26);
        shinyEyes(p, 0, 2, 11);
        p.setPen(line(4));
        p.setBrush(Qt::NoBrush);
        // drawArc counts in sixteenths of a degree, unlike the arcTo of a path, so 180 * 16 is a
        // half turn. It runs from the right over the top, which gives a small arch with its ends
        // at y = 73 and its top at 68.
        p.drawArc(QRectF(40, 68, 16, 10), 0, 180 * 16);
    },
    // 28 puzzled
    [](QPainter &p) {
        face(p);
        p.setPen(line(4));
        // The brows sit at different heights and both fall or rise to one side, which the
        // symmetrical brows() can't do.
        p.drawLine(QPointF(24, 30), QPointF(40, 34));
        p.drawLine(QPointF(56, 26), QPointF(72, 22));
        dotEyes(p, 44);
        flatMouth(p, 72, 10, 3);
        text(p, QStringLiteral("?"), QRectF(64, 0, 32, 40), QColor(0x1e, 0x88, 0xe5), 36);
    },
    // 29 sleep
    [](QPainter &p) {
        face(p);
        arcEyes(p, false, 44);
        ovalMouth(p, 72, 5, 5);
        text(p, QStringLiteral("z"), QRectF(62, 8, 20, 20), QColor(0x1e, 0x88, 0xe5), 20);
        // The box reaches beyond the canvas, but only its centre at (86, 8) counts, as the letter
        // is centred in it. That places the larger letter above and to the right of the smaller
        // one.
        text(p, QStringLiteral("Z"), QRectF(74, -4, 24, 24), QColor(0x1e, 0x88, 0xe5), 24);
    },
    // 30 infatuated
    [](QPainter &p) {
        face(p);
        heart(p, QPointF(33, 42), 11, QColor(0xe8, 0x2a, 0x4a));
        heart(p, QPointF(63, 42), 11, QColor(0xe8, 0x2a, 0x4a));
        laughMouth(p, 62, 18, 16);
    },
    // 31 sigh
    [](QPainter &p) {
        face(p);
        arcEyes(p, false, 42);
        ovalMouth(p, 70, 5, 4);
        p.setPen(line(3, QColor(0x90, 0xb0, 0xd0)));
        p.setBrush(QColor(0xe0, 0xf0, 0xff));
        p.drawEllipse(QPointF(68, 80), 8, 6);
        p.drawEllipse(QPointF(82, 86), 6, 5);
    },
    // 32 comfort
    [](QPainter &p) {
        face(p);
        arcEyes(p, true);
        blush(p);
        smile(p, 8, 14, 66);
        heart(p, QPointF(80, 20), 9, QColor(0xff, 0x6b, 0x8b));
    },
    // 33 sick
    [](QPainter &p) {
        face(p, QColor(0xd8, 0xe8, 0xc8), QColor(0xa8, 0xc0, 0x90));
        p.setPen(line(4));
        p.drawLine(QPointF(26, 42), QPointF(42, 42));
        p.drawLine(QPointF(54, 42), QPointF(70, 42));
        flatMouth(p, 70, 8);
        p.setPen(line(2, QColor(0x88, 0x88, 0x88)));
        p.setBrush(Qt::white);
        // The stick covers the right end of the mouth, so it has to follow it. The red bulb is
        // centred at y = 69.5, the middle of the stick's height of 7 from 66.
        p.drawRoundedRect(QRectF(52, 66, 36, 7), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe0, 0x20, 0x20));
        p.drawEllipse(QPointF(86, 69.5), 5, 5);
        p.setPen(line(3, QColor(0x5c, 0x9c, 0xe0)));
        p.drawLine(QPointF(24, 24), QPointF(30, 30));
    },
    // 34 zip it
    [](QPainter &p) {
        face(p);
        dotEyes(p);
        p.setPen(line(4));
        p.drawLine(QPointF(28, 68), QPointF(68, 68));
        p.setPen(line(2.5));
        // Six teeth from x = 32 to 62. The grey pull is painted after them and over the right end
        // of the line.
        for (qreal x = 32; x <= 64; x += 6)
            p.drawLine(QPointF(x, 64), QPointF(x, 72));
        p.setPen(line(2, QColor(0x88, 0x88, 0x88)));
        p.setBrush(QColor(0xcc, 0xcc, 0xcc));
        p.drawRect(QRectF(66, 64, 8, 12));
    },
    // 35 snicker
    [](QPainter &p) {
        face(p);
        arcEyes(p, true);
        blush(p);
        // The hand lies where the mouth would be, so no mouth is drawn.
        hand(p, QRectF(32, 60, 32, 18));
    },
    // 36 flare up
    [](QPainter &p) {
        face(p, QColor(0xff, 0x8a, 0x6b), QColor(0xe0, 0x40, 0x30));
        // Brows, eyes and mouth sit lower than usual to leave the forehead free for the flames,
        // which reach down to y = 22.
        brows(p, 7, 34);
        dotEyes(p, 48, 5);
        frown(p, 6, 14, 80);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xff, 0x98, 0x00));
        QPainterPath fire;
        fire.moveTo(30, 22);
        fire.quadTo(30, 6, 40, 0);
        fire.quadTo(40, 12, 48, 14);
        fire.quadTo(52, 4, 58, 0);
        fire.quadTo(66, 10, 66, 22);
        fire.closeSubpath();
        p.drawPath(fire);
    },
    // 37 scold
    [](QPainter &p) {
        face(p, QColor(0xff, 0xa8, 0x6b), QColor(0xe8, 0x60, 0x30));
        brows(p, 6, 30);
        dotEyes(p, 44, 5);
        laughMouth(p, 58, 20, 22);
        p.setPen(line(2, QColor(0x44, 0x44, 0x44)));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(54, 0, 42, 26));
        // Uses the same rectangle as the bubble, which keeps the text in its middle; move both
        // together.
        text(p, QStringLiteral("#!"), QRectF(54, 0, 42, 26), QColor(0xd0, 0x20, 0x20), 18);
    },
    // 38 laughing to tears
    [](QPainter &p) {
        face(p);
        arcEyes(p, true, 40);
        drop(p, 18, 48, 8);
        drop(p, 78, 48, 8);
        laughMouth(p, 58, 22, 22);
    },
    // 39 sore face
    [](QPainter &p) {
        face(p);
        dotEyes(p, 42, 5);
        frown(p, 6, 12, 76);
        p.save();
        p.translate(68, 62);
        p.rotate(-30);
        p.setPen(line(2, QColor(0xc8, 0x9a, 0x6a)));
        p.setBrush(QColor(0xf8, 0xe0, 0xc0));
        p.drawRoundedRect(QRectF(-16, -6, 32, 12), 4, 4);
        // Adds to the -30 degrees already set, so the second strip lies at 60 degrees, square
        // across the first, with both centred on (68, 62).
        p.rotate(90);
        p.drawRoundedRect(QRectF(-16, -6, 32, 12), 4, 4);
        p.restore();
    },
    // 40 sleepy
    [](QPainter &p) {
        face(p);
        for (qreal x : {34.0, 62.0}) {
            p.setPen(line(4));
            p.drawLine(QPointF(x - 10, 40), QPointF(x + 10, 40));
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            // Fills the lower half of an ellipse, from the left over the bottom to the right,
            // again in sixteenths of a degree. Its flat side at y = 41 falls within the thick lid
            // line at 40, so the two join into a half-shut eye.
            p.drawChord(QRectF(x - 8, 34, 16, 14), 180 * 16, 180 * 16);
        }
        ovalMouth(p, 70, 9, 11);
        drop(p, 20, 56, 5);
    },
    // 41 out of luck
    [](QPainter &p) {
        face(p, QColor(0xe0, 0xe0, 0xd0), QColor(0xa8, 0xa8, 0x98));
        p.setPen(line(3, QColor(0x55, 0x55, 0x77)));
        for (qreal x = 24; x <= 72; x += 12)
            p.drawLine(QPointF(x, 14), QPointF(x + 2, 28));
        arcEyes(p, false, 44);
        frown(p, 7, 14, 76);
    },
    // 42 love
    [](QPainter &p) { heart(p, QPointF(48, 50), 34, QColor(0xe8, 0x2a, 0x4a)); },
    // 43 broken heart
    [](QPainter &p) {
        heart(p, QPointF(48, 50), 34, QColor(0xb0, 0x2a, 0x40));
        p.setPen(line(6, Qt::white));
        // The crack is white paint on top of the heart, not a gap in it.
        p.drawPolyline(QPolygonF({QPointF(48, 26), QPointF(40, 44), QPointF(54, 56), QPointF(44, 72),
                                  QPointF(48, 80)}));
    },
    // 44 flower
    [](QPainter &p) {
        p.setPen(line(5, QColor(0x2e, 0x8b, 0x3e)));
        // The stem starts at y = 50, underneath the petals painted later, so its upper end is
        // hidden.
        p.drawLine(QPointF(48, 50), QPointF(48, 92));
        p.setBrush(QColor(0x4c, 0xaf, 0x50));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(48, 66, 22, 10));
        for (int i = 0; i < 6; ++i) {
            const qreal a = i * M_PI / 3;
            p.setBrush(QColor(0xff, 0x5c, 0x8a));
            // Six petals of radius 13 stand 17 units from the middle, so neighbours overlap. They
            // leave a hole of radius 4 in the centre, which the yellow disc of radius 11 covers.
            p.drawEllipse(QPointF(48 + 17 * qCos(a), 36 + 17 * qSin(a)), 13, 13);
        }
        p.setBrush(QColor(0xff, 0xd5, 0x4f));
        p.drawEllipse(QPointF(48, 36), 11, 11);
    },
    // 45 cake
    [](QPainter &p) {
        p.setPen(line(3, QColor(0x8d, 0x5a, 0x3b)));
        p.setBrush(QColor(0xf5, 0xd0, 0xa9));
        p.drawRoundedRect(QRectF(14, 48, 68, 38), 6, 6);
        p.setBrush(QColor(0xff, 0x8a, 0xb0));
        // The icing goes over the top of the cake and hides its upper edge. The candles end at y =
        // 26, exactly where the flames centred at 20 begin.
        p.drawRoundedRect(QRectF(14, 44, 68, 14), 6, 6);
        p.setPen(line(4, QColor(0x42, 0xa5, 0xf5)));
        for (qreal x : {32.0, 48.0, 64.0})
            p.drawLine(QPointF(x, 42), QPointF(x, 26));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xff, 0xa0, 0x00));
        for (qreal x : {32.0, 48.0, 64.0})
            p.drawEllipse(QPointF(x, 20), 4, 6);
    },
    // 46 gift
    [](QPainter &p) {
        p.setPen(line(3, QColor(0x8e, 0x24, 0xaa)));
        p.setBrush(QColor(0xba, 0x68, 0xc8));
        p.drawRect(QRectF(16, 40, 64, 48));
        p.drawRect(QRectF(12, 30, 72, 14));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xff, 0xd5, 0x4f));
        // The ribbon runs over lid and box in one piece, from the lid's top at 30 to the box's
        // bottom at 88, so both must be painted before it.
        p.drawRect(QRectF(42, 30, 12, 58));
        p.setPen(line(5, QColor(0xff, 0xb3, 0x00)));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(26, 14, 20, 16));
        p.drawEllipse(QRectF(50, 14, 20, 16));
    },
    // 47 rainbow
    [](QPainter &p) {
        const QColor colors[] = {QColor(0xe5, 0x39, 0x35), QColor(0xff, 0x98, 0x00), QColor(0xfd, 0xd8, 0x35),
                                 QColor(0x43, 0xa0, 0x47), QColor(0x1e, 0x88, 0xe5), QColor(0x8e, 0x24, 0xaa)};
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 6; ++i) {
            // The radii are 42, 36, 30, 24, 18 and 12. The step equals the pen width, so the bands
            // touch without gaps or overlap; change both together.
            const qreal r = 42 - i * 6;
            // A flat cap ends the bands exactly at y = 74, where a round one would bulge out
            // below. The clouds painted afterwards cover the feet of the outer bands.
            p.setPen(QPen(colors[i], 6, Qt::SolidLine, Qt::FlatCap));
            p.drawArc(QRectF(48 - r, 74 - r, 2 * r, 2 * r), 0, 180 * 16);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(2, 66, 30, 20));
        p.drawEllipse(QRectF(64, 66, 30, 20));
    },
    // 48 night
    [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x28, 0x35, 0x93));
        p.drawRoundedRect(QRectF(4, 4, 88, 88), 16, 16);
        p.setBrush(QColor(0xff, 0xee, 0x58));
        QPainterPath moon;
        moon.addEllipse(QPointF(44, 50), 28, 28);
        QPainterPath bite;
        bite.addEllipse(QPointF(58, 40), 26, 26);
        // Subtracting the shapes cuts a real crescent, so the night colour shows through where the
        // second circle was and needn't be painted again.
        p.drawPath(moon.subtracted(bite));
        star(p, QPointF(70, 62), 8, QColor(0xff, 0xee, 0x58));
        star(p, QPointF(76, 20), 6, QColor(0xff, 0xee, 0x58));
    },
    // 49 sun
    [](QPainter &p) {
        p.setPen(line(6, QColor(0xff, 0xa0, 0x00)));
        for (int i = 0; i < 12; ++i) {
            const qreal a = i * M_PI / 6;
            // Twelve rays 30 degrees apart run from radius 32 to 44, clear of the disc with its
            // radius of 26 and still within the canvas, whose edge is 48 from the middle.
            p.drawLine(QPointF(48 + 32 * qCos(a), 48 + 32 * qSin(a)),
                       QPointF(48 + 44 * qCos(a), 48 + 44 * qSin(a)));
        }
        p.setPen(line(3, QColor(0xf5, 0x7c, 0x00)));
        p.setBrush(QColor(0xff, 0xca, 0x28));
        p.drawEllipse(QPointF(48, 48), 26, 26);
    },
    // 50 coffee
    [](QPainter &p) {
        p.setPen(line(4, QColor(0x5d, 0x40, 0x37)));
        p.setBrush(Qt::NoBrush);
        // The handle is a full ring painted before the cup, whose white body then hides the part
        // that would lie inside it.
        p.drawEllipse(QRectF(64, 44, 22, 22));
        p.setBrush(Qt::white);
        QPainterPath cup;
        cup.moveTo(16, 38);
        cup.lineTo(72, 38);
        cup.lineTo(66, 80);
        cup.quadTo(44, 88, 22, 80);
        cup.closeSubpath();
        p.drawPath(cup);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x6d, 0x4c, 0x41));
        p.drawEllipse(QRectF(18, 34, 52, 10));
        p.setPen(line(4, QColor(0xaa, 0xaa, 0xaa)));
        p.setBrush(Qt::NoBrush);
        for (qreal x : {34.0, 52.0}) {
            QPainterPath steam;
            steam.moveTo(x, 28);
            // Two curves that bend to opposite sides and meet at y = 12 give the S shape of the
            // steam.
            steam.quadTo(x - 8, 20, x, 12);
            steam.quadTo(x + 8, 6, x, 0);
            p.drawPath(steam);
        }
        p.setPen(line(3, QColor(0x5d, 0x40, 0x37)));
        p.drawLine(QPointF(8, 90), QPointF(82, 90));
    },
    // 51 handshake
    [](QPainter &p) {
        hand(p, QRectF(8, 36, 50, 26), -20);
        // The second hand overlaps the first between x = 38 and 58, and the finger lines are drawn
        // on that overlap. The blue cuffs come last and cover the outer ends of the arms.
        hand(p, QRectF(38, 36, 50, 26), 20);
        p.setPen(line(3, QColor(0xd9, 0x8e, 0x1c)));
        for (qreal x : {40.0, 48.0, 56.0})
            p.drawLine(QPointF(x, 44), QPointF(x + 4, 58));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x42, 0x72, 0xc4));
        p.drawRect(QRectF(0, 40, 12, 30));
        p.drawRect(QRectF(84, 40, 12, 30));
    },
    // 52 thumbs up
    [](QPainter &p) {
        hand(p, QRectF(26, 44, 44, 44));
        // Painted after the fist, so the base of the thumb lies on top of it.
        hand(p, QRectF(30, 10, 16, 42), -10);
        p.setPen(line(3, QColor(0xd9, 0x8e, 0x1c)));
        for (qreal y : {58.0, 68.0, 78.0})
            p.drawLine(QPointF(50, y), QPointF(68, y));
    },
    // 53 thumbs down
    [](QPainter &p) {
        // Number 52 mirrored around y = 48: a range from 44 to 88 becomes 8 to 52, and the thumb's
        // angle changes its sign. A change to one of the two pictures has to be mirrored in the
        // other.
        hand(p, QRectF(26, 8, 44, 44));
        hand(p, QRectF(30, 44, 16, 42), 10);
        p.setPen(line(3, QColor(0xd9, 0x8e, 0x1c)));
        for (qreal y : {18.0, 28.0, 38.0})
            p.drawLine(QPointF(50, y), QPointF(68, y));
    },
    // 54 victory
    [](QPainter &p) {
        hand(p, QRectF(28, 20, 14, 44), -15);
        hand(p, QRectF(52, 20, 14, 44), 15);
        // The palm comes last and hides the lower ends of the two fingers, which reach down to
        // about 64 while the palm starts at 52.
        hand(p, QRectF(26, 52, 44, 38));
    },
    // 55 OK
    [](QPainter &p) {
        p.setPen(line(3, QColor(0x2e, 0x7d, 0x32)));
        p.setBrush(QColor(0x43, 0xa0, 0x47));
        p.drawRoundedRect(QRectF(4, 18, 88, 60), 16, 16);
        text(p, QStringLiteral("OK"), QRectF(4, 18, 88, 60), Qt::white, 44);
    },
    // 56 renminbi
    [](QPainter &p) {
        p.setPen(line(4, QColor(0xc6, 0x28, 0x28)));
        p.setBrush(QColor(0xef, 0x53, 0x50));
        p.drawEllipse(QPointF(48, 48), 42, 42);
        // The sign is given by its code point, so it does not depend on the encoding of this
        // source file.
        text(p, QString(QChar(0x00a5)), QRectF(6, 6, 84, 84), QColor(0xff, 0xeb, 0x3b), 58);
    },
    // 57 music
    [](QPainter &p) {
        const QColor note(0x3f, 0x51, 0xb5);
        p.setPen(Qt::NoPen);
        p.setBrush(note);
        p.drawEllipse(QPointF(28, 74), 13, 10);
        p.drawEllipse(QPointF(70, 64), 13, 10);
        p.setPen(QPen(note, 6, Qt::SolidLine, Qt::FlatCap));
        // Each stem stands 10 units right of the centre of its note head and is 54 long, and the
        // second note is the first moved up by 10.
        p.drawLine(QPointF(38, 74), QPointF(38, 20));
        p.drawLine(QPointF(80, 64), QPointF(80, 10));
        p.setPen(Qt::NoPen);
        QPainterPath beam;
        // The beam slopes by the same 10 units as the notes. Its ends at x = 35 and 83 are the
        // outer edges of the stems, which are 6 wide and centred on 38 and 80. The brush still
        // holds the note colour.
        beam.moveTo(35, 18);
        beam.lineTo(83, 8);
        beam.lineTo(83, 22);
        beam.lineTo(35, 32);
        beam.closeSubpath();
        p.drawPath(beam);
    },
};

// Runs one drawing function on a fresh square canvas and shrinks the result to side x side pixels.
// The new painter for each call means that no pen, clip or transform is carried over from one
// picture to the next. Painting and scaling use premultiplied alpha, so the colour of transparent
// pixels does not bleed into the edges; only the result is converted to plain ARGB.
QImage render(const Draw &draw, int side)
{
    QImage big(Canvas, Canvas, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is painted.
    big.fill(Qt::transparent);
    {
        // The block ends the painter before the image is read; scaling while it is still active
        // could miss unfinished drawing.
        QPainter p(&big);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        draw(p);
    }
    return big.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// Two people on a blue tile: a bulk message, and friend requests.
void people(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3d, 0x9b, 0xe9));
    p.drawRoundedRect(QRectF(0, 0, 96, 96), 14, 14);
    // About two thirds opaque, which sets the rear person back into the blue; the front one is
    // painted later in full white and overlaps it.
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawEllipse(QPointF(64, 38), 13, 13);
    // A half turn from 0 gives the upper half of the circle, the shoulders, with a flat lower edge
    // at the middle of the box, here y = 76.
    p.drawPie(QRectF(42, 54, 44, 44), 0, 180 * 16);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(38, 42), 15, 15);
    p.drawPie(QRectF(12, 60, 52, 52), 0, 180 * 16);
}

void plugin(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x26, 0xa6, 0x9a));
    p.drawRoundedRect(QRectF(0, 0, 96, 96), 14, 14);
    p.setBrush(Qt::white);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column)
            p.drawRoundedRect(QRectF(20 + column * 32, 20 + row * 32, 24, 24), 5, 5);
    }
}

void groupVerify(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf5, 0x9e, 0x0b));
    p.drawRoundedRect(QRectF(0, 0, 96, 96), 14, 14);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(40, 36), 15, 15);
    p.drawPie(QRectF(14, 56, 52, 52), 0, 180 * 16);
    p.setBrush(QColor(0x4c, 0xaf, 0x50));
    // The white ring sets the green badge apart from the white figure's tile; the badge is painted
    // over the shoulder, so it has to come after it.
    p.setPen(QPen(Qt::white, 3));
    p.drawEllipse(QPointF(70, 66), 17, 17);
    p.setPen(roundPen(Qt::white, 5));
    p.drawPolyline(QPolygonF({QPointF(61, 66), QPointF(68, 73), QPointF(80, 59)}));
}

} // namespace

int main(int argc, char *argv[])
{
    // Must exist before text is drawn, as fonts need it. It also takes Qt's own options out of
    // argc and argv, which is why the arguments are checked only afterwards.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s IMAGES_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir images(QString::fromLocal8Bit(argv[1]));
    // mkpath also creates missing parent folders and accepts existing ones, so the tool can be run
    // again on the same folder.
    images.mkpath(QStringLiteral("Chat"));
    images.mkpath(QStringLiteral("Main"));

    int n = 0;
    for (const Draw &draw : emoticons) {
        // The first failed save ends the run with 1; pictures saved before it stay in the folder.
        if (!save(render(draw, Side), images.filePath(QStringLiteral("Chat/%1.png").arg(n))))
            return 1;
        ++n;
    }
    // Catches an entry added to or lost from the table. The check comes after the loop, so the
    // numbered files have already been written by then.
    if (n != 58) {
        std::fprintf(stderr, "expected 58 emoticons, drew %d\n", n);
        return 1;
    }
    // These are rendered at 80 pixels instead of Side, five sixths of the canvas. The && chain
    // stops at the first failure, so the pictures after it are not written.
    const bool ok = save(render(people, 80), images.filePath(QStringLiteral("Main/img_multi.png")))
        && save(render(plugin, 80), images.filePath(QStringLiteral("Main/plugin.png")))
        && save(render(groupVerify, 80), images.filePath(QStringLiteral("Main/image_gverify.png")));
    return ok ? 0 : 1;
}
