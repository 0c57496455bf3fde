#include "textaccessible.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

QAccessibleInterface *textFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("InPutTextBrowser"))
        return new TextAccessible(static_cast<QTextEdit *>(object), TextAccessible::Compose);
    if (className == QLatin1String("StyleTextBrowser") || className == QLatin1String("LogTextBrowser"))
        return new TextAccessible(static_cast<QTextEdit *>(object), TextAccessible::History);
    return nullptr;
}

} // namespace

TextAccessible::TextAccessible(QTextEdit *edit, Kind kind)
    : QAccessibleWidget(edit, kind == Compose ? QAccessible::EditableText : QAccessible::Document)
    , m_kind(kind)
{
}

void TextAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(textFactory);
        return true;
    }();
    Q_UNUSED(installed)
}

QTextEdit *TextAccessible::edit() const
{
    return static_cast<QTextEdit *>(widget());
}

QString TextAccessible::plainText() const
{
    // Frame marks, paragraph and line separators become line breaks one
    // for one, so positions stay those of the document.
    return edit()->document()->toPlainText();
}

int TextAccessible::bounded(int offset) const
{
    return qBound(0, offset, characterCount());
}

bool TextAccessible::writable() const
{
    return m_kind == Compose && !edit()->isReadOnly();
}

void *TextAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface && m_kind == Compose)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TextAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.multiLine = true;
    state.selectableText = true;
    state.focusable = true;
    state.editable = writable();
    state.readOnly = !writable();
    return state;
}

QString TextAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value)
        return plainText();
    QString text = QAccessibleWidget::text(type);
    if (type == QAccessible::Name && text.isEmpty()) {
        text = m_kind == Compose ? tr("Message to send") : tr("Messages");
    }
    return text;
}

void TextAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    const QTextCursor cursor = edit()->textCursor();
    if (selectionIndex != 0 || !cursor.hasSelection()) {
        *startOffset = *endOffset = 0;
        return;
    }
    *startOffset = cursor.selectionStart();
    *endOffset = cursor.selectionEnd();
}

int TextAccessible::selectionCount() const
{
    return edit()->textCursor().hasSelection() ? 1 : 0;
}

void TextAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void TextAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0)
        return;
    QTextCursor cursor = edit()->textCursor();
    cursor.clearSelection();
    edit()->setTextCursor(cursor);
}

void TextAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    QTextCursor cursor = edit()->textCursor();
    cursor.setPosition(bounded(startOffset));
    cursor.setPosition(bounded(endOffset), QTextCursor::KeepAnchor);
    edit()->setTextCursor(cursor);
}

int TextAccessible::cursorPosition() const
{
    return edit()->textCursor().position();
}

void TextAccessible::setCursorPosition(int position)
{
    QTextCursor cursor = edit()->textCursor();
    cursor.setPosition(bounded(position));
    edit()->setTextCursor(cursor);
}

QString TextAccessible::text(int startOffset, int endOffset) const
{
    const int start = bounded(startOffset);
    return plainText().mid(start, qMax(0, bounded(endOffset) - start));
}

int TextAccessible::characterCount() const
{
    return qMax(0, edit()->document()->characterCount() - 1);
}

QRect TextAccessible::characterRect(int offset) const
{
    QTextCursor cursor(edit()->document());
    cursor.setPosition(bounded(offset));
    QRect rect = edit()->cursorRect(cursor);
    const QString character = text(offset, offset + 1);
    if (!character.isEmpty())
        rect.setWidth(qMax(1, edit()->fontMetrics().horizontalAdvance(character)));
    return rect.translated(edit()->viewport()->mapToGlobal(QPoint(0, 0)));
}

int TextAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint local = edit()->viewport()->mapFromGlobal(point);
    if (!edit()->viewport()->rect().contains(local))
        return -1;
    return edit()->cursorForPosition(local).position();
}

void TextAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    Q_UNUSED(endIndex)
    QTextCursor cursor(edit()->document());
    cursor.setPosition(bounded(startIndex));
    const QRect rect = edit()->cursorRect(cursor);
    QScrollBar *bar = edit()->verticalScrollBar();
    if (rect.top() < 0 || rect.bottom() > edit()->viewport()->height())
        bar->setValue(bar->value() + rect.top());
}

QString TextAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = bounded(offset);
    return QString();
}

void TextAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void TextAccessible::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

void TextAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    if (!writable())
        return;
    QTextCursor cursor(edit()->document());
    cursor.setPosition(bounded(startOffset));
    cursor.setPosition(bounded(endOffset), QTextCursor::KeepAnchor);
    cursor.insertText(text);
}
