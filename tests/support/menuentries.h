#ifndef MENUENTRIES_H
#define MENUENTRIES_H

#include <QAction>
#include <QMenu>
#include <QStringList>

// What a menu shows, top level only: "-" for a separator, a submenu by its
// title.
inline QStringList menuEntries(const QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            texts << QStringLiteral("-");
        else
            texts << (action->menu() ? action->menu()->title() : action->text());
    }
    return texts;
}

#endif // MENUENTRIES_H
