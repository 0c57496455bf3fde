#include "mediamodule.h"

#include "alertsound.h"
#include "moduleloader.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>

MediaModule *MediaModule::loaded()
{
    return qobject_cast<MediaModule *>(ModuleLoader::instance(QStringLiteral("velmedia")));
}

AlertSound &MediaModule::alertSound()
{
    // Lives with the application, so its player goes before the libraries do.
    static QPointer<AlertSound> sound;
    if (!sound) {
        sound = new AlertSound(
            [](QObject *parent) -> MediaPlayer * {
                MediaModule *module = loaded();
                return module ? module->createPlayer(parent) : nullptr;
            },
            [] {
                // Loading the module maps the multimedia libraries: that too
                // stays off the GUI thread.
                MediaModule *module = loaded();
                return module ? module->soundOutputProblem() : QStringLiteral("the media module is missing");
            },
            AlertSound::systemDeviceFolders(), QCoreApplication::instance());
    }
    return *sound;
}

void MediaModule::play(const QString &path)
{
    alertSound().play(path);
}
