/*
 * Shows an enlarged frame over the hovered face by moving a single label about the viewport.
 * m_hoverItem remembers the framed face, so the picture is loaded again only when the pointer
 * reaches another one.
 */
#include "expressiontablewidget.h"

#include <QLabel>
#include <QMouseEvent>

QRect faceFrameRect(const QTableWidget *table, const QTableWidgetItem *item)
{
    // A 30 by 30 cell at (0,0) grows to 32 by 32 at (-1,-1); clamping moves only the left and top
    // edges, leaving 31 by 31.
    QRect rect = table->visualItemRect(item).adjusted(-1, -1, 1, 1);
    if (rect.left() < 0)
        rect.setLeft(0);
    if (rect.top() < 0)
        rect.setTop(0);
    return rect;
}

ExpressionTableWidget::ExpressionTableWidget(QWidget *parent)
    : QTableWidget(parent)
{
    // Without tracking, moves would arrive only while a button is held.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setShowGrid(false);

    m_hoverFrame = new QLabel(viewport());
    m_hoverFrame->hide();
    m_hoverFrame->setStyleSheet(QStringLiteral("QLabel{border:1px solid blue;background:#EEF7FD}"));
    m_hoverFrame->setAlignment(Qt::AlignCenter);
    // Lets moves and clicks pass through the label to the face beneath.
    m_hoverFrame->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ExpressionTableWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse events of a scroll area arrive in viewport coordinates.
    QTableWidgetItem *item = itemAt(event->pos());
    if (item == m_hoverItem)
        return;
    m_hoverItem = item;
    if (!item) {
        m_hoverFrame->hide();
        return;
    }
    const QPixmap picture(item->data(Qt::UserRole).toString());
    m_hoverFrame->setPixmap(picture.isNull() ? picture
                                             : picture.scaled(iconSize(), Qt::IgnoreAspectRatio,
                                                              Qt::SmoothTransformation));
    m_hoverFrame->show();
    m_hoverFrame->setGeometry(faceFrameRect(this, item));
}

void ExpressionTableWidget::leaveEvent(QEvent *event)
{
    m_hoverFrame->hide();
    // Forgotten, so that coming back to the same face frames it again.
    m_hoverItem = nullptr;
    QTableWidget::leaveEvent(event);
}
