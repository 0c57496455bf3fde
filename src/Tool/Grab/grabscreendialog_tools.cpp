// The capture widget's two tool bars and the drawing of annotations.
#include "grabscreendialog.h"

#include "Tool/comboboxaccessible.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>

#include <cmath>

namespace {

enum class Glyph { Arrow, Rectangle, Ellipse, Text, Previous, Next, Save, Accept, Cancel };

const QColor glyphColor(230, 230, 230);
const QColor checkedColor(0, 225, 225);
const int glyphSize = 30;
// A drag longer than this draws a shape; shorter ones are slips.
const int minimumShapeDrag = 8;
// Reach in pixels, to the right of the press, of the text box that a plain click opens;
// openTextEdit() cuts it short at the region's right edge.
const int clickTextWidth = 94;

// Neighbouring entries share a palette column, the first on top and the second below it, so black
// sits over white and the 20 colours make 10 columns of two. Keep the number even or the last
// column is left half filled.
const QRgb paletteColors[] = {
    qRgb(0, 0, 0),       qRgb(255, 255, 255), qRgb(127, 127, 127), qRgb(195, 195, 195),
    qRgb(136, 0, 21),    qRgb(185, 122, 87),  qRgb(237, 28, 36),   qRgb(255, 174, 201),
    qRgb(255, 127, 39),  qRgb(255, 201, 14),  qRgb(255, 242, 0),   qRgb(239, 228, 176),
    qRgb(34, 177, 76),   qRgb(181, 230, 29),  qRgb(0, 162, 232),   qRgb(153, 217, 234),
    qRgb(63, 72, 204),   qRgb(112, 146, 190), qRgb(163, 73, 164),  qRgb(200, 191, 231)};

// One pen width choice. The id is the button's id in the group, which onLineWidth() turns into a
// pen width; the circle is its picture, centred on (30, 30) in the 60 by 60 pixmap of
// lineWidthPixmap().
struct LineWidthIcon
{
    int id;
    QRect circle;
};
const LineWidthIcon lineWidthIcons[] = {{1, QRect(26, 26, 8, 8)}, {2, QRect(24, 24, 12, 12)},
                                        {3, QRect(22, 22, 16, 16)}};
// Only marks the button. Checking it in code does not emit idClicked, so the pen width in force at
// first is the one m_currentShape already holds; the two have to agree.
const int checkedLineWidthId = 2;

// The tool bar's pictures, drawn rather than shipped as files.
QPixmap glyph(Glyph kind, const QColor &color)
{
    QPixmap pixmap(glyphSize, glyphSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QRect box(7, 7, 16, 16);
    switch (kind) {
    case Glyph::Arrow:
        painter.drawLine(box.bottomLeft(), box.topRight());
        painter.drawLine(box.topRight(), box.topRight() + QPoint(-7, 0));
        painter.drawLine(box.topRight(), box.topRight() + QPoint(0, 7));
        break;
    case Glyph::Rectangle:
        painter.drawRect(box);
        break;
    case Glyph::Ellipse:
        painter.drawEllipse(box);
        break;
    case Glyph::Text: {
        QFont font = painter.font();
        font.setPixelSize(20);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("A"));
        break;
    }
    case Glyph::Previous:
    case Glyph::Next: {
        QPainterPath path;
        path.moveTo(9, 19);
        path.cubicTo(9, 9, 21, 9, 21, 17);
        // Next is Previous mirrored by x' = 30 - x: the curve's end at x = 9 lands on 21, which is
        // where tip puts the arrow head below.
        if (kind == Glyph::Next)
            path = QTransform(-1, 0, 0, 1, glyphSize, 0).map(path);
        painter.drawPath(path);
        const int tip = kind == Glyph::Previous ? 9 : glyphSize - 9;
        // The head is two strokes from the tip up to y = 15, one to each side: for Previous from
        // (9, 19) to (5, 15) and to (13, 15).
        const int side = kind == Glyph::Previous ? -4 : 4;
        painter.drawLine(tip, 19, tip + side, 15);
        painter.drawLine(tip, 19, tip - side, 15);
        break;
    }
    case Glyph::Save:
        painter.drawRect(box);
        painter.drawRect(QRect(11, 7, 8, 5));
        break;
    // Accept and Cancel bring their own green and red and ignore the color argument, so a checked
    // variant of them would look the same as the plain one.
    case Glyph::Accept:
        painter.setPen(QPen(QColor(60, 200, 90), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygon({QPoint(7, 15), QPoint(13, 21), QPoint(23, 9)}));
        break;
    case Glyph::Cancel:
        painter.setPen(QPen(QColor(230, 70, 70), 3, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.bottomLeft(), box.topRight());
        break;
    }
    return pixmap;
}

// A checkable icon carries a second pixmap for the On state, which Qt picks by itself while the
// action is checked; no code has to swap icons.
QIcon toolIcon(Glyph kind, bool checkable)
{
    QIcon icon(glyph(kind, glyphColor));
    if (checkable)
        icon.addPixmap(glyph(kind, checkedColor), QIcon::Normal, QIcon::On);
    return icon;
}

QPixmap filled(const QColor &color, int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(color);
    return pixmap;
}

// Drawn at 60 by 60 but shown at the buttons' icon size of 24, a factor of 0.4, so the circles of
// 8, 12 and 16 pixels appear about 3, 5 and 6 pixels wide.
QPixmap lineWidthPixmap(const QRect &circle, const QColor &color)
{
    QPixmap pixmap(60, 60);
    pixmap.fill(QColor(255, 255, 255, 0));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(color);
    painter.setBrush(color);
    painter.drawEllipse(circle);
    return pixmap;
}

} // namespace

// Builds both bars hidden, as children of the panel. chooseTool() later shows the painter bar; the
// event filter set on each bar keeps clicks on it from reaching the panel.
void GrabScreenDialog::buildToolBars()
{
    // The first rule finds the painter bar by the object name set in buildPainterToolBar(), so the
    // two strings must stay equal. The QToolButton rules apply to the buttons of both bars, which
    // inherit the panel's sheet.
    setStyleSheet(QStringLiteral(
        "QWidget#PainterToolBar{border:none;padding:0px; border-radius:3px;background-color:#111111}"
        "QToolButton{background:none;border-radius:3px}QToolButton:hover{background:rgba(255,255,255,150)}"));

    m_toolBar = new QToolBar(this);
    m_toolBar->setIconSize(QSize(glyphSize, glyphSize));
    m_toolBar->setStyleSheet(QStringLiteral("QToolBar{border:none;border-radius:3px;background-color:#111111}"));
    // Without a cursor of its own the bar would show the panel's, for instance the I-beam of the
    // text tool.
    m_toolBar->setCursor(Qt::ArrowCursor);
    m_toolBar->hide();
    m_toolBar->installEventFilter(this);

    // Adds each action to the bar as it is made, so the order of the calls below is the order of
    // the buttons. The panel owns the actions.
    const auto action = [this](Glyph kind, const QString &text, bool checkable) {
        auto *a = new QAction(toolIcon(kind, checkable), text, this);
        a->setCheckable(checkable);
        m_toolBar->addAction(a);
        return a;
    };
    m_arrowAction = action(Glyph::Arrow, tr("Add Arrow"), true);
    connect(m_arrowAction, &QAction::triggered, this, &GrabScreenDialog::onArrow);
    m_rectangleAction = action(Glyph::Rectangle, tr("Add Rectangle"), true);
    connect(m_rectangleAction, &QAction::triggered, this, &GrabScreenDialog::onRectangle);
    m_circleAction = action(Glyph::Ellipse, tr("Add Circle"), true);
    connect(m_circleAction, &QAction::triggered, this, &GrabScreenDialog::onCircle);
    m_textAction = action(Glyph::Text, tr("Add Text"), true);
    connect(m_textAction, &QAction::triggered, this, &GrabScreenDialog::onText);
    m_toolBar->addSeparator();
    m_previousAction = action(Glyph::Previous, tr("Previous"), false);
    connect(m_previousAction, &QAction::triggered, this, &GrabScreenDialog::onPrevious);
    m_nextAction = action(Glyph::Next, tr("Next"), false);
    connect(m_nextAction, &QAction::triggered, this, &GrabScreenDialog::onNext);
    m_saveAction = action(Glyph::Save, tr("Save"), false);
    connect(m_saveAction, &QAction::triggered, this, &GrabScreenDialog::onSaveAs);
    m_toolBar->addSeparator();
    m_acceptAction = action(Glyph::Accept, tr("Accept"), false);
    connect(m_acceptAction, &QAction::triggered, this, &GrabScreenDialog::onAccept);
    m_cancelAction = action(Glyph::Cancel, tr("Cancel"), false);
    connect(m_cancelAction, &QAction::triggered, this, &GrabScreenDialog::onCancel);
    m_textAction->setVisible(false);
    m_saveAction->setVisible(false);

    buildPainterToolBar();
}

// Lays out one row: pen widths or font sizes, a separator, the current colour and the palette. The
// width and font boxes are both in the layout, and chooseTool() shows one and hides the other.
void GrabScreenDialog::buildPainterToolBar()
{
    m_painterToolBar = new QWidget(this);
    m_painterToolBar->setObjectName(QStringLiteral("PainterToolBar"));
    // Lets the plain widget paint the background its style sheet rule gives it.
    m_painterToolBar->setAttribute(Qt::WA_StyledBackground);
    // Working with the bar must not take the keyboard focus from an open text edit.
    m_painterToolBar->setFocusPolicy(Qt::NoFocus);
    m_painterToolBar->hide();
    m_painterToolBar->installEventFilter(this);
    auto *layout = new QHBoxLayout(m_painterToolBar);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(3);

    m_lineWidthBox = new QWidget(m_painterToolBar);
    auto *widthLayout = new QHBoxLayout(m_lineWidthBox);
    widthLayout->setContentsMargins(0, 0, 0, 0);
    widthLayout->setSpacing(3);
    // The group keeps one width button checked at a time and reports a click by the id from the
    // table.
    auto *group = new QButtonGroup(m_lineWidthBox);
    group->setExclusive(true);
    for (const LineWidthIcon &entry : lineWidthIcons) {
        auto *button = new QToolButton(m_lineWidthBox);
        QIcon icon(lineWidthPixmap(entry.circle, QColor(200, 200, 200, 200)));
        icon.addPixmap(lineWidthPixmap(entry.circle, QColor(0, 225, 225, 200)), QIcon::Normal, QIcon::On);
        button->setIcon(icon);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        button->setIconSize(QSize(24, 24));
        button->setChecked(entry.id == checkedLineWidthId);
        group->addButton(button, entry.id);
        widthLayout->addWidget(button);
        m_lineWidthButtons.append(button);
    }
    connect(group, &QButtonGroup::idClicked, this, &GrabScreenDialog::onLineWidth);
    layout->addWidget(m_lineWidthBox);

    m_fontSizeBox = new QWidget(m_painterToolBar);
    auto *fontLayout = new QHBoxLayout(m_fontSizeBox);
    fontLayout->setContentsMargins(0, 0, 0, 0);
    fontLayout->setSpacing(3);
    auto *fontLabel = new QLabel(m_fontSizeBox);
    fontLabel->setPixmap(glyph(Glyph::Text, glyphColor));
    fontLabel->setFixedSize(24, 24);
    fontLabel->setScaledContents(true);
    fontLayout->addWidget(fontLabel);
    auto *sizes = new QComboBox(m_fontSizeBox);
    nameComboBox(sizes, tr("Font size"));
    // A combo box takes the focus on a click by default, and so would its list; both are barred so
    // that typing can go on in the text edit after a new size is chosen.
    sizes->setFocusPolicy(Qt::NoFocus);
    sizes->view()->setFocusPolicy(Qt::NoFocus);
    sizes->setStyleSheet(QStringLiteral(
        "QComboBox{background:#111111;color:white}QListView{background:#111111;color:white}"));
    // The sizes step by a seventh of the application font, in whole points: 10 gives a step of 1
    // and the sizes 9, 10, 11, 12, 13, while 14 gives a step of 2 and 12, 14, 16, 18, 20.
    const int p = QApplication::font().pointSize();
    const int d = p / 7;
    sizes->addItem(tr("Small"), p - d);
    sizes->addItem(tr("Normal"), p);
    sizes->addItem(tr("Bigger"), p + d);
    sizes->addItem(tr("Large"), p + 2 * d);
    sizes->addItem(tr("Extra large"), p + 3 * d);
    // Selected before the signal is connected, so filling the box does not run onFontSizeChange().
    sizes->setCurrentIndex(1);
    connect(sizes, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &GrabScreenDialog::onFontSizeChange);
    fontLayout->addWidget(sizes);
    m_fontSizeBox->hide();
    layout->addWidget(m_fontSizeBox);

    auto *separator = new QFrame(m_painterToolBar);
    separator->setFixedWidth(1);
    separator->setStyleSheet(QStringLiteral("QFrame{border:1px solid rgba(180,180,180,100)}"));
    layout->addWidget(separator);

    m_colorButton = new QToolButton(m_painterToolBar);
    m_colorButton->setIcon(filled(m_currentShape.color, 60));
    m_colorButton->setIconSize(QSize(24, 24));
    layout->addWidget(m_colorButton);

    auto *palette = new QGridLayout;
    palette->setHorizontalSpacing(1);
    palette->setVerticalSpacing(1);
    for (int i = 0; i < int(sizeof(paletteColors) / sizeof(paletteColors[0])); ++i) {
        const QColor color(paletteColors[i]);
        auto *button = new QToolButton(m_painterToolBar);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIcon(filled(color, 24));
        button->setIconSize(QSize(11, 11));
        connect(button, &QToolButton::released, this, &GrabScreenDialog::onColorButton);
        // onColorButton() looks its sender up in this map, which is how one slot serves the whole
        // palette.
        m_colorMap.insert(button, color);
        m_paletteButtons.append(button);
        // Fills column by column: i = 0 goes to row 0, column 0; i = 1 to row 1, column 0; i = 2
        // to row 0, column 1.
        palette->addWidget(button, i % 2, i / 2);
    }
    layout->addLayout(palette);
}

QList<QToolButton *> GrabScreenDialog::paletteButtons() const
{
    return m_paletteButtons;
}

QList<QToolButton *> GrabScreenDialog::lineWidthButtons() const
{
    return m_lineWidthButtons;
}

// Watches the two bars themselves, not their buttons, which handle their own presses.
bool GrabScreenDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_toolBar || watched == m_painterToolBar) {
        if (event->type() == QEvent::MouseButtonPress) {
            // Qt hands a mouse press on to the parent widget unless it was both handled and
            // accepted. Accepting it and returning true are therefore both needed to keep a press
            // on a bar's bare parts from starting a drag on the panel.
            event->accept();
            return true;
        }
        // This sets the panel's cursor, which the painter bar, having none of its own, shows too.
        // The event itself goes on to its normal handling.
        if (event->type() == QEvent::Enter)
            setCursor(Qt::ArrowCursor);
    }
    return QWidget::eventFilter(watched, event);
}

