#ifndef TOOLTIPNAMES_H
#define TOOLTIPNAMES_H

#include <QObject>

// Gives every button that shows no words its tool tip as accessible name:
// an icon button's only words are its tip, which a screen reader does not
// read as a name.
// A name set by hand wins; one taken from a tip follows the tip when it
// changes. Installed once on the application, before any window is made.
class ToolTipNames : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override;
};

#endif // TOOLTIPNAMES_H
