#ifndef CHATTOOLBUTTON_H
#define CHATTOOLBUTTON_H

#include <QString>

class BaseToolButton;
class QWidget;

// A 16-pixel tool bar button of the three images image_normal, _hover and
// _pressed under :/images/Chat/; an empty image leaves the icon to the caller.
BaseToolButton *chatToolButton(QWidget *parent, const QString &tip, const QString &image, bool checkable);

#endif // CHATTOOLBUTTON_H