// This slot and the three after it pass on the action's new state, so a second click on the active
// tool arrives as false and switches it off.
void GrabScreenDialog::onArrow(bool checked)
{
    chooseTool(Shape::Arrow, checked);
}

void GrabScreenDialog::onRectangle(bool checked)
{
    chooseTool(Shape::Rectangle, checked);
}

void GrabScreenDialog::onCircle(bool checked)
{
    chooseTool(Shape::Circle, checked);
}

void GrabScreenDialog::onText(bool checked)
{
    chooseTool(Shape::Text, checked);
}

// Makes type the active tool, or leaves no tool active when checked is false. Entering a tool
// needs a valid region and sets m_editMode, which switching the tool off leaves set.
void GrabScreenDialog::chooseTool(Shape::Type type, bool checked)
{
    if (!checked) {
        // The region stays frozen until it is reset.
        m_currentShape.type = Shape::None;
        m_painterToolBar->hide();
        return;
    }
    if (!m_selectRect.isValid())
        return;
    m_editMode = true;
    m_currentShape.type = type;
    const QList<QPair<Shape::Type, QAction *>> tools = {{Shape::Arrow, m_arrowAction},
                                                          {Shape::Rectangle, m_rectangleAction},
                                                          {Shape::Circle, m_circleAction},
                                                          {Shape::Text, m_textAction}};
    // The tools exclude each other here by hand, which also allows none to be checked.
    // setChecked() emits toggled but not triggered, and the slots hang on triggered, so this does
    // not call chooseTool() again.
    for (const auto &tool : tools) {
        if (tool.first != type)
            tool.second->setChecked(false);
    }
    if (type == Shape::Text) {
        m_lineWidthBox->hide();
        m_fontSizeBox->show();
        setCursor(Qt::IBeamCursor);
    } else {
        if (m_textEdit)
            finishEdit(false);
        m_lineWidthBox->show();
        m_fontSizeBox->hide();
        setCursor(Qt::ArrowCursor);
    }
    update(m_selectRect.adjusted(-4, -4, 4, 4));
    // Comes after the boxes were swapped: a hidden box takes no room in the layout, so the bar's
    // size hint, and with it its place, depends on which one is showing.
    updatePainterToolBar();
    m_painterToolBar->show();
}

