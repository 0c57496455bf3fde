#include "grabarrowmenu.h"

#include "Data/appsettings.h"
#include "velapplication.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

QAction *setGrabArrowMenu(QToolButton *arrow, const QString &grabText, const QString &hideText)
{
    auto *menu = new QMenu(arrow);
    QAction *grab = menu->addAction(grabText);
    QAction *hide = menu->addAction(hideText);
    hide->setCheckable(true);
    if (VelApplication *app = VelApplication::instance()) {
        if (AppSettings *settings = app->settings()) {
            hide->setChecked(settings->m_grabWithoutWindow);
            QObject::connect(hide, &QAction::triggered, settings, &AppSettings::setGrabWithoutWindow);
            QObject::connect(settings, &AppSettings::sgnGrabWithoutWindow, hide, &QAction::setChecked);
        }
    }
    arrow->setMenu(menu);
    arrow->setPopupMode(QToolButton::InstantPopup);
    return grab;
}
