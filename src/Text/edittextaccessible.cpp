/*
 * Answers a screen reader's questions about a QTextEdit by character offsets into its document.
 * Offsets for reading, selecting and moving the cursor pass through bounded(), which holds them
 * between 0 and characterCount(). Nothing is cached: text, cursor and selection are fetched from
 * the edit at each call, so answers follow its present content. Changes to the text go through
 * replaceText(), which a subclass has to supply.
 */
#include "edittextaccessible.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

EditTextAccessible::EditTextAccessible(QTextEdit *edit, QAccessible::Role role)
    : QAccessibleWidget(edit, role)
{
}

QTextEdit *EditTextAccessible::edit() const
{
    // The constructor accepts only a QTextEdit, so the static cast holds.
    return static_cast<QTextEdit *>(widget());
}

QString EditTextAccessible::plainText() const
{
    return edit()->document()->toPlainText();
}

int EditTextAccessible::bounded(int offset) const
{
    // The end itself is a valid offset: in a text of 5 characters, 12 becomes 5 and -1 becomes 0.
    return qBound(0, offset, characterCount());
}

bool EditTextAccessible::writable() const
{
    return !edit()->isReadOnly();
}

void *EditTextAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The casts matter: with several base classes each interface sits at its own address, and the
    // caller uses the void pointer as exactly the type it asked for.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface && editable())
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State EditTextAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.multiLine = true;
    state.selectableText = true;
    state.focusable = true;
    state.editable = writable();
    state.readOnly = !writable();
    return state;
}

void EditTextAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    const QTextCursor cursor = edit()->textCursor();
    // A text edit has one selection at most, so only index 0 can exist; anything else reports the
    // empty range 0 to 0.
    if (selectionIndex != 0 || !cursor.hasSelection()) {
        *startOffset = *endOffset = 0;
        return;
    }
    *startOffset = cursor.selectionStart();
    *endOffset = cursor.selectionEnd();
}

int EditTextAccessible::selectionCount() const
{
    return edit()->textCursor().hasSelection() ? 1 : 0;
}

void EditTextAccessible::addSelection(int startOffset, int endOffset)
{
    // With room for a single selection, adding one replaces the present one.
    setSelection(0, startOffset, endOffset);
}

void EditTextAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0)
        return;
    QTextCursor cursor = edit()->textCursor();
    cursor.clearSelection();
    // textCursor() returns a copy, so a change shows only once the cursor is set back.
    edit()->setTextCursor(cursor);
}

void EditTextAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    QTextCursor cursor = edit()->textCursor();
    cursor.setPosition(bounded(startOffset));
    // The first position sets the anchor and this one moves the cursor away from it, so the cursor
    // ends at endOffset even when that lies before startOffset.
    cursor.setPosition(bounded(endOffset), QTextCursor::KeepAnchor);
    edit()->setTextCursor(cursor);
}

int EditTextAccessible::cursorPosition() const
{
    return edit()->textCursor().position();
}

void EditTextAccessible::setCursorPosition(int position)
{
    QTextCursor cursor = edit()->textCursor();
    cursor.setPosition(bounded(position));
    edit()->setTextCursor(cursor);
}

QString EditTextAccessible::text(int startOffset, int endOffset) const
{
    const int start = bounded(startOffset);
    // In "hello", 3 to 99 gives mid(3, 2), which is "lo". A reversed range such as 4 to 2 is
    // raised from -2 to 0 and gives an empty string, since mid() takes a length of -1 as
    // everything up to the end.
    return plainText().mid(start, qMax(0, bounded(endOffset) - start));
}

int EditTextAccessible::characterCount() const
{
    // QTextDocument also counts the final paragraph separator, so "abc" counts 4 there and 3 here.
    return qMax(0, edit()->document()->characterCount() - 1);
}

QRect EditTextAccessible::characterRect(int offset) const
{
    QTextCursor cursor(edit()->document());
    cursor.setPosition(bounded(offset));
    // cursorRect() gives only the narrow caret in viewport coordinates. It is widened by the
    // character's advance in the edit's own font, to at least one pixel; at the end of the text no
    // character follows and the caret's width stays.
    QRect rect = edit()->cursorRect(cursor);
    const QString character = text(offset, offset + 1);
    if (!character.isEmpty())
        rect.setWidth(qMax(1, edit()->fontMetrics().horizontalAdvance(character)));
    return rect.translated(edit()->viewport()->mapToGlobal(QPoint(0, 0)));
}

int EditTextAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint local = edit()->viewport()->mapFromGlobal(point);
    // cursorForPosition() would answer with the nearest position even for a point outside, so such
    // points are turned away first.
    if (!edit()->viewport()->rect().contains(local))
        return -1;
    return edit()->cursorForPosition(local).position();
}

QString EditTextAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int *startOffset, int *endOffset) const
{
    return QAccessibleTextInterface::textBeforeOffset(bounded(offset), boundaryType, startOffset, endOffset);
}

QString EditTextAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int *startOffset, int *endOffset) const
{
    const int at = bounded(offset);
    // No character starts at the end, so the answer is an empty range there and the base class's
    // walk is not entered.
    if (at == characterCount()) {
        *startOffset = *endOffset = at;
        return QString();
    }
    return QAccessibleTextInterface::textAfterOffset(at, boundaryType, startOffset, endOffset);
}

QString EditTextAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                         int *endOffset) const
{
    const int at = bounded(offset);
    if (at == characterCount()) {
        *startOffset = *endOffset = at;
        return QString();
    }
    return QAccessibleTextInterface::textAtOffset(at, boundaryType, startOffset, endOffset);
}

void EditTextAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void EditTextAccessible::insertText(int offset, const QString &text)
{
    // An empty range at offset replaces nothing, which makes the replacement a plain insertion.
    replaceText(offset, offset, text);
}
