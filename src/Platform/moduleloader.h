#ifndef MODULELOADER_H
#define MODULELOADER_H

#include <QObject>
#include <QString>
#include <QStringList>

// Loads the program's optional modules (the web page view, media playback and
// recording) on first use, so that their large libraries stay out of the start
// path. Modules live in a folder "modules" beside the program; a program in
// the build tree also finds those the build tree made.
class ModuleLoader
{
public:
    // The root object of module `name` (for libvelweb.so: "velweb"), loaded
    // once, from any thread; null, with one warning, when it cannot be loaded.
    static QObject *instance(const QString &name);

    // Where modules are looked for, first match wins.
    static QStringList searchDirs();
};

#endif // MODULELOADER_H
