/*
 * Fits the two halves of a member entry for the list in different ways: a name is escaped and may
 * hold separators, while an id is only accepted or refused, never altered.
 */
#include "memberentry.h"

namespace {

// Longer ids than any server hands out are taken as damage.
constexpr int MaxMemberIdLength = 128;

} // namespace

QString memberEntryName(const QString &name)
{
    QString encoded;
    encoded.reserve(name.size());
    // Testing only the input's characters keeps escapes from being escaped again: "a;b%" gives
    // "a%3Bb%25".
    for (const QChar c : name) {
        if (c == QLatin1Char('%'))
            encoded += QLatin1String("%25");
        else if (c == QLatin1Char(';'))
            encoded += QLatin1String("%3B");
        else if (c == QLatin1Char('|'))
            encoded += QLatin1String("%7C");
        else
            encoded += c;
    }
    return encoded;
}

bool isMemberEntryId(const QString &id)
{
    if (id.isEmpty() || id.size() > MaxMemberIdLength)
        return false;
    for (const QChar c : id) {
        if (c == QLatin1Char(';') || c == QLatin1Char('|') || c == QLatin1Char('%') || c.isSpace()
            || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}
