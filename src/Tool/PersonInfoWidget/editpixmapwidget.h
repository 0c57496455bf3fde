#ifndef EDITPIXMAPWIDGET_H
#define EDITPIXMAPWIDGET_H

#include <QPixmap>
#include <QRectF>
#include <QWidget>

// The square crop selector: shows a picture fitted into the widget with the
// largest centred square selected, which the user moves, resizes by edges
// and corners (width and height by the same amount, never below MinSide) or
// replaces by dragging a new rectangle. Outside the selection is shaded.
class EditPixmapWidget : public QWidget
{
    Q_OBJECT

public:
    enum Region {
        TopEdge = 0,
        BottomEdge = 1,
        LeftEdge = 2,
        RightEdge = 3,
        TopLeftCorner = 4,
        TopRightCorner = 5,
        BottomLeftCorner = 6,
        BottomRightCorner = 7,
        Inside = 8,
        Elsewhere = 9
    };
    static constexpr int MinSide = 20;
    // Side of the preview square, in logical pixels.
    static constexpr int HeadSide = 85;
    // Room left free around the fitted picture.
    static constexpr int Margin = 6;

    explicit EditPixmapWidget(QWidget *parent = nullptr);

    void setImage(const QPixmap &pixmap);
    // The selected part of the picture as shown; null before any picture.
    QPixmap getResult() const;
    // getResult() as an 85-point square; null before any picture.
    QPixmap getHeadImage() const;
    int getCursor(const QPoint &point) const;

    QRectF selection() const { return m_selection; }
    QRectF imageRect() const { return m_imageRect; }
    const QPixmap &image() const { return m_image; }
    bool hasImage() const { return m_hasImage; }

    static Qt::CursorShape cursorShape(int region);

signals:
    void headChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void moveEdge(int region, const QPoint &p);
    void moveCorner(int region, const QPoint &p);
    // How far the selection may grow past its low (top or left) or high side
    // on axis 0 (x) or 1 (y) and stay on the picture.
    qreal room(int axis, bool low) const;
    void moveSelection(const QPoint &p);
    void newSelection(const QPoint &p);

    QPoint m_lastPos;
    bool m_pressed = false;
    bool m_dragging = false;
    int m_region = Elsewhere;
    bool m_hasImage = false;
    QPixmap m_image;
    QRectF m_selection;
    QRectF m_imageRect;
    QPixmap m_placeholder;
};

#endif // EDITPIXMAPWIDGET_H
