#ifndef TEXTACCESSIBLE_H
#define TEXTACCESSIBLE_H

#include "Text/messagestops.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>

class MessageBrowser;
class QTextEdit;
class QTextFrame;

// What a screen reader gets of a rich-text view: the compose box as text the
// user types into, a message view as a read-only document. Its text is the
// document's plain text, so the marks the document keeps where each
// message's frame begins and ends read as line breaks, never as characters
// of their own; offsets are document positions. A message view also offers
// each message as a child read by its sender, time and what it holds, and
// under it the links and pictures the keyboard stands on.
class TextAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface
{
    Q_DECLARE_TR_FUNCTIONS(TextAccessible)

public:
    enum Kind { Compose, History };

    TextAccessible(QTextEdit *edit, Kind kind);
    ~TextAccessible() override;

    // Makes the compose box and the message views answer through this
    // class; installed at start.
    static QAccessibleInterface *factory(const QString &className, QObject *object);
    // The keyboard stands on a stop of view: a reader hears it.
    static void stopFocused(MessageBrowser *view, const MessageStops::Stop &stop);
    // What a reader hears of a message, tip or card of a view.
    static QString messageText(const MessageBrowser *view, const QTextFrame *frame);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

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
    QString plainText() const;
    int bounded(int offset) const;
    bool writable() const;
    MessageBrowser *messageView() const;
    QList<QTextFrame *> messageFrames() const;
    QAccessibleInterface *messageInterface(QTextFrame *frame) const;

    Kind m_kind;
    // A message's frame -> its registered interface; dropped with the view.
    mutable QHash<const QTextFrame *, QAccessible::Id> m_messages;
};

#endif // TEXTACCESSIBLE_H
