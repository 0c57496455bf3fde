#ifndef EDITTEXTACCESSIBLE_H
#define EDITTEXTACCESSIBLE_H

#include <QAccessibleWidget>

class QTextEdit;

// A text edit as a screen reader reads and edits it by offsets. A reader
// asks with offsets it learnt earlier, which an edit since (a length rule
// cutting the text) may have left past the end: Qt's own interface then
// seeks past the end and warns, and its word walk never returns at the
// end; here every offset is held within the present text.
class EditTextAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
{
public:
    EditTextAccessible(QTextEdit *edit, QAccessible::Role role);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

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
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;

protected:
    QTextEdit *edit() const;
    // The document's plain text: frame marks, paragraph and line separators
    // become line breaks one for one, so positions stay the document's.
    QString plainText() const;
    int bounded(int offset) const;
    // Whether a reader may change the text; the editable interface is
    // offered only where it may.
    virtual bool writable() const;
    virtual bool editable() const { return true; }
};

#endif // EDITTEXTACCESSIBLE_H
