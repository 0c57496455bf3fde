/*
 * Checks characters in three forms: raw UTF-8 bytes, numeric character references and UTF-16
 * strings. The byte scanner and the string cleaner put each value they decode to one shared range
 * test. The reference scanner only hands its value back, so the caller has to apply that test
 * itself.
 */
#include "xmlchars.h"

#include <QtGlobal>

namespace XmlChars {

bool allowed(uint c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c < 0xFDD0)
        || (c > 0xFDEF && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

int utf8Length(const char *data, int i, int end)
{
    const uchar lead = uchar(data[i]);
    if (lead < 0x80)
        return allowed(lead) ? 1 : 0;
    int length = 0;
    uint value = 0;
    // Leads 0xC0 and 0xC1 could only begin overlong forms, 0x80 to 0xBF are continuation bytes,
    // and beyond 0xF4 the value would exceed 0x10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (end - i < length)
        return 0;
    for (int k = 1; k < length; ++k) {
        const uchar c = uchar(data[i + k]);
        if ((c & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        value = (value << 6) | (c & 0x3F);
    }
    // An overlong form spells what the short one would; a surrogate's
    // value is no character.
    static const uint least[] = {0, 0, 0x80, 0x800, 0x10000};
    return value >= least[length] && allowed(value) ? length : 0;
}

int reference(const char *data, int from, int end, uint *code)
{
    int i = from + 2;
    if (i >= end || data[from] != '&' || data[from + 1] != '#')
        return 0;
    const bool hex = data[i] == 'x';
    if (hex)
        ++i;
    const int first = i;
    constexpr uint PastLast = 0x110000;
    uint value = 0;
    for (; i < end; ++i) {
        const char c = data[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            break;
        // Capping at every digit keeps the product within 32 bits however long the number is; once
        // capped, it stays capped.
        value = qMin<uint>(value * (hex ? 16 : 10) + uint(digit), PastLast);
    }
    if (i == first || i >= end || data[i] != ';')
        return 0;
    *code = value;
    return i + 1 - from;
}

bool clean(QString &text, QChar replacement)
{
    bool changed = false;
    const int size = text.size();
    const QChar *units = text.constData();
    for (int i = 0; i < size; ++i) {
        const QChar unit = units[i];
        // A pair spells 0x10000 to 0x10FFFF, all of it allowed, so it needs no test.
        if (unit.isHighSurrogate() && i + 1 < size && units[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (unit.isSurrogate() || !allowed(unit.unicode())) {
            text[i] = replacement;
            // Writing through text[i] may detach a shared string and move its buffer, so the old
            // pointer must not be read again.
            units = text.constData();
            changed = true;
        }
    }
    return changed;
}

} // namespace XmlChars
