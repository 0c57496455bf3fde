#ifndef CHINESECATALOGUES_H
#define CHINESECATALOGUES_H

#include <QStringList>

class QCoreApplication;

// Installs the Chinese catalogues the program ships, ours and Qt's own (the
// standard buttons, file dialogs, media errors), on the application, which
// owns them. Returns the catalogues that could not be loaded; each of those
// is left out.
QStringList installChineseCatalogues(QCoreApplication *app);

#endif // CHINESECATALOGUES_H
