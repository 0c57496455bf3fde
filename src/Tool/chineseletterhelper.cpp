#include "chineseletterhelper.h"

#include "chinesepinyindata.h"

#include <QTextCodec>

#include <algorithm>

const QString strChineseFirstPY =
    QString::fromLatin1(PinyinData::firstLetters, PinyinData::firstLetterCount);

namespace {

constexpr ushort firstHan = 0x4E00;
constexpr ushort lastHan = 0x9FA5;

struct LetterRange
{
    int from;
    int to;
    char letter;
};

// GB2312 level 1 is ordered by reading, so each initial owns one code range.
constexpr LetterRange letterRanges[] = {
    {45217, 45252, 'A'}, {45253, 45760, 'B'}, {45761, 46317, 'C'}, {46318, 46825, 'D'},
    {46826, 47009, 'E'}, {47010, 47296, 'F'}, {47297, 47613, 'G'}, {47614, 48118, 'H'},
    {48119, 49061, 'J'}, {49062, 49323, 'K'}, {49324, 49895, 'L'}, {49896, 50370, 'M'},
    {50371, 50613, 'N'}, {50614, 50621, 'O'}, {50622, 50905, 'P'}, {50906, 51386, 'Q'},
    {51387, 51445, 'R'}, {51446, 52217, 'S'}, {52218, 52697, 'T'}, {52698, 52979, 'W'},
    {52980, 53688, 'X'}, {53689, 54480, 'Y'}, {54481, 55289, 'Z'},
};

QTextCodec *gbCodec()
{
    static QTextCodec *const codec = QTextCodec::codecForName("GB2312");
    return codec;
}

QByteArray toGb(QChar c)
{
    QTextCodec *codec = gbCodec();
    if (!codec)
        return QByteArray();
    return codec->fromUnicode(&c, 1);
}

// Byte-pair code of a character, or its single byte; -1 for anything else.
int gbCode(QChar c)
{
    const QByteArray bytes = toGb(c);
    if (bytes.size() == 2)
        return uchar(bytes.at(0)) * 256 + uchar(bytes.at(1));
    if (bytes.size() == 1)
        return uchar(bytes.at(0));
    return -1;
}

QString syllable(quint16 index)
{
    if (index >= PinyinData::syllableCount)
        return QString();
    return QString::fromLatin1(PinyinData::syllables[index]);
}

} // namespace

QString ChineseLetterHelper::ToChineseSpell(const QString &text)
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
            result.append(strChineseFirstPY.at(u - firstHan));
    }
    return result;
}

QString ChineseLetterHelper::GetPinyins(const QString &text)
{
    QString result;
    result.reserve(text.size() * 3);
    for (const QChar c : text) {
        if (c.category() != QChar::Letter_Other) {
            result.append(c);
            continue;
        }
        const QByteArray bytes = toGb(c);
        if (bytes.size() != 2)
            continue;
        const int hi = uchar(bytes.at(0));
        const int lo = uchar(bytes.at(1));
        if (hi >= 0xA1 && lo >= 0xA1)
            result.append(GetPinyin(hi * 100 + lo - 16160));
    }
    return result;
}

QString ChineseLetterHelper::GetPinyin(int code)
{
    const int position = code % 100;
    if (position < 1 || position > 94)
        return QString();
    if (code >= PinyinData::level1First && code <= PinyinData::level1Last) {
        const PinyinData::Level1Run *begin = PinyinData::level1Runs;
        const PinyinData::Level1Run *end = begin + PinyinData::level1RunCount;
        const auto next = std::upper_bound(begin, end, code,
            [](int value, const PinyinData::Level1Run &run) { return value < run.firstCode; });
        if (next == begin)
            return QString();
        return syllable((next - 1)->syllable);
    }
    if (code >= PinyinData::level2First && code <= PinyinData::level2Last)
        return syllable(PinyinData::level2[code - PinyinData::level2First]);
    return QString();
}

char ChineseLetterHelper::Convert(int code)
{
    if (code < 128)
        return char(code);
    for (const LetterRange &range : letterRanges) {
        if (code >= range.from && code <= range.to)
            return range.letter;
    }
    return 0;
}

QString ChineseLetterHelper::GetFirstLetter(const QString &text)
{
    if (text.isEmpty())
        return QString();
    const int code = gbCode(text.at(0));
    if (code < 0)
        return QString();
    const char letter = Convert(code);
    return letter ? QString(QLatin1Char(letter)) : QString();
}

QString ChineseLetterHelper::GetFirstLetters(const QString &text)
{
    QString result;
    for (const QChar c : text) {
        const int code = gbCode(c);
        if (code < 0)
            continue;
        const char letter = Convert(code);
        if (letter)
            result.append(QLatin1Char(letter));
    }
    return result;
}

bool ChineseLetterHelper::In(wchar_t start, wchar_t end, wchar_t code)
{
    return code >= start && code <= end;
}

bool isContains(const QString &text, const QString &pattern)
{
    const QString haystack = text.toUpper();
    const QString needle = pattern.toUpper();
    int from = 0;
    for (const QChar c : needle) {
        const int found = haystack.indexOf(c, from, Qt::CaseSensitive);
        if (found < 0)
            return false;
        from = found + 1;
    }
    return true;
}
