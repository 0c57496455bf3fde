#ifndef PINYINKEYS_H
#define PINYINKEYS_H

#include <QByteArray>
#include <QString>

// Search keys of names written in Chinese characters, kept beside the
// records that carry them. Pure functions.
namespace PinyinKeys {

// The initials key: ZS for 张三; Latin letters upper-cased, digits kept.
QString initials(const QString &text);
// The full-spelling key: ZHANGSAN for 张三.
QString spelling(const QString &text);
// Syllable of a GB2312 zone-position code, empty when it has none.
QString syllable(int code);
// The character in GB2312; empty when the codec is missing.
QByteArray toGb2312(QChar c);

} // namespace PinyinKeys

#endif // PINYINKEYS_H
