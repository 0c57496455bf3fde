/*
 * setEditAble() changes the read-only state, frame and m_editing together; gaining focus selects
 * the text only while editing.
 */
#include "groupnamelineedit.h"

GroupNameLineedit::GroupNameLineedit(QWidget *parent)
    : QLineEdit(parent)
{
}

void GroupNameLineedit::setEditAble(bool on)
{
    setReadOnly(!on);
    setFrame(on);
    m_editing = on;
}

void GroupNameLineedit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (m_editing)
        selectAll();
}
