// The built-in emoticons of the chat engine: their codes, pictures and names.
#include "chatmanager.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// In the order of their pictures: the code at position N shows ":/images/Chat/N.png".
const char *const emoticonCodes[] = {
    QT_TRANSLATE_NOOP("ChatManager", "/:wx"),     QT_TRANSLATE_NOOP("ChatManager", "/:dx"),
    QT_TRANSLATE_NOOP("ChatManager", "/:ka"),     QT_TRANSLATE_NOOP("ChatManager", "/:tp"),
    QT_TRANSLATE_NOOP("ChatManager", "/:cy"),     QT_TRANSLATE_NOOP("ChatManager", "/:hx"),
    QT_TRANSLATE_NOOP("ChatManager", "/:pz"),     QT_TRANSLATE_NOOP("ChatManager", "/:bx"),
    QT_TRANSLATE_NOOP("ChatManager", "/:sq"),     QT_TRANSLATE_NOOP("ChatManager", "/:fn"),
    QT_TRANSLATE_NOOP("ChatManager", "/:wq"),     QT_TRANSLATE_NOOP("ChatManager", "/:ng"),
    QT_TRANSLATE_NOOP("ChatManager", "/:lb"),     QT_TRANSLATE_NOOP("ChatManager", "/:tk"),
    QT_TRANSLATE_NOOP("ChatManager", "/:jiong"),  QT_TRANSLATE_NOOP("ChatManager", "/:sm"),
    QT_TRANSLATE_NOOP("ChatManager", "/:tu"),     QT_TRANSLATE_NOOP("ChatManager", "/:heix"),
    QT_TRANSLATE_NOOP("ChatManager", "/:han"),    QT_TRANSLATE_NOOP("ChatManager", "/:kh"),
    QT_TRANSLATE_NOOP("ChatManager", "/:hj"),     QT_TRANSLATE_NOOP("ChatManager", "/:yx"),
    QT_TRANSLATE_NOOP("ChatManager", "/:kb"),     QT_TRANSLATE_NOOP("ChatManager", "/:ot"),
    QT_TRANSLATE_NOOP("ChatManager", "/:bk"),     QT_TRANSLATE_NOOP("ChatManager", "/:zj"),
    QT_TRANSLATE_NOOP("ChatManager", "/:xu"),     QT_TRANSLATE_NOOP("ChatManager", "/:kl"),
    QT_TRANSLATE_NOOP("ChatManager", "/:yw"),     QT_TRANSLATE_NOOP("ChatManager", "/:sj"),
    QT_TRANSLATE_NOOP("ChatManager", "/:se"),     QT_TRANSLATE_NOOP("ChatManager", "/:tq"),
    QT_TRANSLATE_NOOP("ChatManager", "/:aw"),     QT_TRANSLATE_NOOP("ChatManager", "/:sb"),
    QT_TRANSLATE_NOOP("ChatManager", "/:bz"),     QT_TRANSLATE_NOOP("ChatManager", "/:tx"),
    QT_TRANSLATE_NOOP("ChatManager", "/:fh"),     QT_TRANSLATE_NOOP("ChatManager", "/:dm"),
    QT_TRANSLATE_NOOP("ChatManager", "/:kx"),     QT_TRANSLATE_NOOP("ChatManager", "/:lt"),
    QT_TRANSLATE_NOOP("ChatManager", "/:kun"),    QT_TRANSLATE_NOOP("ChatManager", "/:shuai"),
    QT_TRANSLATE_NOOP("ChatManager", "/:ax"),     QT_TRANSLATE_NOOP("ChatManager", "/:xs"),
    QT_TRANSLATE_NOOP("ChatManager", "/:hua"),    QT_TRANSLATE_NOOP("ChatManager", "/:dg"),
    QT_TRANSLATE_NOOP("ChatManager", "/:lw"),     QT_TRANSLATE_NOOP("ChatManager", "/:ch"),
    QT_TRANSLATE_NOOP("ChatManager", "/:yew"),    QT_TRANSLATE_NOOP("ChatManager", "/:ty"),
    QT_TRANSLATE_NOOP("ChatManager", "/:kf"),     QT_TRANSLATE_NOOP("ChatManager", "/:ws"),
    QT_TRANSLATE_NOOP("ChatManager", "/:qiang"),  QT_TRANSLATE_NOOP("ChatManager", "/:ruo"),
    QT_TRANSLATE_NOOP("ChatManager", "/:sl"),     QT_TRANSLATE_NOOP("ChatManager", "/:ok"),
    QT_TRANSLATE_NOOP("ChatManager", "/:rmb"),    QT_TRANSLATE_NOOP("ChatManager", "/:yy"),
};

} // namespace

// Fills the emoticon map in two steps: first each code with its picture path and an empty name,
// then the names through fillEmoticonNames, which eventFilter calls again later. The paths are set
// only here, as a change of language doesn't touch them.
void ChatManager::buildEmoticonMap()
{
    // Counts along the array, as the map sorts by code and its own order says nothing about the
    // pictures. A code put in the middle of the array would shift the picture of every code after
    // it.
    int position = 0;
    for (const char *code : emoticonCodes) {
        // For example "/:wx" at position 0 gets ":/images/Chat/0.png", and "/:jiong" at position
        // 14 gets ":/images/Chat/14.png".
        m_emoticonMap.insert(QLatin1String(code),
                             qMakePair(QStringLiteral(":/images/Chat/%1.png").arg(position), QString()));
        ++position;
    }
    // Must follow the loop: it names only the codes already in the map.
    fillEmoticonNames();
    // The translations are installed after the application object, and so
    // this engine, exists: the names follow every change of language.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

// Looks each name up with the code itself as the source text. A code without a translation in the
// current language gets the code as its name, so no name is left empty.
void ChatManager::fillEmoticonNames()
{
    // The context has to stay the one given in the array's QT_TRANSLATE_NOOP entries, or the
    // lookup finds nothing. Only the second half of the pair is replaced, so the picture path
    // survives.
    for (auto it = m_emoticonMap.begin(); it != m_emoticonMap.end(); ++it)
        it.value().second = QCoreApplication::translate("ChatManager", it.key().toLatin1().constData());
}

// A filter on the application object sees the events of the other objects in its thread too, so
// this runs very often and must stay cheap.
bool ChatManager::eventFilter(QObject *watched, QEvent *event)
{
    // Windows and widgets get a LanguageChange of their own; checking the receiver refills the
    // names once per change instead of once for each of them. The filter runs before the
    // application handles the event, so the names are already new by then.
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        fillEmoticonNames();
    // The event is only observed: the base class returns false, which lets it go on to its
    // receiver.
    return QObject::eventFilter(watched, event);
}