// Places the painter bar next to the tool bar tb, left edges aligned. When tb lies outside the
// region the painter bar goes on the side away from the region while there is room; when tb lies
// inside it, always above tb.
QRect GrabScreenDialog::painterToolBarGeometry(const QRect &region, const QRect &tb, const QSize &barSize,
                                               const QSize &widget)
{
    // Example with a widget 1080 high: a tool bar on rows 700 to 735 below the region has 1079 -
    // 735 = 344 rows left, more than 30, so the painter bar starts at 738. On rows 1025 to 1060
    // only 19 are left, and a painter bar 30 high goes above, starting at 1025 - 30 - 3 = 992.
    const int bottom = widget.height() - 1;
    const bool barBelowRegion = region.bottom() < tb.top();
    const bool below = !region.contains(tb)
                       && ((barBelowRegion && bottom - tb.bottom() > 30) || (!barBelowRegion && tb.top() < 31));
    const int top = below ? tb.bottom() + 3 : tb.top() - barSize.height() - 3;
    return QRect(tb.left(), top, barSize.width(), barSize.height());
}

void GrabScreenDialog::updatePainterToolBar()
{
    m_painterToolBar->setGeometry(
        painterToolBarGeometry(m_selectRect, m_toolBar->geometry(), m_painterToolBar->sizeHint(), size()));
}

