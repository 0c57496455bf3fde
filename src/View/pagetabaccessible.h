#ifndef PAGETABACCESSIBLE_H
#define PAGETABACCESSIBLE_H

class QAbstractButton;
class QAccessibleInterface;
class QObject;
class QString;

// What a screen reader calls a checkable button, where Qt's own "check box"
// says the wrong thing.
namespace PageTabAccessible {

// A button that picks the page below it reads as a page tab, selected while
// its page shows.
void mark(QAbstractButton *button);
// A checkable button whose check only lights it while it acts reads as a
// push button.
void markAsButton(QAbstractButton *button);
// Answers for the buttons marked above, whatever their class; installed at
// start.
QAccessibleInterface *factory(const QString &className, QObject *object);

} // namespace PageTabAccessible

#endif // PAGETABACCESSIBLE_H
