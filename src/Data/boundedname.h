#ifndef BOUNDEDNAME_H
#define BOUNDEDNAME_H

#include "Network/fieldbounds.h"

#include <QString>

// Names and their spellings as the directory keeps them. A server may send a
// name of any length; the client keeps at most this much of it, so every row
// that shows it and every search that looks through it stays bounded.
namespace BoundedName {

constexpr int MaxNameLength = FieldBounds::Name;
constexpr int MaxSpellingLength = FieldBounds::Spelling;

inline QString cut(const QString &text, int max)
{
    return FieldBounds::cut(text, max);
}

// Cut and cleaned as every name shown on one line.
inline QString name(const QString &text)
{
    return FieldBounds::line(text, MaxNameLength);
}

inline QString spelling(const QString &text)
{
    return cut(text, MaxSpellingLength);
}

} // namespace BoundedName

#endif // BOUNDEDNAME_H
