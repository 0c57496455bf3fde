#ifndef BOUNDEDNAME_H
#define BOUNDEDNAME_H

#include <QString>

// Names and their spellings as the directory keeps them. A server may send a
// name of any length; the client keeps at most this much of it, so every row
// that shows it and every search that looks through it stays bounded.
namespace BoundedName {

constexpr int MaxNameLength = 256;
// Six letters spell out the longest-sounding character of a name.
constexpr int MaxSpellingLength = 6 * MaxNameLength;

// The text cut to at most max UTF-16 units, never between the two halves of
// a character.
inline QString cut(const QString &text, int max)
{
    if (text.size() <= max)
        return text;
    const int end = text.at(max - 1).isHighSurrogate() ? max - 1 : max;
    return text.left(end);
}

inline QString name(const QString &text)
{
    return cut(text, MaxNameLength);
}

inline QString spelling(const QString &text)
{
    return cut(text, MaxSpellingLength);
}

} // namespace BoundedName

#endif // BOUNDEDNAME_H
