/*
 * Converts hot-key text to and from QKeySequence. desktopText() turns text that begins with
 * modifier symbols into Qt's portable form and returns other text unchanged; toKeySequence()
 * applies it before parsing, so both forms are read, while fromKeySequence() writes only the
 * portable one.
 */
#include "hotkeytext.h"

namespace {

struct Symbol
{
    QChar symbol;
    Qt::KeyboardModifier modifier;
};

const Symbol symbols[] = {
    {QChar(0x2318), Qt::ControlModifier}, // ⌘
    {QChar(0x2325), Qt::AltModifier},     // ⌥
    {QChar(0x21E7), Qt::ShiftModifier},   // ⇧
    {QChar(0x2303), Qt::MetaModifier},    // ⌃
};

const int modifierBits = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

} // namespace

QString HotKeyText::desktopText(const QString &stored)
{
    int modifiers = 0;
    int i = 0;
    // Stops at the first character that is no symbol: for ⌘⇧S that is i = 2, with Control and
    // Shift collected and "S" left as the key.
    for (; i < stored.size(); ++i) {
        bool found = false;
        for (const Symbol &s : symbols) {
            if (stored.at(i) == s.symbol) {
                modifiers |= s.modifier;
                found = true;
            }
        }
        if (!found)
            break;
    }
    if (i == 0)
        return stored;
    QString key = stored.mid(i).trimmed();
    // The symbol form wrote these two in full.
    if (key == QLatin1String("PageUp"))
        key = QStringLiteral("PgUp");
    else if (key == QLatin1String("PageDown"))
        key = QStringLiteral("PgDown");
    // Modifiers alone end in "+", as the desktop writes them.
    return QKeySequence(modifiers).toString(QKeySequence::PortableText) + key;
}

QKeySequence HotKeyText::toKeySequence(const QString &text)
{
    const QString desktop = desktopText(text).trimmed();
    if (desktop.isEmpty() || desktop.endsWith(QLatin1Char('+')))
        return QKeySequence();
    const QKeySequence key = QKeySequence::fromString(desktop, QKeySequence::PortableText);
    // Accepts exactly one combination with a real key; two in a row, such as "Ctrl+K, Ctrl+C",
    // give an empty sequence.
    if (key.count() != 1 || (key[0] & ~modifierBits) == int(Qt::Key_unknown) || (key[0] & ~modifierBits) == 0)
        return QKeySequence();
    return QKeySequence(key[0]);
}

QString HotKeyText::fromKeySequence(const QKeySequence &sequence)
{
    if (sequence.isEmpty())
        return QString();
    // Only the first combination is written.
    return QKeySequence(sequence[0]).toString(QKeySequence::PortableText);
}
