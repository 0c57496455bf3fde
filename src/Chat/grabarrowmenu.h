#ifndef GRABARROWMENU_H
#define GRABARROWMENU_H

#include <QString>

class AppSettings;
class QAction;
class QToolButton;

// Gives the arrow beside a grab button its drop-down: grabText, returned for
// the caller to connect (its slot may ask for the sender), and the checkable
// hideText that follows the setting to hide the window while grabbing, both
// ways (none without settings). The texts come translated from the caller.
QAction *setGrabArrowMenu(QToolButton *arrow, AppSettings &settings, const QString &grabText,
                          const QString &hideText);

#endif // GRABARROWMENU_H
