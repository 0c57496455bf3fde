#include "shownname.h"

namespace {

bool isLineBreak(uint c)
{
    switch (c) {
    case 0x000A: // line feed
    case 0x000B: // vertical tab
    case 0x000C: // form feed
    case 0x000D: // carriage return
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

// Code points that are no text: controls other than the tab, and those
// Unicode keeps for a program's own use, which some readers put where a
// character was dropped.
bool isDropped(uint c)
{
    return (c < 0x20 && c != 0x09) || (c >= 0x7F && c <= 0x9F) || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

bool isMark(uint c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// Whether clean leaves the name as it is, as nearly every name: then it is
// given back without a copy.
bool isPlain(const QString &name)
{
    int marks = 0;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        if (u >= 0x20 && u < 0x7F) {
            marks = 0;
            continue;
        }
        if ((u < 0x20 && u != 0x09) || c.isSurrogate() || isLineBreak(u) || isDropped(u)
            || ShownName::isDirectionControl(c))
            return false;
        if (!isMark(u))
            marks = 0;
        else if (++marks > ShownName::MarksPerCharacter)
            return false;
    }
    return true;
}

} // namespace

bool ShownName::isDirectionControl(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F
        || u == 0x061C;
}

QString ShownName::clean(const QString &name)
{
    if (isPlain(name))
        return name;
    QString shown;
    shown.reserve(name.size());
    bool inBreak = false;
    int marks = 0;
    const int size = name.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = name.at(i);
        const int width = c.isHighSurrogate() && i + 1 < size && name.at(i + 1).isLowSurrogate() ? 2 : 1;
        const uint code = width == 2 ? QChar::surrogateToUcs4(c, name.at(i + 1)) : c.unicode();
        i += width - 1;
        if (isDirectionControl(c))
            continue;
        if (isLineBreak(code)) {
            if (!inBreak)
                shown.append(QLatin1Char(' '));
            inBreak = true;
            marks = 0;
            continue;
        }
        if (isDropped(code))
            continue;
        if (isMark(code)) {
            if (++marks > MarksPerCharacter)
                continue;
        } else {
            marks = 0;
        }
        inBreak = false;
        shown.append(c);
        if (width == 2)
            shown.append(name.at(i));
    }
    return shown;
}
