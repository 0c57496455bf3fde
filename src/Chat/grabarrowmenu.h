#ifndef GRABARROWMENU_H
#define GRABARROWMENU_H

#include <QString>

#include <functional>

class QToolButton;

// Gives the arrow beside a grab button its drop-down: grabText runs grab,
// and the checkable hideText follows the setting that hides the window
// while grabbing, both ways. The texts come translated from the caller.
void setGrabArrowMenu(QToolButton *arrow, const QString &grabText, const QString &hideText,
                      const std::function<void()> &grab);

#endif // GRABARROWMENU_H
