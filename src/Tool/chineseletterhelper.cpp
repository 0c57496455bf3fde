/*
 * Turns names into search letters by two routes. The spelling functions hand their work to
 * PinyinKeys, while GetFirstLetter() and GetFirstLetters() encode characters with gbCode() and
 * look the code up through Convert(). isContains() stands apart and matches a typed pattern
 * against such a key or any other text.
 */
#include "chineseletterhelper.h"

#include "Data/chinesepinyindata.h"
#include "Data/pinyinkeys.h"

// Filled during static initialisation, so initialisers of globals in other source files must not
// read it.
const QString strChineseFirstPY =
    QString::fromLatin1(PinyinData::firstLetters, PinyinData::firstLetterCount);

namespace {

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

// Byte-pair code of a character, or its single byte; -1 for anything else.
int gbCode(QChar c)
{
    const QByteArray bytes = PinyinKeys::toGb2312(c);
    // The uchar casts keep bytes above 127 from going negative. 张 is 0xD5 0xC5, so 213 * 256 + 197
    // = 54725, which falls in the Z range.
    if (bytes.size() == 2)
        return uchar(bytes.at(0)) * 256 + uchar(bytes.at(1));
    if (bytes.size() == 1)
        return uchar(bytes.at(0));
    return -1;
}

} // namespace

QString ChineseLetterHelper::ToChineseSpell(const QString &text)
{
    return PinyinKeys::initials(text);
}

QString ChineseLetterHelper::GetPinyins(const QString &text)
{
    return PinyinKeys::spelling(text);
}

QString ChineseLetterHelper::GetPinyin(int code)
{
    return PinyinKeys::syllable(code);
}

char ChineseLetterHelper::Convert(int code)
{
    // ASCII comes back unchanged, lower case included. A code of -1 would pass this test too, so
    // callers drop it beforehand.
    if (code < 128)
        return char(code);
    for (const LetterRange &range : letterRanges) {
        if (code >= range.from && code <= range.to)
            return range.letter;
    }
    // Codes outside the table, such as 55290 and up, have no letter here.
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

// Characters without a letter are left out, so positions in the result need not match those in
// text; 张a1 gives Za1.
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
        // Moving past the match makes a repeated letter need a second occurrence. In ZHANGSAN, ZSN
        // matches at 0, 5 and 7, but ZZ fails. An empty pattern matches any text.
        from = found + 1;
    }
    return true;
}
