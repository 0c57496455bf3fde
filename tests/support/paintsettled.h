#ifndef PAINTSETTLED_H
#define PAINTSETTLED_H

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

// Lets the paints and layouts already asked for run, so that a paint counted
// afterwards comes from what the test does next: passes of the event loop
// until two in a row paint nothing on the widget.
inline void settlePaints(QWidget *widget, int maxPasses = 100)
{
    struct PaintSeen : QObject
    {
        bool seen = false;
        bool eventFilter(QObject *, QEvent *event) override
        {
            seen = seen || event->type() == QEvent::Paint;
            return false;
        }
    } watch;
    widget->installEventFilter(&watch);
    int quiet = 0;
    for (int pass = 0; pass < maxPasses && quiet < 2; ++pass) {
        watch.seen = false;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        quiet = watch.seen ? 0 : quiet + 1;
    }
    widget->removeEventFilter(&watch);
}

#endif // PAINTSETTLED_H
