#include "mediamodule.h"

#include "moduleloader.h"

#include <QString>

MediaModule *MediaModule::loaded()
{
    return qobject_cast<MediaModule *>(ModuleLoader::instance(QStringLiteral("velmedia")));
}

void MediaModule::play(const QString &path)
{
    if (MediaModule *module = loaded())
        module->playSound(path);
}
