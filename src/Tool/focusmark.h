#ifndef FOCUSMARK_H
#define FOCUSMARK_H

class QPainter;
class QWidget;

namespace FocusMark {

// The ring a button shows while it has focus from the keyboard, so the panel
// can be walked with Tab.
void draw(QPainter *painter, const QWidget *button);

} // namespace FocusMark

#endif // FOCUSMARK_H
