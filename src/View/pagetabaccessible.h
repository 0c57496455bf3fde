#ifndef PAGETABACCESSIBLE_H
#define PAGETABACCESSIBLE_H

class QAbstractButton;

// What a screen reader calls a checkable button, where Qt's own "check box"
// says the wrong thing.
namespace PageTabAccessible {

// A button that picks the page below it reads as a page tab, selected while
// its page shows.
void mark(QAbstractButton *button);
// A checkable button whose check only lights it while it acts reads as a
// push button.
void markAsButton(QAbstractButton *button);

} // namespace PageTabAccessible

#endif // PAGETABACCESSIBLE_H
