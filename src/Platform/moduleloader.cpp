#include "moduleloader.h"

#include "Platform/platformlog.h"
#include "Platform/websandbox.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPluginLoader>
#include <QThread>

namespace {

QString libraryFileName(const QString &name)
{
    return QStringLiteral("lib%1.so").arg(name);
}

} // namespace

QStringList ModuleLoader::searchDirs()
{
    QStringList dirs{QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("modules"))};
#ifdef VEL_BUILD_MODULE_DIR
    // Tests and benchmarks run from other folders of the build tree.
    const QString built = QStringLiteral(VEL_BUILD_MODULE_DIR);
    if (!dirs.contains(built))
        dirs << built;
#endif
    return dirs;
}

QObject *ModuleLoader::instance(const QString &name)
{
    // A module may be loaded off the GUI thread (the sound probe loads the
    // media module), and a module that failed stays null. The lock is held
    // through the load: a module's root is made by an unguarded factory, so
    // two first askers at once would each make one.
    static QMutex mutex;
    static QHash<QString, QObject *> loaded;
    const QMutexLocker lock(&mutex);
    const auto found = loaded.constFind(name);
    if (found != loaded.constEnd())
        return found.value();

    // As root the engine would end the process at the first page.
    if (name == QLatin1String("velweb"))
        WebSandbox::prepare();
    QObject *root = nullptr;
    QStringList errors;
    for (const QString &dir : searchDirs()) {
        const QString path = QDir(dir).filePath(libraryFileName(name));
        if (!QFileInfo::exists(path))
            continue;
        // The loader object may go: the library stays loaded until exit.
        QPluginLoader loader(path);
        root = loader.instance();
        if (root)
            break;
        errors << loader.errorString();
    }
    // Its objects are made for and used on the GUI thread.
    const QCoreApplication *app = QCoreApplication::instance();
    if (root && app && root->thread() == QThread::currentThread() && root->thread() != app->thread())
        root->moveToThread(app->thread());

    if (!root) {
        qCWarning(lcPlatform).noquote() << "ModuleLoader: module" << name << "not loaded from"
                             << searchDirs().join(QLatin1String(", "))
                             << errors.join(QLatin1String("; "));
    }
    loaded.insert(name, root);
    return root;
}