// The ids 1, 2 and 3 give pens 1, 3 and 5 pixels wide; an id outside that range falls back to the
// default width.
void GrabScreenDialog::onLineWidth(int id)
{
    m_currentShape.penWidth = id >= 1 && id <= 3 ? 2 * id - 1 : Shape::DefaultPenWidth;
}

// Takes the colour of the palette button that sent the signal and ignores other senders, including
// a direct call, where sender() is null. An open text edit is recoloured at once.
void GrabScreenDialog::onColorButton()
{
    const auto it = m_colorMap.constFind(sender());
    if (!qobject_cast<QToolButton *>(sender()) || it == m_colorMap.constEnd())
        return;
    m_currentShape.color = it.value();
    m_colorButton->setIcon(filled(it.value(), 60));
    if (m_textEdit)
        applyTextEditStyle();
}

// The point size travels as the item's data, so the translated labels can change freely.
void GrabScreenDialog::onFontSizeChange(int index)
{
    auto *box = qobject_cast<QComboBox *>(sender());
    if (!box)
        return;
    m_currentShape.font.setPointSize(box->itemData(index).toInt());
    if (m_textEdit)
        applyTextEditStyle();
}

// Finishing an open edit can push its text as the newest command, and then the undo takes just
// that text away again; Next brings it back.
void GrabScreenDialog::onPrevious()
{
    if (m_textEdit)
        finishEdit(false);
    m_undoStack->undo();
}

