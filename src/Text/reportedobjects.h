#ifndef REPORTEDOBJECTS_H
#define REPORTEDOBJECTS_H

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

// Hands visit each fragment among the characters a change added ([position,
// position + charsAdded)), in order, until it returns true.
template <typename Visit>
void visitAdded(const QTextDocument *doc, int position, int charsAdded, Visit visit)
{
    const int end = position + charsAdded;
    if (charsAdded <= 0)
        return;
    for (QTextBlock block = doc->findBlock(position); block.isValid() && block.position() < end;
         block = block.next()) {
        for (QTextBlock::iterator f = block.begin(); !f.atEnd(); ++f) {
            const QTextFragment fragment = f.fragment();
            if (fragment.position() + fragment.length() <= position)
                continue;
            if (fragment.position() >= end)
                break;
            if (visit(fragment))
                return;
        }
    }
}

// Objects whose characters went into a document and which the document has
// not reported yet, each with the position it went in at. Within an edit
// block the report comes once, at its end: those the change reports (at
// [position, position + charsAdded)) are handed to found with where they
// stand now and leave waiting. keyOf names the object a character format
// holds, or a key never waited for.
template <typename Key, typename KeyOf, typename Found>
void takeReported(QTextDocument *doc, QHash<Key, int> &waiting, int position, int charsAdded, KeyOf keyOf,
                  Found found)
{
    // Usually each character still stands where it went in.
    for (auto it = waiting.begin(); it != waiting.end();) {
        const int p = it.value();
        if (p >= position && p < position + charsAdded && p + 1 < doc->characterCount()) {
            QTextCursor at(doc);
            at.setPosition(p + 1);
            if (keyOf(at.charFormat()) == it.key()) {
                found(it.key(), p);
                it = waiting.erase(it);
                continue;
            }
        }
        ++it;
    }
    if (waiting.isEmpty())
        return;
    // Otherwise one walk over what the change added finds them.
    visitAdded(doc, position, charsAdded, [&](const QTextFragment &fragment) {
        const Key key = keyOf(fragment.charFormat());
        if (waiting.remove(key))
            found(key, fragment.position());
        return waiting.isEmpty();
    });
}

// Where, among the characters a change added ([position, position +
// charsAdded)), the first whose format matches stands; -1 for none. Formatting,
// undo and redo arrive as a range removed and inserted again: an object's
// character may be among them.
template <typename Match>
int findAdded(const QTextDocument *doc, int position, int charsAdded, Match match)
{
    int at = -1;
    visitAdded(doc, position, charsAdded, [&](const QTextFragment &fragment) {
        if (!match(fragment.charFormat()))
            return false;
        at = fragment.position();
        return true;
    });
    return at;
}

// Asks the view to repaint just the object character at p (a movie's new
// frame); nothing when p is in no laid-out line.
inline void repaintObject(QTextDocument *doc, int p)
{
    const QTextBlock block = doc->findBlock(p);
    if (!block.isValid() || !block.layout())
        return;
    const int q = p - block.position();
    const QTextLine line = block.layout()->lineForTextPosition(q);
    if (!line.isValid())
        return;
    const int x1 = int(line.cursorToX(q));
    const int x2 = int(line.cursorToX(q + 1));
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    const QRectF r = layout->blockBoundingRect(block);
    emit layout->update(QRectF(int(line.x() + x1 + r.x()), int(line.y() + r.y()), x2 - x1, int(line.height())));
}

#endif // REPORTEDOBJECTS_H
