#include "mediamodule.h"

#include "moduleloader.h"

#include <QString>

MediaModule *MediaModule::instance()
{
    return qobject_cast<MediaModule *>(ModuleLoader::instance(QStringLiteral("velmedia")));
}

void MediaModule::play(const QString &path)
{
    if (MediaModule *module = instance())
        module->playSound(path);
}
