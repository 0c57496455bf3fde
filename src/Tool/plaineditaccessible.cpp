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
    : EditTextAccessible(edit, QAccessible::EditableText)
{
}

QString PlainEditAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value)
        return edit()->toPlainText();
    return QAccessibleWidget::text(type);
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
