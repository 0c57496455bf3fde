#include "chinesecatalogues.h"

#include <QCoreApplication>
#include <QTranslator>

QStringList installChineseCatalogues(QCoreApplication *app)
{
    QStringList failed;
    // Qt's per-module catalogues: the meta catalogue qt_zh_CN.qm would need
    // modules the program does not ship, and Qt refuses it whole then.
    for (const char *file : {":/Velmor5.qm", ":/qtbase_zh_CN.qm", ":/qtmultimedia_zh_CN.qm"}) {
        auto translator = new QTranslator(app);
        if (!translator->load(QLatin1String(file))) {
            failed << QLatin1String(file);
            delete translator;
            continue;
        }
        QCoreApplication::installTranslator(translator);
    }
    return failed;
}