// Pushing onto a QUndoStack drops the commands waiting to be redone, so when finishing an edit
// adds a shape, the redo finds nothing to do.
void GrabScreenDialog::onNext()
{
    if (m_textEdit)
        finishEdit(false);
    m_undoStack->redo();
}

// Moves a point outside the region to the nearest one on its edge, both edges included: with
// columns 100 to 299, x = 350 becomes 299. The region must be valid, as qBound() needs its lower
// limit first.
QPoint GrabScreenDialog::clampIntoRegion(const QPoint &pos) const
{
    return QPoint(qBound(m_selectRect.left(), pos.x(), m_selectRect.right()),
                  qBound(m_selectRect.top(), pos.y(), m_selectRect.bottom()));
}

// Starts a drag. While a text edit is open the press only closes it, so it takes a second press to
// begin the next shape.
void GrabScreenDialog::annotatePress(const QPoint &pos)
{
    if (m_textEdit) {
        finishEdit(false);
        return;
    }
    if (!m_selectRect.contains(pos))
        return;
    // Both ends are set, or the first repaint would use the end left over from the shape before.
    m_currentShape.start = pos;
    m_currentShape.end = pos;
    m_pressed = true;
}

void GrabScreenDialog::annotateMove(const QPoint &pos)
{
    // Half the pen, rounded up, lies outside the box: a pen of 3 gives w = 2, so the repainted
    // area grows by 4 at the left and top and by 3 at the right and bottom.
    const int w = (m_currentShape.penWidth + 1) / 2;
    const auto grown = [w](const QRect &box) { return box.adjusted(-(w + 2), -(w + 2), w + 1, w + 1); };
    // Taken before the end moves. Repainting the old and the new box together wipes the previous
    // outline when the drag shrinks or changes direction.
    const QRect before = grown(m_currentShape.box());
    m_currentShape.end = clampIntoRegion(pos);
    update(before.united(grown(m_currentShape.box())));
}

