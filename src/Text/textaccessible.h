#ifndef TEXTACCESSIBLE_H
#define TEXTACCESSIBLE_H

#include "Text/edittextaccessible.h"
#include "Text/messagestops.h"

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
class TextAccessible : public EditTextAccessible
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

    QString text(QAccessible::Text type) const override;
    using EditTextAccessible::text;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

protected:
    bool writable() const override;
    bool editable() const override { return m_kind == Compose; }

private:
    MessageBrowser *messageView() const;
    QList<QTextFrame *> messageFrames() const;
    QAccessibleInterface *messageInterface(QTextFrame *frame) const;

    Kind m_kind;
    // A message's frame -> its registered interface; dropped with the view.
    mutable QHash<const QTextFrame *, QAccessible::Id> m_messages;
};

#endif // TEXTACCESSIBLE_H
