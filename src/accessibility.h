#ifndef ACCESSIBILITY_H
#define ACCESSIBILITY_H

// Installs every screen-reader interface of ours, in one list, before the
// first window is made: a reader asking earlier would get Qt's own.
void installAccessibility();

#endif // ACCESSIBILITY_H
