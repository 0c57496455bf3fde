#ifndef REPORTEDOBJECTS_H
#define REPORTEDOBJECTS_H

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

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
    const int end = position + charsAdded;
    for (QTextBlock block = doc->findBlock(position); block.isValid() && block.position() < end;
         block = block.next()) {
        for (QTextBlock::iterator f = block.begin(); !f.atEnd(); ++f) {
            const QTextFragment fragment = f.fragment();
            if (fragment.position() + fragment.length() <= position)
                continue;
            if (fragment.position() >= end)
                break;
            const Key key = keyOf(fragment.charFormat());
            if (waiting.remove(key))
                found(key, fragment.position());
        }
    }
}

#endif // REPORTEDOBJECTS_H
