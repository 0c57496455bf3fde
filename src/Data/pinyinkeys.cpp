/*
 * Builds search keys from names, one UTF-16 unit at a time, by two separate routes. The initials
 * come straight from a table indexed by Unicode value; the spelling goes through the GB2312 codec
 * to a zone-position code, which syllable looks up in the level 1 runs or the level 2 table.
 */
#include "pinyinkeys.h"

#include "chinesepinyindata.h"

#include <QTextCodec>

#include <algorithm>

namespace {

constexpr ushort firstHan = 0x4E00;
// The range spans 20902 characters, and firstLetters is indexed by the distance from its start.
constexpr ushort lastHan = 0x9FA5;

QString syllableAt(quint16 index)
{
    if (index >= PinyinData::syllableCount)
        return QString();
    return QString::fromLatin1(PinyinData::syllables[index]);
}

} // namespace

namespace PinyinKeys {

QByteArray toGb2312(QChar c)
{
    // Looked up once, on the first call; a missing codec stays missing for later calls.
    static QTextCodec *const codec = QTextCodec::codecForName("GB2312");
    if (!codec)
        return QByteArray();
    return codec->fromUnicode(&c, 1);
}

QString initials(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
            result.append(c);
        else if (u >= 'a' && u <= 'z')
            result.append(QChar(u - 'a' + 'A'));
        else if (u >= firstHan && u <= lastHan)
            result.append(QLatin1Char(PinyinData::firstLetters[u - firstHan]));
    }
    return result;
}

// Characters outside the Letter_Other category stay as they are, Latin case included, whereas
// initials upper-cases or drops them. One without a two-byte code adds nothing.
QString spelling(const QString &text)
{
    QString result;
    result.reserve(text.size() * 3);
    for (const QChar c : text) {
        if (c.category() != QChar::Letter_Other) {
            result.append(c);
            continue;
        }
        const QByteArray bytes = toGb2312(c);
        if (bytes.size() != 2)
            continue;
        const int hi = uchar(bytes.at(0));
        const int lo = uchar(bytes.at(1));
        // Takes 160 off each byte: 176 and 161 give 17600 + 161 - 16160 = 1601, zone 16, position
        // 1.
        if (hi >= 0xA1 && lo >= 0xA1)
            result.append(syllable(hi * 100 + lo - 16160));
    }
    return result;
}

QString syllable(int code)
{
    const int position = code % 100;
    // Codes between zones, such as 1695 to 1700, would otherwise fall into the run before them.
    if (position < 1 || position > 94)
        return QString();
    if (code >= PinyinData::level1First && code <= PinyinData::level1Last) {
        const PinyinData::Level1Run *begin = PinyinData::level1Runs;
        const PinyinData::Level1Run *end = begin + PinyinData::level1RunCount;
        // Finds the first run starting after code, so the one before it covers code; the runs must
        // be sorted by firstCode.
        const auto next = std::upper_bound(begin, end, code,
            [](int value, const PinyinData::Level1Run &run) { return value < run.firstCode; });
        if (next == begin)
            return QString();
        return syllableAt((next - 1)->syllable);
    }
    if (code >= PinyinData::level2First && code <= PinyinData::level2Last)
        return syllableAt(PinyinData::level2[code - PinyinData::level2First]);
    return QString();
}

} // namespace PinyinKeys
