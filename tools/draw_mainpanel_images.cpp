// Draws the pictures of the main panel: the tab, settings and create buttons
// of the left column (plain, hovered and checked), the two buttons of the
// search hover frame, the "add to friend" mark, the button bar's overflow
// arrow and the favourites entry of the applications page. Everything is
// drawn here, so the images are the project's own.
//
// Build and run from the project folder:
//   g++ -std=c++17 -fPIC tools/draw_mainpanel_images.cpp -o /tmp/draw_mainpanel_images \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/draw_mainpanel_images resources/images

#include "drawingkit.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

using namespace drawingkit;

const QColor plain(0x8a, 0x93, 0x9d);
const QColor hovered(0x4f, 0xa9, 0xe6);
const QColor checked(0x00, 0x8e, 0xd8);
const QColor dark(0x1f, 0x5f, 0x8b);

using Draw = std::function<void(QPainter &, qreal side, const QColor &)>;

QImage drawn(int side, const QColor &color, const Draw &draw)
{
    QImage image = canvas(side, side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, side, color);
    return image;
}

// A speech bubble with three dots.
void conversation(QPainter &p, qreal s, const QColor &c)
{
    const QRectF body(s * 0.18, s * 0.22, s * 0.64, s * 0.46);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(speechBubble(body, s * 0.12, s * 0.3, QPointF(s * 0.26, s * 0.8), s * 0.44));
    p.setBrush(Qt::white);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(s * (0.36 + 0.14 * i), body.center().y()), s * 0.04, s * 0.04);
}

// A department with two units below it.
void organisation(QPainter &p, qreal s, const QColor &c)
{
    const qreal box = s * 0.22;
    const QRectF top(s * 0.39, s * 0.2, box, box * 0.8);
    const QRectF left(s * 0.2, s * 0.62, box, box * 0.8);
    const QRectF right(s * 0.58, s * 0.62, box, box * 0.8);
    orgChart(p, c, top, left, right, s * 0.5, s * 0.5, s * 0.045, s * 0.04);
}

void person(QPainter &p, const QPointF &centre, qreal size, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(centre.x(), centre.y() - size * 0.28), size * 0.2, size * 0.2);
    QPainterPath body;
    const QRectF shoulders(centre.x() - size * 0.36, centre.y(), size * 0.72, size * 0.6);
    body.moveTo(shoulders.left(), shoulders.bottom() - size * 0.18);
    body.arcTo(shoulders, 180, -180);
    body.lineTo(shoulders.right(), shoulders.bottom() - size * 0.18);
    body.closeSubpath();
    p.drawPath(body);
}

// One person: the personal contacts.
void contacts(QPainter &p, qreal s, const QColor &c)
{
    person(p, QPointF(s * 0.5, s * 0.48), s * 0.66, c);
}

// Two people, one behind the other.
void groups(QPainter &p, qreal s, const QColor &c)
{
    QColor back = c;
    back.setAlpha(150);
    person(p, QPointF(s * 0.62, s * 0.44), s * 0.5, back);
    person(p, QPointF(s * 0.42, s * 0.52), s * 0.56, c);
}

// A two by two grid of tiles.
void applications(QPainter &p, qreal s, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const qreal tile = s * 0.24;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column)
            p.drawRoundedRect(QRectF(s * 0.22 + column * (tile + s * 0.08), s * 0.22 + row * (tile + s * 0.08), tile, tile),
                              s * 0.05, s * 0.05);
    }
}

// A gear with eight teeth.
void settings(QPainter &p, qreal s, const QColor &c)
{
    const QPointF centre(s * 0.5, s * 0.5);
    QPainterPath gear;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal angle = i * M_PI / teeth;
        const qreal r = (i % 2 == 0) ? s * 0.3 : s * 0.24;
        const qreal half = M_PI / teeth / 2;
        const QPointF a = centre + QPointF(r * qCos(angle - half), r * qSin(angle - half));
        const QPointF b = centre + QPointF(r * qCos(angle + half), r * qSin(angle + half));
        if (i == 0)
            gear.moveTo(a);
        else
            gear.lineTo(a);
        gear.lineTo(b);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(centre, s * 0.1, s * 0.1);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(gear.subtracted(hole));
}

// A plus in a circle.
void create(QPainter &p, qreal s, const QColor &c)
{
    p.setPen(QPen(c, s * 0.05));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(s * 0.5, s * 0.5), s * 0.28, s * 0.28);
    p.setPen(QPen(c, s * 0.06, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.5, s * 0.36), QPointF(s * 0.5, s * 0.64));
    p.drawLine(QPointF(s * 0.36, s * 0.5), QPointF(s * 0.64, s * 0.5));
}

