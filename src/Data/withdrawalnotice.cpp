#include "withdrawalnotice.h"

#include <QCoreApplication>

namespace {

// The chat engine writes these under its own name.
const char Context[] = "ChatManager";

struct Notice
{
    const char *source;
    // What the rows of a client that spoke Chinese hold.
    const char *chinese;
};

// Exact lines first: "You ..." would pass for a name in the last one.
const Notice Notices[] = {
    {QT_TRANSLATE_NOOP("ChatManager", "You withdrew a message."), "你撤回了一条消息。"},
    {QT_TRANSLATE_NOOP("ChatManager", "Withdrew a message."), "撤回了一条消息。"},
    {QT_TRANSLATE_NOOP("ChatManager", "%1 withdrew a message."), "%1 撤回了一条消息。"},
};

// The name in stored when it reads as pattern with a name for "%1".
bool nameIn(const QString &stored, const QString &pattern, QString *name)
{
    const int at = pattern.indexOf(QLatin1String("%1"));
    if (at < 0)
        return false;
    const QString before = pattern.left(at);
    const QString after = pattern.mid(at + 2);
    if (stored.size() <= before.size() + after.size() || !stored.startsWith(before) || !stored.endsWith(after))
        return false;
    *name = stored.mid(before.size(), stored.size() - before.size() - after.size());
    return true;
}

} // namespace

QString WithdrawalNotice::shown(const QString &stored)
{
    for (const Notice &notice : Notices) {
        const QString source = QString::fromLatin1(notice.source);
        const QString now = QCoreApplication::translate(Context, notice.source);
        const QStringList spellings{source, QString::fromUtf8(notice.chinese), now};
        if (!source.contains(QLatin1String("%1"))) {
            if (spellings.contains(stored))
                return now;
            continue;
        }
        QString name;
        for (const QString &spelling : spellings) {
            if (nameIn(stored, spelling, &name))
                return now.arg(name);
        }
    }
    return stored;
}
