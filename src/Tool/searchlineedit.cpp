/*
 * Draws a line edit that paints a magnifier and a prompt over itself while it has neither focus
 * nor text, and places a child button for clearing at its right end. The text margins set in the
 * constructor tie the parts together, as both painting and button placement read them. The
 * button's visibility is left to setButtonShow(); a release of the button runs onClear().
 */
#include "searchlineedit.h"

#include "Tool/basetoolbutton.h"
#include "Tool/lazyiconengine.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

SearchLineEdit::SearchLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // The 21 pixels on the right keep typed text from running under the 20 pixel button.
    setTextMargins(3, 0, 21, 0);

    m_clearButton = new BaseToolButton(this);
    m_clearButton->setAutoRaise(true);
    m_clearButton->hide();
    m_clearButton->setFocusPolicy(Qt::NoFocus);
    m_clearButton->setCursor(Qt::ArrowCursor);
    // Shown only once there is text to clear.
    QIcon icon = LazyIconEngine::icon(QStringLiteral(":/images/Tool/delete.png"));
    icon.addFile(QStringLiteral(":/images/Tool/delete_hover.png"), QSize(), QIcon::Active, QIcon::Off);
    icon.addFile(QStringLiteral(":/images/Tool/delete_pressed.png"), QSize(), QIcon::Selected, QIcon::Off);
    m_clearButton->setIcon(icon);
    connect(m_clearButton, &QToolButton::released, this, &SearchLineEdit::onClear);
}

void SearchLineEdit::onClear()
{
    if (!text().isEmpty())
        clear();
    // paintEvent() leaves the prompt out while the box has the focus, so clearing the text alone
    // would not bring it back.
    clearFocus();
}

void SearchLineEdit::setButtonShow(bool show)
{
    m_clearButton->setVisible(show);
}

void SearchLineEdit::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    if (hasFocus() || !text().isEmpty())
        return;

    QStyleOptionFrame option;
    initStyleOption(&option);
    const QMargins margins = textMargins();
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    r.adjust(margins.left(), margins.top(), -margins.right(), -margins.bottom());

    QPainter painter(this);
    // Decoded and scaled once, not on every paint.
    const QRect magnifier(r.left(), (r.top() + r.bottom() + 1) / 2 - 8, 16, 16);
    LazyIconEngine::icon(QStringLiteral(":/images/Tool/search.png")).paint(&painter, magnifier);

    // Room for the 16 pixel magnifier and a gap of 4.
    r.setLeft(r.left() + 20);
    QColor color = palette().color(QPalette::Text);
    color.setAlpha(128);
    painter.setPen(color);
    // A box narrower than its prompt (a narrow column, a longer
    // translation) shows it cut with "…", not clipped at the edge.
    painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(m_promptText, Qt::ElideRight, qMax(0, r.width())));
}

void SearchLineEdit::resizeEvent(QResizeEvent *event)
{
    const QRect c = contentsRect();
    // With contents from 0 to 199, the button starts at 178 for offset 0 and at 168 for offset 10.
    const int left = c.right() - textMargins().right() - m_offset;
    m_clearButton->setGeometry(left, (c.top() + c.bottom() + 1) / 2 - 10, 20, 20);
    QLineEdit::resizeEvent(event);
}
