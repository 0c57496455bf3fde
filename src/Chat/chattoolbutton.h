#ifndef CHATTOOLBUTTON_H
#define CHATTOOLBUTTON_H

#include <QString>

class BaseToolButton;
class QWidget;

// A 16-pixel tool bar button of the chat tool named image ("font",
// "expression", "grab", "voice", "qianshou", "QuickReply", "record",
// "zhiding"): its normal, hovered and pressed pictures. An empty or unknown
// name leaves the icon to the caller.
BaseToolButton *chatToolButton(QWidget *parent, const QString &tip, const QString &image, bool checkable);

#endif // CHATTOOLBUTTON_H
