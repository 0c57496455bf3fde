#ifndef PAGETABACCESSIBLE_H
#define PAGETABACCESSIBLE_H

class QAbstractButton;

// A checkable button that picks the page below it reads as a page tab,
// selected while its page shows, instead of as a check box.
namespace PageTabAccessible {

void mark(QAbstractButton *button);

} // namespace PageTabAccessible

#endif // PAGETABACCESSIBLE_H
