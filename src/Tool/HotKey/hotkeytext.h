#ifndef HOTKEYTEXT_H
#define HOTKEYTEXT_H

#include <QKeySequence>
#include <QString>

// The stored form of a hot key is the one shown: the desktop's way of writing
// a combination, as in "Ctrl+Alt+S". Earlier versions stored modifier symbols
// ("⌘⌥S", where ⌘ was Ctrl, ⌥ Alt, ⇧ Shift and ⌃ Meta); those are still read.
class HotKeyText
{
public:
    // An unreadable key or modifiers alone give an empty sequence.
    static QKeySequence toKeySequence(const QString &text);
    // The first key of the sequence, written as the desktop does.
    static QString fromKeySequence(const QKeySequence &sequence);
    // A stored text in the desktop's form: symbols become modifier names,
    // anything else stays as it is.
    static QString desktopText(const QString &stored);
};

#endif // HOTKEYTEXT_H
