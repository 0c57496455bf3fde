/*
 * Reports a plain left press on a row, and Return or Enter on the current one, as signals;
 * QTreeView handles the remaining input.
 */
#include "orgtreeview.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

OrgTreeView::OrgTreeView(QWidget *parent)
    : QTreeView(parent)
{
}

void OrgTreeView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    // With a modifier held the press extends the selection; that is no click.
    if (index.isValid() && QGuiApplication::keyboardModifiers() == Qt::NoModifier
        && event->button() == Qt::LeftButton)
        emit click(index);
    // Comes after the signal, so a directly connected slot may still see the previous current
    // index.
    QTreeView::mousePressEvent(event);
}

void OrgTreeView::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // While an item is being edited the key is left to the base class.
    if (enter && currentIndex().isValid() && state() != EditingState) {
        emit returnPressed(currentIndex());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}
