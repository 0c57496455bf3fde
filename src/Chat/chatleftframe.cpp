/*
 * Accepts every mouse press, so Qt does not propagate it to the parent.
 */
#include "chatleftframe.h"

#include <QMouseEvent>

ChatLeftFrame::ChatLeftFrame(QWidget *parent)
    : QFrame(parent)
{
}

void ChatLeftFrame::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}
