#ifndef SUMMARYWORDS_H
#define SUMMARYWORDS_H

#include <QString>

// A message's summary names its pictures, emoticons, files and voice clips
// with words the sending client wrote in its own language ("[Picture]",
// "[图片]"); a summary shows them in the language the client speaks now.
// The rest of the text comes back as it is.
namespace SummaryWords {

QString shown(const QString &summary);

} // namespace SummaryWords

#endif // SUMMARYWORDS_H
