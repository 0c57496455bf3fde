#include "snipmanager.h"

SnipManager::SnipManager() = default;

QImage SnipManager::getPixmap(QWidget *mainPanel)
{
    Q_UNUSED(mainPanel)
    return QImage();
}