// Ends the drag according to the tool: text opens an edit, and another shape goes onto the undo
// stack if the drag was long enough.
void GrabScreenDialog::annotateRelease(const QPoint &pos)
{
    if (m_currentShape.type == Shape::None)
        return;
    m_currentShape.end = clampIntoRegion(pos);
    if (m_currentShape.type == Shape::Text) {
        openTextEdit();
        return;
    }
    // Measured along the diagonal, and exactly 8 still counts as a slip: 5 by 6 pixels is about
    // 7.8 and is dropped, 6 by 6 is about 8.5 and is kept. A slip only repaints, to remove the
    // outline drawn while dragging.
    if (QLineF(m_currentShape.start, m_currentShape.end).length() > minimumShapeDrag)
        m_undoStack->push(new AddShapeCommand(this, m_currentShape));
    else
        update(m_currentShape.box().adjusted(-8, -8, 8, 8));
}

void GrabScreenDialog::openTextEdit()
{
    const QPoint start = m_currentShape.start;
    const QPoint end = m_currentShape.end;
    // Less than 5 pixels in either direction is enough to count as a click, so a drag 200 wide and
    // 4 high gets the click's box too.
    const bool click = qAbs(end.x() - start.x()) < 5 || qAbs(end.y() - start.y()) < 5;
    QRect box = m_currentShape.box();
    if (click) {
        // Around a press at (100, 100) this spans columns 95 to 194 and rows 90 to 109, a box of
        // 100 by 20, unless the region's right or bottom edge cuts it.
        box = QRect(QPoint(start.x() - 5, start.y() - 10),
                    QPoint(qMin(start.x() + clickTextWidth, m_selectRect.right()),
                           qMin(start.y() + 9, m_selectRect.bottom())));
    }
    m_textEdit = new QTextEdit(this);
    // A clicked box does not wrap, so long lines overflow sideways and onHrangeChanged() widens
    // it. A dragged box keeps the width the user drew, wraps, and grows downwards.
    m_textEdit->setLineWrapMode(click ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
    // The edit is 5 pixels larger than the text box on each side; finishEdit() takes the same 5
    // off again, so change both together.
    m_textEdit->setGeometry(box.adjusted(-5, -5, 5, 5));
    m_textEdit->setContentsMargins(0, 0, 0, 0);
    // The bars are hidden, but their ranges still follow the text, and the changes of range are
    // what makes the edit grow.
    m_textEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applyTextEditStyle();
    m_textEdit->show();
    m_textEdit->setFocus(Qt::OtherFocusReason);
    connect(m_textEdit->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            &GrabScreenDialog::onHrangeChanged);
    connect(m_textEdit->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &GrabScreenDialog::onVrangeChanged);
    // Focus given to the painter bar goes to the edit instead; finishEdit() removes this link
    // before the edit goes.
    m_painterToolBar->setFocusProxy(m_textEdit);
}

// Rebuilds the whole sheet from the current colour and font size. Needs an open edit; the callers
// check for it.
void GrabScreenDialog::applyTextEditStyle()
{
    m_textEdit->setStyleSheet(
        QStringLiteral("QTextEdit{border:1px solid #76B9ED;background:rgba(0,0,0,0);color:%1;font-size:%2pt}")
            .arg(m_currentShape.color.name())
            .arg(m_currentShape.font.pointSize()));
}

// The range's maximum is the number of pixels that do not fit, so the edit widens by that much.
// With its right edge at 400 and max = 12 it grows to 412; if the region ends at 405 it stops
// there and wraps from then on, leaving further growth to onVrangeChanged().
void GrabScreenDialog::onHrangeChanged(int, int max)
{
    // The edit outlives finishEdit() until the event loop deletes it, so its scroll bars can still
    // signal when m_textEdit is already null.
    if (!m_textEdit)
        return;
    QRect geometry = m_textEdit->geometry();
    const int right = geometry.right() + max;
    if (right > m_selectRect.right()) {
        geometry.setRight(m_selectRect.right());
        m_textEdit->setLineWrapMode(QTextEdit::WidgetWidth);
    } else {
        geometry.setRight(right);
    }
    m_textEdit->setGeometry(geometry);
}

void GrabScreenDialog::onVrangeChanged(int, int max)
{
    if (!m_textEdit)
        return;
    QRect geometry = m_textEdit->geometry();
    // Grows by the overflow down to the region's bottom edge; text beyond that scrolls inside the
    // edit.
    geometry.setBottom(qMin(geometry.bottom() + max, m_selectRect.bottom()));
    m_textEdit->setGeometry(geometry);
}

// Closes the open edit, if there is one. Its text becomes a shape on the undo stack unless discard
// is set or Text is no longer the current type.
void GrabScreenDialog::finishEdit(bool discard)
{
    if (!m_textEdit)
        return;
    if (m_currentShape.type == Shape::Text && !discard) {
        const QRect geometry = m_textEdit->geometry();
        m_currentShape.text = m_textEdit->toPlainText();
        m_currentShape.start = geometry.topLeft() + QPoint(5, 5);
        m_currentShape.end = geometry.bottomRight() - QPoint(5, 5);
        m_undoStack->push(new AddShapeCommand(this, m_currentShape));
    }
    m_painterToolBar->setFocusProxy(nullptr);
    // Deleted later because the call may come from an event or signal of the edit itself; the
    // pointer is cleared now so that the other methods see no open edit.
    m_textEdit->deleteLater();
    m_textEdit = nullptr;
}
