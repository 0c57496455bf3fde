/*
 * Computes the shortened text afresh from the present width at each paint, so neither a resize nor
 * a new text leaves a stale copy.
 */
#include "elidinglabel.h"

#include <QPainter>
#include <QStyle>

ElidingLabel::ElidingLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

QString ElidingLabel::shownText() const
{
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // An unset indent() is negative and counts as 0; an indent of 4 takes 8 off the width.
    const int inset = 2 * qMax(indent(), 0);
    return fontMetrics().elidedText(line, Qt::ElideRight, qMax(contentsRect().width() - inset, 0));
}

QSize ElidingLabel::minimumSizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(QChar(0x2026)), QLabel::minimumSizeHint().height());
}

void ElidingLabel::paintEvent(QPaintEvent *event)
{
    // QLabel's own paint would draw the full text too, so only the frame is painted here.
    QFrame::paintEvent(event);
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                          shownText(), foregroundRole());
}
