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

const int modifierBits = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier
    | Qt::MetaModifier;

} // namespace

QKeySequence HotKeyText::toKeySequence(const QString &text)
{
    int modifiers = 0;
    int i = 0;
    for (; i < text.size(); ++i) {
        bool found = false;
        for (const Symbol &s : symbols) {
            if (text.at(i) == s.symbol) {
                modifiers |= s.modifier;
                found = true;
            }
        }
        if (!found)
            break;
    }
    QString rest = text.mid(i).trimmed();
    if (rest.isEmpty())
        return QKeySequence();
    // The settings' field writes these two in full.
    if (rest == QLatin1String("PageUp"))
        rest = QStringLiteral("PgUp");
    else if (rest == QLatin1String("PageDown"))
        rest = QStringLiteral("PgDown");
    const QKeySequence key = QKeySequence::fromString(rest, QKeySequence::PortableText);
    if (key.isEmpty() || key[0] == int(Qt::Key_unknown))
        return QKeySequence();
    return QKeySequence(key[0] | modifiers);
}

QString HotKeyText::fromKeySequence(const QKeySequence &sequence)
{
    if (sequence.isEmpty())
        return QString();
    const int first = sequence[0];
    QString text;
    for (const Symbol &s : symbols) {
        if (first & s.modifier)
            text += s.symbol;
    }
    return text + QKeySequence(first & ~modifierBits).toString(QKeySequence::PortableText);
}
