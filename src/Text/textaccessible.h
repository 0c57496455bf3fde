#ifndef TEXTACCESSIBLE_H
#define TEXTACCESSIBLE_H

#include <QAccessibleWidget>
#include <QCoreApplication>

class QTextEdit;

// What a screen reader gets of a rich-text view: the compose box as text the
// user types into, a message view as a read-only document. Its text is the
// document's plain text, so the marks the document keeps where each
// message's frame begins and ends read as line breaks, never as characters
// of their own; offsets are document positions.
class TextAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface
{
    Q_DECLARE_TR_FUNCTIONS(TextAccessible)

public:
    enum Kind { Compose, History };

    TextAccessible(QTextEdit *edit, Kind kind);

    // Makes the compose box and the message views answer through this
    // class; once per process, later calls do nothing.
    static void install();

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text type) const override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    QTextEdit *edit() const;
    QString plainText() const;
    int bounded(int offset) const;
    bool writable() const;

    Kind m_kind;
};

#endif // TEXTACCESSIBLE_H
