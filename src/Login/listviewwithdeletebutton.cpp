/*
 * Floats a single delete button over the list's viewport. An event filter there feeds mouse
 * positions to placeButton(), which moves the button to the row at that point or hides it. A click
 * reports the row through itemDelete, and removing it is left to the receiver.
 */
#include "listviewwithdeletebutton.h"

#include <QCursor>
#include <QMouseEvent>
#include <QToolButton>

listViewWithDeleteButton::listViewWithDeleteButton(QWidget *parent)
    : QListView(parent)
{
    m_deleteButton = new QToolButton(viewport());
    m_deleteButton->setIconSize(QSize(30, 30));
    m_deleteButton->setAutoRaise(true);
    m_deleteButton->setStyleSheet(QStringLiteral(
        "QToolButton{border:none;background:none;padding:1px;image:url(:/images/Tool/delete.png)}"
        "QToolButton:hover{image:url(:/images/Tool/delete_hover.png)}"
        "QToolButton:pressed{image:url(:/images/Tool/delete_pressed.png)}"));
    m_deleteButton->hide();
    connect(m_deleteButton, &QToolButton::clicked, this, &listViewWithDeleteButton::onButtonDelete);

    // Without tracking, move events would come only while a mouse button is held.
    viewport()->setMouseTracking(true);
    viewport()->installEventFilter(this);
}

bool listViewWithDeleteButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport()) {
        if (event->type() == QEvent::MouseMove)
            placeButton(static_cast<QMouseEvent *>(event)->localPos().toPoint());
        else if (event->type() == QEvent::Leave)
            m_deleteButton->hide();
        // False lets the list handle the event as well.
        return false;
    }
    return QListView::eventFilter(watched, event);
}

void listViewWithDeleteButton::updateButtonrect()
{
    placeButton(viewport()->mapFromGlobal(QCursor::pos()));
}

void listViewWithDeleteButton::placeButton(const QPoint &viewportPos)
{
    const QModelIndex index = indexAt(viewportPos);
    if (!index.isValid()) {
        m_deleteButton->hide();
        return;
    }
    QRect rect = visualRect(index);
    // QRect's right edge is inclusive: with right at 199, left becomes 177 and the button is 23
    // pixels wide.
    rect.setLeft(rect.right() - 22);
    m_deleteButton->setGeometry(rect);
    m_deleteButton->show();
}

void listViewWithDeleteButton::onButtonDelete()
{
    // The row is looked up when clicked, from the button's own place, so no stored index can go
    // stale.
    const QModelIndex index = indexAt(m_deleteButton->geometry().center());
    if (index.isValid())
        emit itemDelete(index.row());
}
