#ifndef HOTKEYTEXT_H
#define HOTKEYTEXT_H

#include <QKeySequence>
#include <QString>

// The stored form of a hot key: modifier symbols followed by the key, as in
// "⌘⌥S". Here ⌘ is Ctrl, ⌥ Alt, ⇧ Shift and ⌃ Meta, in what is shown and in
// what is registered alike.
class HotKeyText
{
public:
    // An unreadable key gives an empty sequence.
    static QKeySequence toKeySequence(const QString &text);
    // The symbols in the order ⌘ ⌥ ⇧ ⌃, then the first key of the sequence.
    static QString fromKeySequence(const QKeySequence &sequence);
};

#endif // HOTKEYTEXT_H