// A card with a person: a colleague's profile.
void profileCard(QPainter &p, qreal s, const QColor &c)
{
    p.setPen(QPen(c, s * 0.07));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(s * 0.14, s * 0.22, s * 0.72, s * 0.56), s * 0.08, s * 0.08);
    person(p, QPointF(s * 0.36, s * 0.5), s * 0.34, c);
    p.setPen(QPen(c, s * 0.06, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.56, s * 0.42), QPointF(s * 0.74, s * 0.42));
    p.drawLine(QPointF(s * 0.56, s * 0.58), QPointF(s * 0.7, s * 0.58));
}

// A tree with an arrow pointing at a row: show in the main panel.
void locate(QPainter &p, qreal s, const QColor &c)
{
    p.setPen(QPen(c, s * 0.07, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.3, s * 0.22), QPointF(s * 0.3, s * 0.74));
    p.drawLine(QPointF(s * 0.3, s * 0.48), QPointF(s * 0.46, s * 0.48));
    p.drawLine(QPointF(s * 0.3, s * 0.74), QPointF(s * 0.46, s * 0.74));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(s * 0.18, s * 0.14, s * 0.24, s * 0.16), s * 0.04, s * 0.04);
    p.drawRoundedRect(QRectF(s * 0.5, s * 0.4, s * 0.3, s * 0.16), s * 0.04, s * 0.04);
    p.drawRoundedRect(QRectF(s * 0.5, s * 0.66, s * 0.3, s * 0.16), s * 0.04, s * 0.04);
}

// An address book with a plus.
void addressBook(QPainter &p, qreal s, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(s * 0.16, s * 0.1, s * 0.6, s * 0.8), s * 0.08, s * 0.08);
    person(p, QPointF(s * 0.46, s * 0.48), s * 0.4, Qt::white);
    p.setBrush(c);
    p.drawEllipse(QPointF(s * 0.78, s * 0.78), s * 0.2, s * 0.2);
    p.setPen(QPen(Qt::white, s * 0.07, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.78, s * 0.69), QPointF(s * 0.78, s * 0.87));
    p.drawLine(QPointF(s * 0.69, s * 0.78), QPointF(s * 0.87, s * 0.78));
}

// A chevron pointing right, 10 x 16.
QImage arrow(const QColor &c)
{
    QImage image = canvas(20, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(roundPen(c, 3.2));
    p.drawPolyline(QPolygonF({QPointF(6, 7), QPointF(14, 16), QPointF(6, 25)}));
    return image;
}

// A star on a rounded golden tile: the favourites.
QImage collection(int side)
{
    QImage image = canvas(side, side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf5, 0xb3, 0x2c));
    p.drawRoundedRect(QRectF(0, 0, side, side), side * 0.2, side * 0.2);
    QPolygonF star;
    const QPointF centre(side * 0.5, side * 0.53);
    for (int i = 0; i < 10; ++i) {
        const qreal r = (i % 2 == 0) ? side * 0.32 : side * 0.14;
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        star << centre + QPointF(r * qCos(angle), r * qSin(angle));
    }
    p.setBrush(Qt::white);
    p.drawPolygon(star);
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
    const QString work = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Work/");
    const QString tool = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Tool/");
    // The buttons are shown at 36 x 36; drawn at twice that for dense screens.
    const int side = 72;
    const struct
    {
        const char *name;
        Draw draw;
    } buttons[] = {
        {"xiaoxi", conversation}, {"zuzhi", organisation}, {"lianxiren", contacts},
        {"qunzu", groups},        {"yingyong", applications}, {"shezhi", settings},
    };
    bool ok = true;
    for (const auto &button : buttons) {
        const QString base = work + QLatin1String(button.name);
        ok = save(drawn(side, plain, button.draw), base + QStringLiteral("_01.png")) && ok;
        ok = save(drawn(side, hovered, button.draw), base + QStringLiteral("_02.png")) && ok;
        ok = save(drawn(side, checked, button.draw), base + QStringLiteral("_03.png")) && ok;
    }
    ok = save(drawn(side, plain, create), work + QStringLiteral("createGroup_normal.png")) && ok;
    ok = save(drawn(side, hovered, create), work + QStringLiteral("createGroup_hover.png")) && ok;
    ok = save(drawn(side, checked, create), work + QStringLiteral("createGroup_pressed.png")) && ok;
    ok = save(drawn(48, dark, profileCard), work + QStringLiteral("search_first_normal.png")) && ok;
    ok = save(drawn(48, dark, locate), work + QStringLiteral("search_second_normal.png")) && ok;
    ok = save(drawn(32, checked, addressBook), work + QStringLiteral("address.png")) && ok;
    ok = save(arrow(plain), work + QStringLiteral("rightArrow_normal.png")) && ok;
    ok = save(arrow(hovered), work + QStringLiteral("rightArrow_hover.png")) && ok;
    ok = save(arrow(checked), work + QStringLiteral("rightArrow_pressed.png")) && ok;
    ok = save(collection(120), tool + QStringLiteral("MyCollectIcon.png")) && ok;
    return ok ? 0 : 1;
}
