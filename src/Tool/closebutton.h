#ifndef CLOSEBUTTON_H
#define CLOSEBUTTON_H

class QString;
class QToolButton;
class QWidget;

// The small cross in the top left corner of a frameless window, raised above
// the window's other children. The caller connects it.
QToolButton *createCloseButton(QWidget *parent, const QString &toolTip);

#endif // CLOSEBUTTON_H
