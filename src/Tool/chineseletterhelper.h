#ifndef CHINESELETTERHELPER_H
#define CHINESELETTERHELPER_H

#include <QString>

// Initials of U+4E00..U+9FA5, one upper-case letter per code point.
extern const QString strChineseFirstPY;

// Search keys for names written in Chinese characters: the initials key
// (ZS for 张三) and the full-spelling key (ZHANGSAN). Pure functions.
class ChineseLetterHelper
{
public:
    static QString ToChineseSpell(const QString &text);
    static QString GetPinyins(const QString &text);
    // Syllable of a GB2312 zone-position code, empty when it has none.
    static QString GetPinyin(int code);
    // Initial letter of a GB2312 byte-pair code; 0 when none.
    static char Convert(int code);
    static QString GetFirstLetter(const QString &text);
    static QString GetFirstLetters(const QString &text);
    static bool In(wchar_t start, wchar_t end, wchar_t code);
};

// True when the characters of pattern occur in text in order, not
// necessarily next to each other, ignoring letter case.
bool isContains(const QString &text, const QString &pattern);

#endif // CHINESELETTERHELPER_H
