#ifndef PLAINEDITACCESSIBLE_H
#define PLAINEDITACCESSIBLE_H

#include "Text/edittextaccessible.h"

class QTextEdit;

// A plain-text box as a screen reader meets it, every offset held within
// the present text (a box whose length rule has just cut the text would
// make Qt's own interface seek past the end, and warn on every such
// question); what a reader types goes through the box's own cursor.
class PlainEditAccessible : public EditTextAccessible
{
public:
    explicit PlainEditAccessible(QTextEdit *edit);
    // Answers for a box guardTextOffsets marked; installed with the others
    // at start (installAccessibility).
    static QAccessibleInterface *factory(const QString &className, QObject *object);

    QString text(QAccessible::Text type) const override;
    using EditTextAccessible::text;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;
};

// Makes edit answer a screen reader through PlainEditAccessible; call it
// before anything asks for the box's interface.
void guardTextOffsets(QTextEdit *edit);

#endif // PLAINEDITACCESSIBLE_H
