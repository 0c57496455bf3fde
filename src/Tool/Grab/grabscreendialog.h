#ifndef GRABSCREENDIALOG_H
#define GRABSCREENDIALOG_H

#include "editgrabscreencommand.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QWidget>

class QAction;
class QTextEdit;
class QToolBar;
class QToolButton;
class QUndoStack;

// The full-screen capture widget of one screen: the user picks a region by
// clicking a window or dragging, adjusts it, annotates it and accepts or
// cancels. It is given the screen's picture and the window frames around it,
// so it works the same on any platform that can provide them.
class GrabScreenDialog : public QWidget
{
    Q_OBJECT

public:
    // Where a point lies against the region: its edges, corners, inside or
    // outside.
    enum HitArea {
        TopEdge = 0, BottomEdge, LeftEdge, RightEdge,
        TopLeft, TopRight, BottomLeft, BottomRight,
        Inside, Outside
    };

    // screen: the screen's picture (with its device pixel ratio set when it
    // has more pixels than units); screenGeometry: the screen in desktop
    // coordinates; windowRects: window frames in desktop coordinates, front
    // to back.
    GrabScreenDialog(const QPixmap &screen, const QRect &screenGeometry, const QList<QRect> &windowRects,
                     QWidget *parent = nullptr);
    ~GrabScreenDialog() override;

    int findRectIndex(QPoint point) const;
    int getCursor(QPoint point) const;

    QString addShape(const Shape &shape);
    void deleteShape(const QString &name);
    int indexOf(const QString &name) const;
    QString uniqueName(const QString &base) const;

    void finishEdit(bool discard);
    void updatePainterToolBar();

    bool isAccepted() const { return m_accepted; }
    QImage image() const { return m_image; }
    QRect selectRect() const { return m_selectRect; }
    void setSelectRect(const QRect &rect);
    int hoverIndex() const { return m_hoverIndex; }
    bool isEditMode() const { return m_editMode; }
    const QList<Shape> &shapes() const { return m_shapes; }
    const Shape &currentShape() const { return m_currentShape; }
    QUndoStack *undoStack() const { return m_undoStack; }
    QToolBar *toolBar() const { return m_toolBar; }
    QWidget *painterToolBar() const { return m_painterToolBar; }
    QTextEdit *textEdit() const { return m_textEdit; }
    QToolButton *colorButton() const { return m_colorButton; }
    QList<QToolButton *> paletteButtons() const;
    QList<QToolButton *> lineWidthButtons() const;
    QAction *arrowAction() const { return m_arrowAction; }
    QAction *rectangleAction() const { return m_rectangleAction; }
    QAction *circleAction() const { return m_circleAction; }
    QAction *textAction() const { return m_textAction; }
    QAction *previousAction() const { return m_previousAction; }
    QAction *nextAction() const { return m_nextAction; }
    QAction *acceptAction() const { return m_acceptAction; }
    QAction *cancelAction() const { return m_cancelAction; }

    // The tool bar's place for a region in a widget of the given size.
    static QRect toolBarGeometry(const QRect &region, const QSize &barSize, const QSize &widget);
    // The pen-and-colour bar's place beside the tool bar tb.
    static QRect painterToolBarGeometry(const QRect &region, const QRect &tb, const QSize &barSize,
                                        const QSize &widget);

signals:
    void finish(bool accepted);

public slots:
    void onFontSizeChange(int index);
    void onAccept();
    void onSaveAs();
    void onCancel();
    void onPrevious();
    void onNext();
    void onArrow(bool checked);
    void onCircle(bool checked);
    void onRectangle(bool checked);
    void onText(bool checked);
    void onLineWidth(int id);
    void onColorButton();
    void onHrangeChanged(int min, int max);
    void onVrangeChanged(int min, int max);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildToolBars();
    void buildPainterToolBar();
    void chooseTool(Shape::Type type, bool checked);
    void resetRegion(const QPoint &pointer);
    void placeToolBar();
    void annotatePress(const QPoint &pos);
    void annotateMove(const QPoint &pos);
    void annotateRelease(const QPoint &pos);
    void openTextEdit();
    void applyTextEditStyle();
    QPoint clampIntoRegion(const QPoint &pos) const;
    QRect repaintArea(const QRect &box) const;
    // The region's pixels, annotated with the shapes of the given kinds.
    QImage regionPicture(bool withText) const;
    void paintHints(QPainter &painter);
    void paintHandles(QPainter &painter);

    QRect m_screenGeometry;
    QImage m_image;
    QPixmap m_pixmap;
    // The screen darkened once, so painting never shades it again.
    QPixmap m_shaded;
    QRect m_selectRect;
    bool m_editMode = false;
    int m_hoverIndex = -1;
    QPoint m_lastPos;
    bool m_pressed = false;
    bool m_adjusting = false;
    bool m_accepted = false;
    int m_hitArea = Outside;
    QList<QRect> m_windowRects;
    QUndoStack *m_undoStack = nullptr;
    QList<Shape> m_shapes;
    QTextEdit *m_textEdit = nullptr;
    QToolBar *m_toolBar = nullptr;
    QWidget *m_painterToolBar = nullptr;
    QWidget *m_lineWidthBox = nullptr;
    QWidget *m_fontSizeBox = nullptr;
    Shape m_currentShape;
    QAction *m_arrowAction = nullptr;
    QAction *m_rectangleAction = nullptr;
    QAction *m_circleAction = nullptr;
    QAction *m_textAction = nullptr;
    QAction *m_previousAction = nullptr;
    QAction *m_nextAction = nullptr;
    QAction *m_saveAction = nullptr;
    QAction *m_acceptAction = nullptr;
    QAction *m_cancelAction = nullptr;
    QToolButton *m_colorButton = nullptr;
    QMap<QObject *, QColor> m_colorMap;
    QList<QToolButton *> m_lineWidthButtons;
    QList<QToolButton *> m_paletteButtons;
};

#endif // GRABSCREENDIALOG_H
