#include "summarywords.h"

#include <QCoreApplication>

namespace {

// The message body writer's words, under its name.
const char Context[] = "VmfBody";

struct Word
{
    const char *source;
    // What a client that spoke Chinese wrote.
    const char *chinese;
};

const Word Words[] = {
    {QT_TRANSLATE_NOOP("VmfBody", "[Picture]"), "[图片]"},
    {QT_TRANSLATE_NOOP("VmfBody", "[Face]"), "[表情]"},
    {QT_TRANSLATE_NOOP("VmfBody", "[File]"), "[文件]"},
    {QT_TRANSLATE_NOOP("VmfBody", "[Voice]"), "[语音]"},
};

} // namespace

QString SummaryWords::shown(const QString &summary)
{
    // Most summaries hold no word at all.
    if (!summary.contains(QLatin1Char('[')))
        return summary;
    QString text = summary;
    for (const Word &word : Words) {
        const QString now = QCoreApplication::translate(Context, word.source);
        for (const QString &spelling : {QString::fromLatin1(word.source), QString::fromUtf8(word.chinese)}) {
            if (spelling != now)
                text.replace(spelling, now);
        }
    }
    return text;
}
