#ifndef SNIPMANAGER_H
#define SNIPMANAGER_H

#include <QImage>

class QWidget;

// Drives one interactive screen capture. The capture panels come with the
// screenshot tool; until then every capture counts as cancelled.
class SnipManager
{
public:
    SnipManager();

    // The captured picture, or a null image when nothing was captured.
    QImage getPixmap(QWidget *mainPanel);
};

#endif // SNIPMANAGER_H
