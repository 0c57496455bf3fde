#include "shownname.h"

namespace {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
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

} // namespace

bool ShownName::isDirectionControl(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F
        || u == 0x061C;
}

QString ShownName::clean(const QString &name)
{
    QString shown;
    shown.reserve(name.size());
    bool inBreak = false;
    for (const QChar c : name) {
        if (isDirectionControl(c))
            continue;
        if (isLineBreak(c)) {
            if (!inBreak)
                shown.append(QLatin1Char(' '));
            inBreak = true;
            continue;
        }
        inBreak = false;
        shown.append(c);
    }
    return shown;
}
