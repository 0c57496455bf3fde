#ifndef PLAINEDITACCESSIBLE_H
#define PLAINEDITACCESSIBLE_H

#include <QAccessibleWidget>

class QTextEdit;

// A plain-text box as a screen reader meets it. A reader asks by offsets it
// learnt earlier; a box whose length rule has just cut the text would make
// Qt's own interface seek past the end (and warn on every such question),
// so here every offset is held within the present text.
class PlainEditAccessible : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface
{
public:
    explicit PlainEditAccessible(QTextEdit *edit);
    // Answers for a box guardTextOffsets marked; installed with the others
    // at start (installAccessibility).
    static QAccessibleInterface *factory(const QString &className, QObject *object);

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
    // Qt's own walk never ends on an offset at or past the end.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    QTextEdit *edit() const;
    int bounded(int offset) const;
    bool writable() const;
};

// Makes edit answer a screen reader through PlainEditAccessible; call it
// before anything asks for the box's interface.
void guardTextOffsets(QTextEdit *edit);

#endif // PLAINEDITACCESSIBLE_H
