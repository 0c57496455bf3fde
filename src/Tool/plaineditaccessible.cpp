#include "plaineditaccessible.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// Marks a box that answers through PlainEditAccessible.
const char GuardedProperty[] = "velGuardedTextOffsets";

} // namespace

QAccessibleInterface *PlainEditAccessible::factory(const QString &className, QObject *object)
{
    // Asked per class from the most derived up: the guarded box answers
    // here whatever its own class, before Qt's interface for QTextEdit.
    if (className != QLatin1String("QTextEdit") || !object || !object->property(GuardedProperty).toBool())
        return nullptr;
    return new PlainEditAccessible(static_cast<QTextEdit *>(object));
}

PlainEditAccessible::PlainEditAccessible(QTextEdit *edit)
    : QAccessibleWidget(edit, QAccessible::EditableText)
{
}

QTextEdit *PlainEditAccessible::edit() const
{
    return static_cast<QTextEdit *>(widget());
}

int PlainEditAccessible::bounded(int offset) const
{
    return qBound(0, offset, characterCount());
}

bool PlainEditAccessible::writable() const
{
    return !edit()->isReadOnly();
}

void *PlainEditAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State PlainEditAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.multiLine = true;
    state.selectableText = true;
    state.focusable = true;
    state.editable = writable();
    state.readOnly = !writable();
    return state;
}

QString PlainEditAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value)
        return edit()->toPlainText();
    return QAccessibleWidget::text(type);
}

void PlainEditAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    const QTextCursor cursor = edit()->textCursor();
    if (selectionIndex != 0 || !cursor.hasSelection()) {
        *startOffset = *endOffset = 0;
        return;
    }
    *startOffset = cursor.selectionStart();
    *endOffset = cursor.selectionEnd();
}

int PlainEditAccessible::selectionCount() const
{
    return edit()->textCursor().hasSelection() ? 1 : 0;
}

void PlainEditAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void PlainEditAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0)
        return;
    QTextCursor cursor = edit()->textCursor();
    cursor.clearSelection();
    edit()->setTextCursor(cursor);
}

void PlainEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    QTextCursor cursor = edit()->textCursor();
    cursor.setPosition(bounded(startOffset));
    cursor.setPosition(bounded(endOffset), QTextCursor::KeepAnchor);
    edit()->setTextCursor(cursor);
}

int PlainEditAccessible::cursorPosition() const
{
    return edit()->textCursor().position();
}

void PlainEditAccessible::setCursorPosition(int position)
{
    QTextCursor cursor = edit()->textCursor();
    cursor.setPosition(bounded(position));
    edit()->setTextCursor(cursor);
}

QString PlainEditAccessible::text(int startOffset, int endOffset) const
{
    const int start = bounded(startOffset);
    return edit()->document()->toPlainText().mid(start, qMax(0, bounded(endOffset) - start));
}

int PlainEditAccessible::characterCount() const
{
    return qMax(0, edit()->document()->characterCount() - 1);
}

QRect PlainEditAccessible::characterRect(int offset) const
{
    QTextCursor cursor(edit()->document());
    cursor.setPosition(bounded(offset));
    QRect rect = edit()->cursorRect(cursor);
    const QString character = text(offset, offset + 1);
    if (!character.isEmpty())
        rect.setWidth(qMax(1, edit()->fontMetrics().horizontalAdvance(character)));
    return rect.translated(edit()->viewport()->mapToGlobal(QPoint(0, 0)));
}

int PlainEditAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint local = edit()->viewport()->mapFromGlobal(point);
    if (!edit()->viewport()->rect().contains(local))
        return -1;
    return edit()->cursorForPosition(local).position();
}

void PlainEditAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    QTextCursor cursor(edit()->document());
    cursor.setPosition(bounded(endIndex));
    const QRect end = edit()->cursorRect(cursor);
    cursor.setPosition(bounded(startIndex));
    const QRect start = edit()->cursorRect(cursor);
    // The start shows when the whole run cannot.
    QScrollBar *bar = edit()->verticalScrollBar();
    if (end.bottom() > edit()->viewport()->height())
        bar->setValue(bar->value() + end.bottom() - edit()->viewport()->height());
    if (start.top() < 0)
        bar->setValue(bar->value() + start.top());
}

QString PlainEditAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One run of plain text without attributes of its own.
    Q_UNUSED(offset)
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

QString PlainEditAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                              int *endOffset) const
{
    return QAccessibleTextInterface::textBeforeOffset(bounded(offset), boundaryType, startOffset, endOffset);
}

QString PlainEditAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                             int *endOffset) const
{
    const int at = bounded(offset);
    if (at == characterCount()) {
        *startOffset = *endOffset = at;
        return QString();
    }
    return QAccessibleTextInterface::textAfterOffset(at, boundaryType, startOffset, endOffset);
}

QString PlainEditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                          int *endOffset) const
{
    const int at = bounded(offset);
    if (at == characterCount()) {
        *startOffset = *endOffset = at;
        return QString();
    }
    return QAccessibleTextInterface::textAtOffset(at, boundaryType, startOffset, endOffset);
}

void PlainEditAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void PlainEditAccessible::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

void PlainEditAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    if (!writable())
        return;
    QTextCursor cursor = edit()->textCursor();
    cursor.setPosition(bounded(startOffset));
    cursor.setPosition(bounded(endOffset), QTextCursor::KeepAnchor);
    // Through the box's own cursor, so its length rule sees where it went.
    edit()->setTextCursor(cursor);
    edit()->insertPlainText(text);
}

void guardTextOffsets(QTextEdit *edit)
{
    edit->setProperty(GuardedProperty, true);
}
