/*
 * Builds the drop-down of the grab arrow and ties its checkable entry to the setting in both
 * directions.
 */
#include "grabarrowmenu.h"

#include "Data/appsettings.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

QAction *setGrabArrowMenu(QToolButton *arrow, AppSettings &settings, const QString &grabText,
                          const QString &hideText)
{
    auto *menu = new QMenu(arrow);
    QAction *grab = menu->addAction(grabText);
    QAction *hide = menu->addAction(hideText);
    hide->setCheckable(true);
    hide->setChecked(settings.grabWithoutWindow());
    // Uses triggered, which setChecked() does not emit: a change coming from the setting updates
    // the tick without being written back.
    QObject::connect(hide, &QAction::triggered, &settings, &AppSettings::setGrabWithoutWindow);
    QObject::connect(&settings, &AppSettings::sgnGrabWithoutWindow, hide, &QAction::setChecked);
    arrow->setMenu(menu);
    arrow->setPopupMode(QToolButton::InstantPopup);
    return grab;
}
